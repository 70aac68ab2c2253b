// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a frequency file. The reader must give a result code without
// crashing, hanging or writing outside the tables; the writer must copy any
// old file; and whatever the reader stored must save and read back the same.
#include "core/freqtext.h"
#include "core/state.h"
#include "files/freqfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A private directory on a memory file system where there is one, so that
// writing and reading an input's files costs no disk.
char shm_work_dir[] = "/dev/shm/kestravo-fuzz-XXXXXX";
char tmp_work_dir[] = "/tmp/kestravo-fuzz-XXXXXX";
const char* work_dir = nullptr;

int start_dir = -1; // the directory the run started in; corpus paths are relative to it

void remove_work_dir()
{
    for (const char* name : {"/fuzz.frq", "/saved.frq"}) unlink((std::string(work_dir) + name).c_str());
    rmdir(work_dir);
}

// CHAIN names files relative to the working directory: a private one while
// an input runs, the starting one while libFuzzer reads and writes corpora.
class InWorkDir {
public:
    InWorkDir()
    {
        if (chdir(work_dir) != 0) std::abort();
    }
    ~InWorkDir()
    {
        if (fchdir(start_dir) != 0) std::abort();
    }
};

// Zeroes a table in one go; Shared<T> has the plain T's representation.
template <typename T>
void zero_table(T* table)
{
    std::memset(static_cast<void*>(table), 0, sizeof(T) * CHANNEL_COUNT);
}

// The channels whose entry in a table is not zero, in order. This pass over
// the whole table runs several times for each input, so it reads the plain
// values without the tracing and checks the rest of the build carries: it
// stays within the table, and traced it would cost more than the input.
template <typename T>
__attribute__((no_sanitize("address", "undefined", "coverage"))) std::vector<int>
nonzero_channels(const Shared<T>* table)
{
    const T* plain = reinterpret_cast<const T*>(table);
    std::vector<int> channels;
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch)
        if (plain[ch] != T{}) channels.push_back(ch);
    return channels;
}

// Empties the tables, banks and settings an input may have filled. Each
// input pays for this twice, so it is kept cheap: the tables were made once
// at start and are zeroed in place, and only descriptions that exist are
// given back to the store.
void clear_tables()
{
    for (int ch : nonzero_channels(service)) svc_free(service[ch]);
    zero_table(frequency);
    zero_table(modulation);
    zero_table(time_stamp);
    zero_table(count);
    zero_table(duration);
    zero_table(strength);
    zero_table(c_flags);
    zero_table(plon);
    zero_table(ploff1);
    zero_table(ploff2);
    init_state_values();
    clear_banks();
}

// What a save keeps: channels with a frequency, banks that have a line.
std::string saved_state()
{
    std::ostringstream s;
    for (int ch : nonzero_channels(frequency)) {
        s << ch << ' ' << frequency[ch] << ' ' << int(modulation[ch]) << ' ' << count[ch] << ' ' << duration[ch] << ' '
          << int(strength[ch]) << ' ' << time_stamp[ch] << ' ' << int(plon[ch]) << ' ' << int(ploff1[ch]) << ' '
          << int(ploff2[ch]) << ' ' << int(c_flags[ch] & ~CF_WRITTEN) << ' ' << svc_text(service[ch]) << '\n';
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

// Plain system calls: a FILE would bring a buffer to allocate for each input.
bool write_file(const char* name, const void* data, size_t size)
{
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = write(fd, data, size) == ssize_t(size);
    return (close(fd) == 0) && ok;
}

// Crash inputs go where the run started, not into the private directory of
// a crashing input (libFuzzer reads its flags after this hook).
void keep_artifacts_here(int* argc, char*** argv)
{
    static std::string prefix = "-artifact_prefix=" + std::filesystem::current_path().string() + "/";
    static std::vector<char*> args((*argv), (*argv) + *argc);
    for (char* arg : args)
        if (std::strncmp(arg, "-artifact_prefix=", 17) == 0) return;
    args.push_back(prefix.data());
    args.push_back(nullptr);
    *argc = int(args.size()) - 1;
    *argv = args.data();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    keep_artifacts_here(argc, argv);
    if (!svc_heap_create()) std::abort();
    init_scan_data(CHANNEL_COUNT); // made once; cleared in place per input
    start_dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    work_dir = mkdtemp(shm_work_dir) ? shm_work_dir : mkdtemp(tmp_work_dir);
    if (start_dir < 0 || !work_dir) std::abort();
    std::atexit(remove_work_dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InWorkDir in_work_dir;
    clear_tables();
    if (!write_file("fuzz.frq", data, size)) std::abort();
    readfile("fuzz.frq");
    if (file_count != 0) std::abort();

    // The writer copies the input as an old file. The stream reads through a
    // buffer made once rather than one of 8 KiB allocated for each input.
    static char old_buffer[4096];
    std::string text;
    std::FILE* old = size ? fmemopen(const_cast<uint8_t*>(data), size, "r") : nullptr;
    if (old) {
        setvbuf(old, old_buffer, _IOFBF, sizeof old_buffer);
        freqfile_text(old, text);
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
