// SPDX-License-Identifier: GPL-3.0-or-later
// Keyword lines of the frequency file: options set at once, commands and
// control messages posted to the main window, handled after the read.
#include "core/freqtext.h"
#include "core/messages.h"
#include "core/state.h"
#include "core/window_port.h"
#include "files/freqfile.h"
#include "files/freqfile_lines.h"

#include <cstdio>
#include <iterator>

namespace {

constexpr int SECONDS_MAX = 9999;
constexpr int32_t BANKMODE_FROM_FILE = 101; // any nonzero value turns banks on

// The text reaches the field ahead of the Enter, so the window reads this
// line's text when it handles the key, even after later lines.
void press_enter(int field, const char* text)
{
    window_port().post_control(field, ControlAction::SetText, 0, text);
    window_port().post_control(field, ControlAction::Enter);
}

void check(int control, bool on)
{
    window_port().post_control(control, ControlAction::Check, on ? 1 : 0);
}

int post(int cmd)
{
    window_port().post_command(cmd);
    return READ_OK;
}

// 1 for ON and 0 for OFF, checking or unchecking `box`; -1 for any other word.
int on_off(const char* word, int box)
{
    int on = same_word(word, "ON") ? 1 : same_word(word, "OFF") ? 0 : -1;
    if (on >= 0) check(box, on == 1);
    return on;
}

// Seconds 0..9999 into milliseconds; a word that is no number counts as 0.
int seconds(Words& args, Shared<int32_t>& ms)
{
    const char* word = args.next();
    if (!word) return READ_MISSING;
    int64_t value = word_value(word);
    if (value < 0 || value > SECONDS_MAX) return READ_RANGE;
    ms = int32_t(value * 1000);
    return READ_OK;
}

int kw_ack(Words&)
{
    ack = 1;
    check(CTL_ACK, true);
    return READ_OK;
}

int kw_bank(Words& args)
{
    const char* word = args.next();
    if (!word) return READ_MISSING;
    int on = on_off(word, CTL_BANKS_ON);
    if (on >= 0) bankmode = on ? BANKMODE_FROM_FILE : 0;
    return READ_OK;
}

int kw_chain(Words& args)
{
    return read_chained(args.next());
}

int kw_channel(Words& args)
{
    const char* word = args.next();
    if (!word) return READ_MISSING;
    if (!all_digits(word)) return READ_RANGE;
    press_enter(CTL_MEMORY_CHANNEL, word);
    return READ_OK;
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
    if (!word) return post(CMD_CLEAR_ALL_DATA);
    for (const Choice& c : choices)
        if (same_word(word, c.word)) return post(c.cmd);
    return READ_RANGE;
}

int kw_dbname(Words& args)
{
    const char* word = args.next();
    if (!word) return READ_MISSING;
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
    if (!word) return READ_RANGE;
    for (const char* c = word; *c; ++c)
        if (*c != '.' && (*c < '0' || *c > '9')) return READ_RANGE;
    press_enter(CTL_VFO_FREQUENCY, word);
    return READ_OK;
}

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
    if (mode == MODE_UNKNOWN) return READ_RANGE;
    window_port().post_control(CTL_MODULATION_LIST, ControlAction::Select, mode);
    // The list's own select notification (id low, code high), as the window gets it from the list.
    return post(CTL_MODULATION_LIST | (LN_SELECT << 16));
}

int kw_manual(Words&)
{
    return post(CMD_MANUAL);
}

int kw_memory(Words&)
{
    memory_select = 0;
    maxmemory = int32_t(radio_memory_max);
    minmemory = int32_t(radio_memory_min);
    window_port().post_control(CTL_MEMORY_SOURCE, ControlAction::SetText, 0, "Radio");
    return READ_OK;
}

int kw_mode(Words&)
{
    ack = 0;
    check(CTL_ACK, false);
    return READ_OK;
}

int kw_pdelay(Words& args)
{
    return seconds(args, priority_interval);
}

int kw_priority(Words& args)
{
    const char* word = args.next();
    if (!word) return READ_RANGE;
    int on = on_off(word, CTL_PRIORITY);
    if (on >= 0) {
        priority_on = on;
        return READ_OK;
    }
    if (!all_digits(word)) return READ_RANGE;
    press_enter(CTL_PRIORITY_CHANNEL, word);
    return READ_OK;
}

int kw_quit(Words&)
{
    return post(CMD_QUIT);
}

int kw_resume(Words& args)
{
    const char* word = args.next();
    if (!word) return READ_RANGE;
    int on = on_off(word, CTL_RESUME);
    if (on >= 0) {
        resume_on = on;
        return READ_OK;
    }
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
    memory_select = 1;
    maxmemory = CHANNEL_COUNT;
    minmemory = 0;
    window_port().post_control(CTL_MEMORY_SOURCE, ControlAction::SetText, 0, "Computer");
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
static_assert(std::size(keywords) == 67, "22 keywords act, 45 are read and ignored");

} // namespace

int keyword_line(const char* keyword, Words& args)
{
    for (const Keyword& k : keywords)
        if (same_word(keyword, k.name)) return k.act ? k.act(args) : READ_OK;
    return READ_UNKNOWN;
}
