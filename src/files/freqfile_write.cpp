// SPDX-License-Identifier: GPL-3.0-or-later
// The frequency file writer: the old file's layout kept, its record lines
// replaced by the current data, then the records it lacked appended.
#include "core/freqtext.h"
#include "core/state.h"
#include "core/window_port.h"
#include "files/freqfile.h"
#include "files/freqfile_lines.h"
#include "os/atomic_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* mode_name(uint8_t mode)
{
    return modulation_text[mode_index(mode)];
}

// A description as the end of a line: a control character in it would cut
// the line, and the reader sees them as blanks anyway.
std::string line_safe(std::string text)
{
    for (char& c : text)
        if (static_cast<unsigned char>(c) < ' ') c = ' ';
    return text;
}

// The channels with a frequency, in order, with their written marks cleared,
// and the bank marks cleared. Only these channels are appended, so an empty
// channel needs no mark.
std::vector<int> prepare_marks()
{
    std::vector<int> used;
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
        if (frequency[ch] == 0) continue;
        c_flags[ch] &= uint8_t(~CF_WRITTEN);
        used.push_back(ch);
    }
    for (int b = 0; b < BANK_COUNT; ++b) {
        scanlog[b].written = 0;
        searchlog[b].written = 0;
    }
    return used;
}

// The number a record line names; -1 (written as nothing) when out of range.
int record_number(const char* word)
{
    int64_t value = word_value(word);
    return value > INT_MAX ? -1 : int(value);
}

// One line of the old file: a record line is replaced by the current data of
// what it names, anything else (and a bank line without a number) is kept.
void copy_line(const std::string& line, std::string& out)
{
    Words w(line);
    const char* first = w.next();
    const char* second = w.peek();
    char kind = first ? first[0] : ' ';
    if (kind == '#' && second)
        write2(out, record_number(second));
    else if (kind == '@' && second)
        write1(out, record_number(second));
    else if (kind >= '0' && kind <= '9')
        write0(out, record_number(first));
    else {
        out += line;
        if (line.back() != '\n') out += '\n';
    }
}

int copy_old(std::FILE* old, std::string& out)
{
    char* buf = nullptr;
    size_t cap = 0;
    ssize_t n;
    while ((n = getline(&buf, &cap, old)) > 0) copy_line(std::string(buf, size_t(n)), out);
    std::free(buf);
    return std::ferror(old) ? WRITE_OLD_UNREADABLE : WRITE_OK;
}

} // namespace

int write0(std::string& out, int ch)
{
    if (ch < 0 || ch >= CHANNEL_COUNT) return 0;
    uint8_t flags = c_flags[ch];
    char freq[11] = {};
    freq_to_str(freq, frequency[ch]);
    // Tone indexes are whole numbers: "%2u.0" is "%4.1f" without the locale.
    char line[160];
    int n = std::snprintf(
        line, sizeof line, "%3.3u %s %3s %5.5u %5.5u S%.2u TSTAMP %9.9u PL  %2u.0 %2u.0 %2u.0 %s %s %s %s ",
        unsigned(ch), freq, mode_name(modulation[ch]), unsigned(count[ch]), unsigned(duration[ch]),
        unsigned(strength[ch]), unsigned(time_stamp[ch]), unsigned(plon[ch]), unsigned(ploff1[ch]),
        unsigned(ploff2[ch]), flags & CF_RESUME ? "RESUME  " : "NORESUME", flags & CF_VALID ? "VALID   " : "NOTVALID",
        flags & CF_ANTEN ? "ANTEN   " : "NOANTEN ", flags & CF_DELAY ? "DELAY   " : "NODELAY ");
    out.append(line, size_t(n));
    std::string description = svc_text(service[ch]);
    out += description.empty() ? "   " : line_safe(description) + " ";
    out += '\n';
    c_flags[ch] |= CF_WRITTEN;
    return 0;
}

int write1(std::string& out, int bank)
{
    if (bank < 0 || bank >= BANK_COUNT) return 0;
    scan_bank& b = scanlog[bank];
    char line[64];
    int n = std::snprintf(line, sizeof line, "@ %3u %5u %5u %s ", unsigned(bank), unsigned(b.first.load()),
                          unsigned(b.last.load()), b.enabled ? "SCAN" : "NOSCAN");
    out.append(line, size_t(n));
    out += line_safe(svc_text(b.service)) + "\n";
    b.written = 1;
    return 0;
}

int write2(std::string& out, int bank)
{
    if (bank < 0 || bank >= BANK_COUNT) return 0;
    search_bank& b = searchlog[bank];
    out += "# ";
    char number[8];
    std::snprintf(number, sizeof number, "%3u ", unsigned(bank));
    out += number;
    out += freq_text(b.start) + " " + freq_text(b.end) + " " + freq_text(b.step) + " ";
    out += mode_name(b.mode);
    out += b.enabled ? " SEARCH " : " NOSEARCH ";
    out += line_safe(svc_text(b.service)) + "\n";
    b.written = 1;
    return 0;
}

int freqfile_text(std::FILE* old, std::string& out)
{
    const std::vector<int> used = prepare_marks();
    out.clear();
    // Room for the channels there are, without copies while the text grows.
    out.reserve(used.size() * 200);
    if (old && copy_old(old, out) != WRITE_OK) return WRITE_OLD_UNREADABLE;
    for (int ch : used)
        if (!(c_flags[ch] & CF_WRITTEN)) write0(out, ch);
    for (int b = 0; b < BANK_COUNT; ++b)
        if ((scanlog[b].first || scanlog[b].last) && !scanlog[b].written) write1(out, b);
    for (int b = 0; b < BANK_COUNT; ++b)
        if (searchlog[b].start && !searchlog[b].written) write2(out, b);
    return WRITE_OK;
}

int writefile(const char* name, const char* layout_from)
{
    // An old file that exists but cannot be read is never replaced: its
    // comments and keyword lines would be lost.
    if (!name) return WRITE_FAILED;
    std::FILE* old = open_regular_file(name);
    if (!old && errno != ENOENT) return WRITE_OLD_UNREADABLE;
    if (!old && layout_from && *layout_from) old = open_regular_file(layout_from);
    std::string text;
    int result = freqfile_text(old, text);
    if (old) std::fclose(old);
    if (result != WRITE_OK) return result;
    if (!write_file_atomically(name, text)) {
        if (errno != EACCES) return WRITE_FAILED;
        display_message(std::string("File ") + name + " is read-only: not saved");
        return WRITE_READ_ONLY;
    }
    data_changed = 0;
    return WRITE_OK;
}
