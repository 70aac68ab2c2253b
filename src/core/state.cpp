// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/state.h"

#include "core/freqtext.h"
#include "core/window_port.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

// Holds the variables the threads share, with the code that allocates, clears and initialises them
// and pauses the engine. The channel tables are pointers that stay null until init_scan_data has
// run, so it must come before any access to a channel. table_size records that allocation, and
// clear_one checks its channel against it. The window thread calls pause_engine before it changes
// data a mode thread reads, and release_engine afterwards.
Shared<uint32_t>* frequency;
Shared<uint8_t>* modulation;
Shared<uint32_t>* time_stamp;
Shared<uint32_t>* count;
Shared<uint32_t>* duration;
Shared<uint8_t>* strength;
svc_slot* service;
Shared<uint8_t>* c_flags;
Shared<uint8_t>* plon;
Shared<uint8_t>* ploff1;
Shared<uint8_t>* ploff2;

scan_bank scanlog[BANK_COUNT];
search_bank searchlog[BANK_COUNT];

char radio_name[RADIO_SLOTS][RADIO_NAME_LEN];
Shared<uint16_t> radio_protocol[RADIO_SLOTS];
Shared<uint16_t> radio_com[RADIO_SLOTS];
Shared<uint16_t> radio_baud[RADIO_SLOTS];
Shared<uint16_t> radio_bits[RADIO_SLOTS];
Shared<uint16_t> radio_stop[RADIO_SLOTS];
Shared<int32_t> radio_flow[RADIO_SLOTS];
Shared<uint16_t> radio_txadr[RADIO_SLOTS];
Shared<int32_t> radio_origin[RADIO_SLOTS];
Shared<int32_t> radio_chan[RADIO_SLOTS];
Shared<uint32_t> radio_bot[RADIO_SLOTS];
Shared<uint32_t> radio_top[RADIO_SLOTS];
Shared<uint16_t> radio_signal[RADIO_SLOTS];
Shared<uint16_t> radio_delay[RADIO_SLOTS];
Shared<uint16_t> radio_pace[RADIO_SLOTS];
Shared<uint16_t> radio_settle[RADIO_SLOTS];

Shared<uint16_t> radio_select;
Shared<int32_t> memory_select;
Shared<int32_t> memory_channel;
Shared<int32_t> minmemory, maxmemory;
Shared<int32_t> radio_memory_min, radio_memory_max;
Shared<uint32_t> min_freq, max_freq;
Shared<uint16_t> char_delay;
Shared<uint16_t> link_pace{PACE_FAST};
Shared<uint16_t> settle_delay;
Shared<uint32_t> vfo_freq;
Shared<uint8_t> vfo_mode;
Shared<int32_t> vfo_ant;
Shared<uint32_t> vfo_step;
Shared<int32_t> vfo_select;
Shared<int32_t> vfo_tone;
Shared<uint8_t> signal_strength;
Shared<uint8_t> last_logged_signal;
Shared<int32_t> signal_limit;
Shared<int32_t> signal_sim;
Shared<int16_t> scan_mode_ndx;
Shared<ThreadId> scan_mode_thread;
Shared<int32_t> die_flag[DIE_FLAG_COUNT];
Shared<int32_t> load_mode_save;
Shared<int16_t> last_scan_mode;
Shared<uint16_t> scan_speed;
Shared<int32_t> scan_delay;
Shared<int32_t> direction;
Shared<int32_t> bankmode;
Shared<int32_t> bankndx;
Shared<int32_t> resume_on;
Shared<int32_t> resume_interval;
Shared<int32_t> resume_count;
Shared<int32_t> priority_on;
Shared<int32_t> priority;
Shared<int32_t> priority_interval;
Shared<int32_t> prior_flag;
Shared<int32_t> first_dply;
Shared<int32_t> scan_dply, search_dply;
Shared<int32_t> db_track_on;
Shared<int32_t> auto_dbase;
RequestQueue dbase_queue;
Shared<int32_t> data_changed;
Shared<int32_t> logging;
Shared<int32_t> ack;
Shared<int32_t> tone_enable;
Shared<int32_t> file_count;
Shared<int32_t> last_id;
Shared<uint32_t> spectrum_width;
Shared<int32_t> spectrum_bkgnd;
uint16_t usDeviceType;

