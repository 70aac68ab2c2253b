// Any bytes as a frequency file. The reader must give a result code without
// crashing, hanging or writing outside the tables; the writer must copy any
// old file; and whatever the reader stored must save and read back the same.
#include "core/freqtext.h"
#include "core/state.h"
#include "files/freqfile.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

char work_dir[] = "/tmp/kestravo-fuzz-XXXXXX";

void remove_work_dir()
{
    unlink("fuzz.frq");
    unlink("saved.frq");
    rmdir(work_dir);
}

void clear_tables()
{
    init_scan_data(CHANNEL_COUNT);
    init_state_values();
    for (int b = 0; b < BANK_COUNT; ++b) {
        scanlog[b].enabled = scanlog[b].first = scanlog[b].last = 0;
        svc_free(scanlog[b].service);
        searchlog[b].enabled = 0;
        searchlog[b].start = searchlog[b].end = searchlog[b].step = 0;
        searchlog[b].mode = 0;
        svc_free(searchlog[b].service);
    }
}

// What a save keeps: channels with a frequency, banks that have a line.
std::string saved_state()
{
    std::ostringstream s;
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
        if (frequency[ch] == 0) continue;
        s << ch << ' ' << frequency[ch] << ' ' << int(modulation[ch]) << ' ' << count[ch] << ' ' << duration[ch]
          << ' ' << int(strength[ch]) << ' ' << time_stamp[ch] << ' ' << int(plon[ch]) << ' ' << int(ploff1[ch])
          << ' ' << int(ploff2[ch]) << ' ' << int(c_flags[ch] & ~CF_WRITTEN) << ' ' << svc_text(service[ch])
          << '\n';
    }
    for (int b = 0; b < BANK_COUNT; ++b) {
        const scan_bank& sc = scanlog[b];
        if (sc.first || sc.last)
            s << '@' << b << ' ' << sc.enabled << ' ' << sc.first << ' ' << sc.last << ' ' << svc_text(sc.service)
              << '\n';
        const search_bank& se = searchlog[b];
        if (se.start)
            s << '#' << b << ' ' << se.enabled << ' ' << se.start << ' ' << se.end << ' ' << se.step << ' '
              << int(se.mode) << ' ' << svc_text(se.service) << '\n';
    }
    return s.str();
}

bool write_file(const char* name, const void* data, size_t size)
{
    std::FILE* f = std::fopen(name, "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return (std::fclose(f) == 0) && ok;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!svc_heap_create()) std::abort();
    // CHAIN names files relative to the working directory: a private one.
    if (!mkdtemp(work_dir) || chdir(work_dir) != 0) std::abort();
    std::atexit(remove_work_dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    clear_tables();
    if (!write_file("fuzz.frq", data, size)) std::abort();
    readfile("fuzz.frq");
    if (file_count != 0) std::abort();

    // The writer copies the input as an old file.
    std::string text;
    if (std::FILE* old = fmemopen(const_cast<uint8_t*>(data), size ? size : 1, "r")) {
        if (size) freqfile_text(old, text);
        std::fclose(old);
    }

    // Save what was read without an old file, read it back into empty tables.
    std::string before = saved_state();
    freqfile_text(nullptr, text);
    clear_tables();
    if (!write_file("saved.frq", text.data(), text.size())) std::abort();
    int result = readfile("saved.frq");
    std::string after = saved_state();
    if (result != READ_OK || after != before) {
        std::fprintf(stderr, "read back %d\n--- saved:\n%s--- read back:\n%s--- file:\n%s", result, before.c_str(),
                     after.c_str(), text.c_str());
        std::abort();
    }
    return 0;
}
