// SPDX-License-Identifier: GPL-3.0-or-later
// Keyword lines of the frequency file: options set at once, commands posted
// to the main window (or to the logger's queue), run after the read in file
// order through the same calls the panel's controls make.
#include "core/freqtext.h"
#include "core/messages.h"
#include "core/state.h"
#include "core/window_port.h"
#include "files/freqfile.h"
#include "files/freqfile_lines.h"

#include <cstdio>
#include <iterator>
#include <string>

namespace {

// The shared upper limit of seconds() and kw_resume. At this limit 9999 * 1000 = 9999000
// milliseconds still fits an int32_t.
constexpr int SECONDS_MAX = 9999;
constexpr int32_t BANKMODE_FROM_FILE = 101; // any nonzero value turns banks on
// A value is read as the panel's entry field would hold it, cut to its length.
constexpr size_t CHANNEL_FIELD_CHARS = 4;
constexpr size_t FREQUENCY_FIELD_CHARS = 10;

// Gives READ_OK so that a handler can end with it. The result says only that the command was
// posted, not that it did its work, and an error on a later line does not withdraw it.
int post(int cmd, long value = 0)
{
    window_port().post_command(cmd, value);
    return READ_OK;
}

// The option check boxes and the memory source button show what changed.
void show_options()
{
    window_port().post(Window::Main, UM_SHOW_OPTIONS);
}

// A channel number of digits only, as its field holds it.
long channel_value(const char* word)
{
    // The cut comes after the callers' all_digits check of the whole word: "12345" gives 1234,
    // while "1234x" never gets here.
    return long(word_value(std::string(word).substr(0, CHANNEL_FIELD_CHARS).c_str()));
}

// 1 for ON and 0 for OFF; -1 for any other word.
int on_off(const char* word)
{
    // The refresh is posted before the caller has stored the new state, so it relies on the
    // message being handled after the keyword line is done. A word that is neither ON nor OFF
    // posts nothing.
    int on = same_word(word, "ON") ? 1 : same_word(word, "OFF") ? 0 : -1;
    if (on >= 0) show_options();
    return on;
}

// Seconds 0..9999 into milliseconds; a word that is no number counts as 0.
int seconds(Words& args, Shared<int32_t>& ms)
{
    const char* word = args.next();
    if (!word) return READ_MISSING;
    int64_t value = word_value(word);
    // Checked in 64 bits before the multiplication, so a huge number is refused instead of
    // wrapping. "2.5" reads as 2 and stores 2000; "-1" is refused.
    if (value < 0 || value > SECONDS_MAX) return READ_RANGE;
    ms = int32_t(value * 1000);
    return READ_OK;
}

// Takes effect during the read. MODE is the keyword that clears the flag again; NOACK is in the
// table but has no action.
int kw_ack(Words&)
{
    ack = 1;
    show_options();
    return READ_OK;
}

int kw_bank(Words& args)
{
    const char* word = args.next();
    if (!word) return READ_MISSING;
    int on = on_off(word);
    // With a word other than ON or OFF, bankmode stays as it was and the line still counts as
    // read.
    if (on >= 0) bankmode = on ? BANKMODE_FROM_FILE : 0;
    return READ_OK;
}

int kw_chain(Words& args)
{
    // A missing name arrives as null, and read_chained turns it into READ_MISSING after its depth
    // check. The chained file is read to its end before the next line of this one, so its records
    // and posted commands fall in between. The name is a single word and ends at the first blank.
    return read_chained(args.next());
}

int kw_channel(Words& args)
{
    const char* word = args.next();
    if (!word) return READ_MISSING;
    // Signs and fractions are refused here, but the number itself is not compared with the channel
    // count.
    if (!all_digits(word)) return READ_RANGE;
    return post(CMD_ENTER_CHANNEL, channel_value(word));
}

int kw_clear(Words& args)
{
    struct Choice {
        const char* word;
        int cmd;
    };
    static const Choice choices[] = {{"ALL", CMD_CLEAR_ALL_DATA},
                                     {"SERVICE", CMD_CLEAR_SERVICE},
                                     {"COUNTS", CMD_CLEAR_COUNTS},
                                     {"TIME", CMD_CLEAR_TIMES},
                                     {"SIGNAL", CMD_CLEAR_SIGNAL}};
    const char* word = args.next();
    // CLEAR alone means the same as CLEAR ALL. A word that is not in the list is an error and must
    // not fall through to this, or a misspelt choice would wipe everything.
    if (!word) return post(CMD_CLEAR_ALL_DATA);
    for (const Choice& c : choices)
        if (same_word(word, c.word)) return post(c.cmd);
    return READ_RANGE;
}

int kw_dbname(Words& args)
{
    const char* word = args.next();
    if (!word) return READ_MISSING;
    // The name is stored at once and cut to FILE_NAME_LEN - 1 characters, always with a
    // terminator. The command that follows carries only the marker, in the bits above the low 16,
    // and not the name.
    std::snprintf(dbfiledlg.name, FILE_NAME_LEN, "%s", word);
    window_port().post_command(CMD_NEW_DBASE, long(DBASE_NAME_GIVEN) << 16);
    return READ_OK;
}

int kw_delay(Words& args)
{
    return seconds(args, scan_delay);
}

int kw_f(Words& args)
{
    const char* word = args.next();
    // F, PRIORITY and RESUME report a missing word as READ_RANGE, where the other keywords that
    // need one give READ_MISSING.
    if (!word) return READ_RANGE;
    // The whole word is checked, also what the cut below drops: "1234.567891" passes and is read
    // as "1234.56789", while a letter in the eleventh place still fails the line.
    for (const char* c = word; *c; ++c)
        if (*c != '.' && (*c < '0' || *c > '9')) return READ_RANGE;
    return post(CMD_ENTER_FREQUENCY, long(str_to_freq(std::string(word).substr(0, FREQUENCY_FIELD_CHARS).c_str())));
}

// Posts the same command as MANUAL, so the two words are interchangeable.
int kw_halt(Words&)
{
    return post(CMD_MANUAL);
}
int kw_load(Words&)
{
    return post(CMD_LOAD_ALL);
}

int kw_m(Words& args)
{
    const char* word = args.next();
    if (!word) return READ_MISSING;
    int mode = mode_from_str(word);
    // A "?" gets no special treatment here, unlike in a channel record, where it stands for mode
    // 1.
    if (mode == MODE_UNKNOWN) return READ_RANGE;
    return post(CMD_SET_MODULATION, mode);
}

int kw_manual(Words&)
{
    return post(CMD_MANUAL);
}

int kw_memory(Words&)
{
    set_memory_select(0);
    show_options();
    return READ_OK;
}

int kw_mode(Words&)
{
    ack = 0;
    show_options();
    return READ_OK;
}

int kw_pdelay(Words& args)
{
    return seconds(args, priority_interval);
}

// ON and OFF switch priority at once; any other word must be a channel number, which is posted. So
// "PRIORITY 12" leaves priority_on untouched in this handler.
int kw_priority(Words& args)
{
    const char* word = args.next();
    if (!word) return READ_RANGE;
    int on = on_off(word);
    if (on >= 0) {
        priority_on = on;
        return READ_OK;
    }
    if (!all_digits(word)) return READ_RANGE;
    return post(CMD_ENTER_PRIORITY, channel_value(word));
}

int kw_quit(Words&)
{
    return post(CMD_QUIT);
}

// Like PRIORITY it takes ON, OFF or a number, but the number is stored at once and as written:
// "RESUME 30" stores 30, where "DELAY 30" stores 30000.
int kw_resume(Words& args)
{
    const char* word = args.next();
    if (!word) return READ_RANGE;
    int on = on_off(word);
    if (on >= 0) {
        resume_on = on;
        return READ_OK;
    }
    // all_digits has already ruled out a sign, so only the upper limit is left to test. word_value
    // saturates, so thirty digits also end up above it and the cast below cannot overflow.
    if (!all_digits(word) || word_value(word) > SECONDS_MAX) return READ_RANGE;
    resume_interval = int32_t(word_value(word));
    window_port().post(Window::Main, UM_SHOW_RESUME_COUNT);
    return READ_OK;
}

int kw_scan(Words&)
{
    return post(CMD_SCAN);
}
int kw_search(Words&)
{
    return post(CMD_SEARCH);
}
int kw_sort(Words&)
{
    return post(CMD_SORT);
}

int kw_vfo(Words&)
{
    set_memory_select(1);
    show_options();
    return READ_OK;
}

struct Keyword {
    const char* name;
    int (*act)(Words& args); // null: the line is read and ignored
};

// In alphabetical order; the position of a name is its keyword number.
const Keyword keywords[] = {
    {"ACK", kw_ack},       {"BANK", kw_bank},       {"BAUD", nullptr},         {"CD", nullptr},
    {"CHAIN", kw_chain},   {"CHANNEL", kw_channel}, {"CLEAR", kw_clear},       {"COM1", nullptr},
    {"COM2", nullptr},     {"DBASE", nullptr},      {"DBNAME", kw_dbname},     {"DELAY", kw_delay},
    {"DIR", nullptr},      {"DMAX", nullptr},       {"DMIN", nullptr},         {"F", kw_f},
    {"FILENAME", nullptr}, {"FK1", nullptr},        {"FK10", nullptr},         {"FK2", nullptr},
    {"FK3", nullptr},      {"FK4", nullptr},        {"FK5", nullptr},          {"FK6", nullptr},
    {"FK7", nullptr},      {"FK8", nullptr},        {"FK9", nullptr},          {"GOTO", nullptr},
    {"HALT", kw_halt},     {"HELP", nullptr},       {"INC", nullptr},          {"LOAD", kw_load},
    {"LOG", nullptr},      {"LOGNAME", nullptr},    {"LPT1", nullptr},         {"LPT2", nullptr},
    {"M", kw_m},           {"MANUAL", kw_manual},   {"MAX", nullptr},          {"MAXMEM", nullptr},
    {"MEMORY", kw_memory}, {"MODE", kw_mode},       {"NOACK", nullptr},        {"NOSIGNAL", nullptr},
    {"PDELAY", kw_pdelay}, {"PRINT", nullptr},      {"PRIORITY", kw_priority}, {"PRTLENGTH", nullptr},
    {"PRTWIDTH", nullptr}, {"QFK", nullptr},        {"QSET", nullptr},         {"QUIT", kw_quit},
    {"RECALL", nullptr},   {"RESET", nullptr},      {"RESUME", kw_resume},     {"SAVE", nullptr},
    {"SCAN", kw_scan},     {"SEARCH", kw_search},   {"SET", nullptr},          {"SHELL", nullptr},
    {"SIGNAL", nullptr},   {"SORT", kw_sort},       {"SPEED", nullptr},        {"START", nullptr},
    {"STOP", nullptr},     {"TXADR", nullptr},      {"VFO", kw_vfo},
};
// Checks only the total, so an added or dropped entry stops the build but a changed order does
// not.
static_assert(std::size(keywords) == 67, "22 keywords act, 45 are read and ignored");

} // namespace

int keyword_line(const char* keyword, Words& args)
{
    // Names are compared whole, so "FK1" does not match FK10 and "M" does not match MODE. An entry
    // without a handler gives READ_OK; an unlisted word gives READ_UNKNOWN, which ends the read of
    // the file.
    for (const Keyword& k : keywords)
        if (same_word(keyword, k.name)) return k.act ? k.act(args) : READ_OK;
    return READ_UNKNOWN;
}