// Each semaphore is a heap object behind a reference. Nothing deletes it, and a reference has no
// destructor to run at exit.
EventSem& scan_suspend = *new EventSem;
EventSem& priority_timeout = *new EventSem;
EventSem& delay_timeout = *new EventSem;
EventSem& squelch_timeout = *new EventSem;
EventSem& data_processed = *new EventSem;
EventSem& signal_dply_complete = *new EventSem;
EventSem& dbase_closed = *new EventSem;
EventSem& mode_stop = *new EventSem;
Shared<TimerHandle> squelch_handle, priority_handle, delay_handle;
Shared<int32_t> one_ms;

// ORDER MODULATION
constexpr char modulation_text[MODULATION_COUNT][10] = {"FM",  "FMn", "FMw", "AM",  "LSB",
                                                        "USB", "SSB", "CW",  "FSK", "???"};
// A list shorter than the array is filled up with zeros, so a missing entry shows as an empty last
// one.
static_assert(modulation_text[MODULATION_COUNT - 1][0] != '\0');

// Entry 49 is empty by design; entries past 52 are unused.
// clang-format off
const char pl_string[PL_COUNT][10] = {
    " 60.0", " 67.0", " 69.3", " 71.9", " 74.4", " 77.0", " 79.7", " 82.5", " 85.4", " 88.5",
    " 91.5", " 94.8", " 97.4", "100.0", "103.5", "107.2", "110.9", "114.8", "118.8", "120.0",
    "123.0", "127.3", "131.8", "136.5", "141.3", "146.2", "151.4", "156.7", "159.8", "162.2",
    "165.5", "167.9", "171.3", "173.8", "177.3", "179.9", "183.5", "186.2", "189.9", "192.8",
    "196.6", "199.5", "203.5", "206.5", "210.7", "218.1", "225.7", "229.1", "233.6", "",
    "241.8", "250.3", "254.1"};
// clang-format on

constexpr char comtext[COMTEXT_COUNT][8] = {"LOCAL", "Com 1", "Com 2", "Com 3", "Com 4", "Com 5"};
static_assert(comtext[COMTEXT_COUNT - 1][0] != '\0');

constexpr uint16_t baud_rates[BAUD_COUNT] = {300, 1200, 2400, 4800, 9600, 19200};
// Also ties BAUD_DEFAULT to its rate: index 4 must remain 9600 if the table is reordered or
// extended.
static_assert(baud_rates[BAUD_COUNT - 1] != 0 && baud_rates[BAUD_DEFAULT] == 9600);

file_dialog filedlg, dbfiledlg, logfiledlg;
char activity_store_name[FILE_NAME_LEN];

namespace {

template <typename T>
bool allocate(Shared<T>*& table, int n)
{
    // The trailing () zero-fills the elements. With nothrow a failure gives null instead of an
    // exception, so init_scan_data can show its message.
    table = new (std::nothrow) Shared<T>[size_t(n)]();
    return table != nullptr;
}

// Stores element by element, so that another thread reading the table meanwhile sees each element
// whole.
template <typename T>
void zero(Shared<T>* table, int n)
{
    for (int i = 0; i < n; ++i) table[i] = T{};
}

// Elements in each channel table; 0 until all of them are allocated, which makes clear_one ignore
// every channel before then.
int table_size = 0;

} // namespace

// Pass the same `n` on each call: only a matching size takes the path that clears in place.
void init_scan_data(int n)
{
    // The tables are made once and cleared in place afterwards, so a mode
    // thread that is still inside a step never reads freed memory.
    if (frequency && n == table_size) {
        // Descriptions are blocks of the description store, so they are released through svc_free.
        // Zeroing the cells like the other tables would lose the blocks' addresses.
        for (int i = 0; i < n; ++i) svc_free(service[i]);
        zero(frequency, n);
        zero(modulation, n);
        zero(time_stamp, n);
        zero(count, n);
        zero(duration, n);
        zero(strength, n);
        zero(c_flags, n);
        zero(plon, n);
        zero(ploff1, n);
        zero(ploff2, n);
        return;
    }
    // The chain stops at the first failed allocation, and a single check then covers all eleven
    // tables.
    bool ok = allocate(frequency, n) && allocate(modulation, n) && allocate(time_stamp, n) && allocate(count, n) &&
              allocate(duration, n) && allocate(strength, n) && allocate(service, n) && allocate(c_flags, n) &&
              allocate(plon, n) && allocate(ploff1, n) && allocate(ploff2, n);
    if (!ok) {
        window_port().message_box("Kestravo cannot allocate enough memory! Program Terminated.", "ERROR",
                                  MessageBoxStyle::Plain);
        std::exit(999);
    }
    table_size = n;
}

