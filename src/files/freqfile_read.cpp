// SPDX-License-Identifier: GPL-3.0-or-later
// The frequency file reader: record lines into the tables, keyword lines
// through freqfile_keywords, CHAIN to other files up to CHAIN_MAX deep.
#include "core/freqtext.h"
#include "core/state.h"
#include "core/window_port.h"
#include "files/freqfile.h"
#include "files/freqfile_lines.h"
#include "os/atomic_file.h"
#include "os/heap.h"

#include <cstdio>

Shared<uint32_t> line_in_error;

namespace {

constexpr uint32_t FREQ_MAX = 999999999;                   // 9999.99999 MHz, the most the text form holds
constexpr int SEARCH_MODE_MAX = 7;                         // FSK and the unknown name cannot be searched
constexpr size_t SVC_TEXT_MAX = BlockHeap::BLOCK_SIZE - 1; // characters a description keeps

// The next piece of a line, at most LINE_PIECE_MAX characters, into `piece`
// with its length in `size`; the line end closes a piece and is not part of
// it. False at the end of the file.
bool read_piece(std::FILE* f, char (&piece)[LINE_PIECE_MAX], size_t& size)
{
    size = 0;
    int c = 0;
    while (size < sizeof piece && (c = getc_unlocked(f)) != EOF && c != '\n') piece[size++] = char(c);
    if (size == sizeof piece) {
        c = getc_unlocked(f);
        if (c != '\n' && c != EOF) ungetc(c, f);
        return true;
    }
    return size > 0 || c == '\n';
}

// The rest of a record line as its description. Blanks at its end, such as
// the one every saved line carries, would grow the text with each save.
void store_description(svc_slot& slot, const Words& w)
{
    svcenter(slot, w.rest(SVC_TEXT_MAX).c_str());
}

void set_flag(int ch, uint8_t bit, bool on)
{
    if (on)
        c_flags[ch] |= bit;
    else
        c_flags[ch] &= uint8_t(~bit);
}

// One flag word of a channel record; `done` is set by DELAY and NODELAY,
// the last flag of a line.
int channel_flag(int ch, const char* word, Words& w, bool& done)
{
    struct Pair {
        const char* on;
        const char* off;
        uint8_t bit;
    };
    static const Pair pairs[] = {{"DELAY", "NODELAY", CF_DELAY},
                                 {"ANTEN", "NOANTEN", CF_ANTEN},
                                 {"VALID", "NOTVALID", CF_VALID},
                                 {"RESUME", "NORESUME", CF_RESUME}};
    for (const Pair& p : pairs) {
        if (!same_word(word, p.on) && !same_word(word, p.off)) continue;
        set_flag(ch, p.bit, same_word(word, p.on));
        done = p.bit == CF_DELAY;
        return READ_OK;
    }
    if (same_word(word, "TSTAMP")) {
        const char* stamp = w.next();
        if (!stamp) return READ_MISSING;
        time_stamp[ch] = word_u32(stamp);
        return READ_OK;
    }
    if (same_word(word, "PL")) {
        for (Shared<uint8_t>* tone : {plon, ploff1, ploff2}) {
            const char* index = w.next();
            if (!index) return READ_MISSING;
            tone[ch] = word_low_byte(index);
        }
        return READ_OK;
    }
    if (word[0] == 'S' || word[0] == 's') {
        strength[ch] = uint8_t(uint64_t(word_value(word + 1)) & 0xFF);
        return READ_OK;
    }
    return READ_UNKNOWN;
}

// Count, time, flags and description of a channel whose frequency and
// modulation are stored.
int channel_rest(int ch, Words& w)
{
    // Count and time may be left out only before the word DELAY.
    for (Shared<uint32_t>* field : {count, duration}) {
        const char* word = w.peek();
        if (!word || same_word(word, "DELAY")) break;
        field[ch] = word_u32(w.next());
    }
    bool done = false;
    int result = READ_OK;
    while (result == READ_OK && !done) {
        const char* word = w.next();
        if (!word) break;
        result = channel_flag(ch, word, w, done);
    }
    if (result == READ_OK) store_description(service[ch], w);
    return result;
}

int channel_record(const char* number, Words& w)
{
    int64_t ch = word_value(number);
    if (ch >= CHANNEL_COUNT) return READ_RANGE;
    const char* freq_word = w.next();
    if (!freq_word) return READ_MISSING;
    uint32_t freq = str_to_freq(freq_word);
    if (freq > FREQ_MAX) return READ_RANGE;
    const char* mode_word = w.next();
    if (!mode_word) return READ_MISSING;
    int mode = mode_word[0] == '?' ? 1 : mode_from_str(mode_word);
    if (mode == MODE_UNKNOWN) return READ_RANGE;

    frequency[ch] = freq;
    modulation[ch] = uint8_t(mode);
    set_flag(int(ch), CF_VALID, true);
    set_flag(int(ch), CF_DELAY | CF_RESUME, false);
    count[ch] = 0;
    duration[ch] = 0;
    strength[ch] = 0;
    time_stamp[ch] = 0;
    int result = channel_rest(int(ch), w);
    if (frequency[ch] == 0) set_flag(int(ch), CF_VALID, false);
    return result;
}

// The bank number of a "#" or "@" line in `bank`.
int bank_number(Words& w, int& bank)
{
    const char* word = w.next();
    if (!word) return READ_MISSING;
    int64_t value = word_value(word);
    if (value < 0 || value >= BANK_COUNT) return READ_RANGE;
    bank = int(value);
    return READ_OK;
}

// The end of a bank line: an optional on/off word, then the description.
void bank_rest(Words& w, const char* on, const char* off, Shared<int32_t>& enabled, svc_slot& service)
{
    const char* word = w.peek();
    if (same_word(word, off) || same_word(word, on)) {
        enabled = same_word(word, on) ? 1 : 0;
        w.next();
    }
    store_description(service, w);
}

int scan_bank_record(Words& w)
{
    int bank = 0;
    if (int result = bank_number(w, bank)) return result;
    int64_t channels[2];
    for (int64_t& ch : channels) {
        const char* word = w.next();
        if (!word) return READ_MISSING;
        ch = word_value(word);
        if (ch < 0 || ch >= CHANNEL_COUNT) return READ_RANGE;
    }
    scan_bank& b = scanlog[bank];
    b.enabled = 1;
    b.first = int32_t(channels[0]);
    b.last = int32_t(channels[1]);
    bank_rest(w, "SCAN", "NOSCAN", b.enabled, b.service);
    return READ_OK;
}

int search_bank_record(Words& w)
{
    int bank = 0;
    if (int result = bank_number(w, bank)) return result;
    uint32_t freqs[3]; // lower, upper, step
    for (uint32_t& f : freqs) {
        const char* word = w.next();
        if (!word) return READ_MISSING;
        f = str_to_freq(word);
        if (f == 0 || f > FREQ_MAX) return READ_RANGE;
    }
    const char* mode_word = w.next();
    if (!mode_word) return READ_MISSING;
    int mode = mode_from_str(mode_word);
    if (mode > SEARCH_MODE_MAX) return READ_RANGE;

    search_bank& b = searchlog[bank];
    b.enabled = 1;
    b.start = freqs[0];
    b.end = freqs[1];
    b.step = freqs[2];
    b.mode = uint8_t(mode);
    bank_rest(w, "SEARCH", "NOSEARCH", b.enabled, b.service);
    return READ_OK;
}

int read_line(Words& w)
{
    const char* first = w.next();
    if (!first) return READ_OK;
    switch (first[0]) {
    case '*':
        return READ_OK;
    case '#':
        return search_bank_record(w);
    case '@':
        return scan_bank_record(w);
    default:
        if (first[0] >= '0' && first[0] <= '9') return channel_record(first, w);
        return keyword_line(first, w);
    }
}

int read_lines(std::FILE* f)
{
    char piece[LINE_PIECE_MAX];
    size_t size = 0;
    while (read_piece(f, piece, size)) {
        ++line_in_error;
        Words w(piece, size);
        if (int result = read_line(w)) return result;
    }
    return std::ferror(f) ? READ_NO_FILE : READ_OK;
}

std::string read_error_text(int result)
{
    unsigned long line = line_in_error;
    int file = file_count;
    char text[128];
    switch (result) {
    case READ_MISSING:
        std::snprintf(text, sizeof text, "Line %lu missing required parameters (file#%i)!", line, file);
        break;
    case READ_RANGE:
        std::snprintf(text, sizeof text, "Data out of range on line %lu (file#%i)!", line, file);
        break;
    case READ_UNKNOWN:
        std::snprintf(text, sizeof text, "Unrecognized keyword on line %lu (file#%i)!", line, file);
        break;
    case READ_NO_FILE:
        std::snprintf(text, sizeof text, "Cannot open the selected file (file#%i)!", file);
        break;
    default:
        std::snprintf(text, sizeof text, "Too many CHAIN commands on line %lu (file#%i)", line, file);
        break;
    }
    return text;
}

// Reads one file at the current depth and reports its outcome.
int read_one(const char* name)
{
    line_in_error = 0;
    int result = READ_NO_FILE;
    if (std::FILE* f = open_regular_file(name)) {
        result = read_lines(f);
        std::fclose(f);
    }
    if (result == READ_OK)
        display_message(std::string("Read of file ") + name + " ok");
    else
        window_port().message_box(read_error_text(result), "File Error", MessageBoxStyle::Warning);
    return result;
}

} // namespace

int read_chained(const char* name)
{
    if (file_count + 1 > CHAIN_MAX) return READ_CHAIN_DEPTH;
    if (!name) return READ_MISSING;
    uint32_t line = line_in_error;
    ++file_count;
    int result = read_one(name);
    // A failure keeps the failing file's depth and line for every enclosing report.
    if (result == READ_OK) {
        --file_count;
        line_in_error = line;
    }
    return result;
}

int readfile(const char* name)
{
    file_count = 0;
    int result = read_one(name ? name : "");
    file_count = 0;
    return result;
}