// Unlike the full clear in init_scan_data, which zeroes the tone tables and all flag bits, this
// keeps part of the channel.
void clear_one(int channel)
{
    // With 10000 channels, 9999 is the last one accepted; -1 and 10000 are ignored.
    if (channel < 0 || channel >= table_size) return;
    frequency[channel] = 0;
    count[channel] = 0;
    duration[channel] = 0;
    time_stamp[channel] = 0;
    strength[channel] = 0;
    modulation[channel] = 0;
    svc_free(service[channel]);
    // The inverted mask is 0xC0, so flags of 0x45 become 0x40.
    c_flags[channel] &= uint8_t(~CF_CLEAR_MASK);
}

void clear_banks()
{
    // Most banks have no description: no trip through the store's lock.
    for (scan_bank& s : scanlog) {
        s.enabled = s.written = s.first = s.last = 0;
        if (s.service.load() != nullptr) svc_free(s.service);
    }
    for (search_bank& r : searchlog) {
        r.enabled = r.written = 0;
        r.start = r.end = r.step = 0;
        r.mode = 0;
        if (r.service.load() != nullptr) svc_free(r.service);
    }
}

// Call this before init_read: values from the profile replace these, and settings without a stored
// key keep them. A later call would overwrite what was read.
void init_state_values()
{
    radio_select = 6;
    // Sets the selector alone; set_memory_select is what also sets minmemory and maxmemory.
    memory_select = 1;
    // In 10 Hz steps: 10000 is 100 kHz, and the vfo_step of 5000 below is 50 kHz.
    vfo_freq = 10000;
    vfo_mode = 0;
    vfo_ant = 0;
    vfo_step = 5000;
    vfo_select = 0;
    vfo_tone = 0;
    signal_strength = 0;
    last_logged_signal = 0;
    signal_limit = 0;
    signal_sim = 0;
    scan_mode_ndx = MODE_MANUAL;
    scan_mode_thread = 0;
    die_flag[MODE_MANUAL] = 0;
    // Only MANUAL starts without a stop request; the other modes and the spare entries start with
    // theirs set.
    for (int i = MODE_MANUAL + 1; i < DIE_FLAG_COUNT; ++i) die_flag[i] = 1;
    load_mode_save = 0;
    last_scan_mode = 0;
    scan_speed = 0;
    scan_delay = 1000;
    direction = 1;
    bankmode = 0;
    bankndx = 0;
    resume_on = 0;
    resume_interval = 10;
    // Same as resume_interval, so the countdown starts from a full interval.
    resume_count = 10;
    priority_on = 0;
    priority = 0;
    priority_interval = 10000;
    prior_flag = 0;
    first_dply = 0;
    scan_dply = 0;
    search_dply = 0;
    db_track_on = 1;
    auto_dbase = 1;
    data_changed = 0;
    logging = 0;
    ack = 1;
    tone_enable = 0;
    file_count = 0;
    last_id = 0;
    // 100000 steps of 10 Hz, a span of 1 MHz.
    spectrum_width = 100000;
    spectrum_bkgnd = -1;
    usDeviceType = 8;
    char_delay = 0;
    link_pace = PACE_FAST;
    settle_delay = 0;
}

// Only closes the gate and does not wait for the mode thread to reach it. A step already under way
// can still read the tables, which is why init_scan_data clears them in place.
void pause_engine()
{
    scan_suspend.reset();
}

// Has to follow each pause_engine on every path, early returns included, or the mode thread stays
// held at the gate.
void release_engine()
{
    scan_suspend.post();
}

// Any nonzero `select` counts as 1. The radio's range is copied at the time of the call, so after
// radio_memory_min or radio_memory_max changes, call this again while the radio's memory is
// selected.
void set_memory_select(int32_t select)
{
    memory_select = select ? 1 : 0;
    minmemory = select ? 0 : int32_t(radio_memory_min);
    maxmemory = select ? CHANNEL_COUNT : int32_t(radio_memory_max);
}
