// SPDX-License-Identifier: GPL-3.0-or-later
// The listening step shared by SCAN and SEARCH: it stays on a channel or
// frequency while a signal is present, counting, timing and stamping the
// squelch break in the channel tables.
#include "engine/scan.h"

#include "core/messages.h"
#include "core/window_port.h"
#include "files/actlog.h"
#include "os/thread.h"
#include "os/timer.h"
#include "radio/radio.h"

#include <chrono>
#include <ctime>

Shared<uint32_t> listen_freq;
Shared<uint8_t> listen_mode;
Shared<int32_t> listen_ant;

namespace {

using Clock = std::chrono::steady_clock;

// Start of this mode thread's latest signal check.
thread_local Clock::time_point last_check;

// A new break must hold on a second read: the first read after a retune
// may show the squelch of the channel before.
void timed_signal_check()
{
    last_check = Clock::now();
    signal_check(true);
}

bool resume_applies(int ch)
{
    return resume_on || (flags_of(ch) & CF_RESUME);
}

void listen_to_vfo()
{
    listen_freq = vfo_freq;
    listen_mode = vfo_mode;
    listen_ant = vfo_ant;
}

void listen_to_channel(int ch)
{
    listen_freq = frequency_of(ch);
    listen_mode = modulation_of(ch);
    listen_ant = antenna_of(ch);
}

// A break on a radio-memory channel: the table entry follows what the radio
// holds in that channel.
void mirror_radio_channel(int ch)
{
    get_mem_info();
    // A channel the radio did not report (refused, or no answer) is left as it is.
    if (!(radio_return_data.flags & RR_FREQ)) return;
    if (!in_table(ch) || frequency[ch] == vfo_freq) return;
    clear_one(ch);
    frequency[ch] = vfo_freq;
    modulation[ch] = vfo_mode;
    c_flags[ch] |= CF_VALID;
}

void count_break(int ch)
{
    if (!in_table(ch)) return;
    ++count[ch];
    time_stamp[ch] = uint32_t(std::time(nullptr));
    strength[ch] = signal_strength;
    if (auto_dbase) dbase_queue.write(uint32_t(ch)); // refused while no database serves
    if (db_track_on) {
        first_dply = ch;
        if (bankmode) scan_dply = bankndx;
        post_main(UM_SHOW_TABLES);
    }
    data_changed = 1;
    os_yield();
}

// A new squelch break. False when SEARCH heard a locked-out frequency.
bool begin_break(int search)
{
    if (squelch_handle != 0) squelch_timeout.reset(); // seconds count from the break on
    if (search) {
        int ch = search_log_channel(vfo_freq, vfo_mode);
        if (ch == SEARCH_LOCKED) {
            signal_reset(1);
            return false;
        }
        memory_channel = ch;
        // The signal check opened the break's log record before the hit had
        // a channel: the line names the channel the hit is logged into.
        if (ch < CHANNEL_COUNT && log_data.frequency == vfo_freq) log_data.channel = ch;
        listen_to_vfo();
    } else {
        int ch = memory_channel;
        if (memory_select)
            get_vfo_freq();
        else
            mirror_radio_channel(ch);
        listen_to_channel(ch);
    }
    count_break(memory_channel);
    return true;
}

// The break goes on: follow a retune by the user (SEARCH) or an edit of the
// channel (SCAN in computer memory).
void follow_tuning(int search)
{
    if (search) {
        if (vfo_freq == listen_freq && vfo_mode == listen_mode && vfo_ant == listen_ant) return;
        set_vfo_freq();
        listen_to_vfo();
    } else if (memory_select) {
        int ch = memory_channel;
        if (frequency_of(ch) == listen_freq && modulation_of(ch) == listen_mode && antenna_of(ch) == listen_ant) return;
        vfo_freq = frequency_of(ch);
        vfo_mode = modulation_of(ch);
        vfo_ant = antenna_of(ch);
        listen_to_channel(ch);
        set_vfo_freq();
    }
}

// Another second of signal.
void count_second(int ch)
{
    if (in_table(ch)) ++duration[ch];
    squelch_timeout.reset();
    post_main(UM_SHOW_CHANNEL_STATS);
    if (resume_applies(ch) && prior_flag == 0) {
        if (resume_count != 0) --resume_count;
        post_main(UM_SHOW_RESUME_COUNT);
    }
    os_sleep(1);
}

// One pass of the listening loop. `result` collects LISTEN_INVALID or
// LISTEN_RESUME; returns true when the step ends at once with `result`.
bool listen_pass(int search, int& result)
{
    if (delay_handle != 0) { // the caller grants a new dwell when the signal ends
        os_timer_stop(delay_handle);
        delay_handle = 0;
    }
    if (last_logged_signal == 0) {
        if (!begin_break(search)) {
            result = LISTEN_INVALID;
            return true;
        }
    } else {
        follow_tuning(search);
    }
    int ch = memory_channel;
    if (in_table(ch)) strength[ch] = signal_strength;
    if (squelch_timeout.query() != 0) count_second(ch);
    os_yield();
    if (!(flags_of(ch) & CF_VALID)) {
        signal_reset(1);
        result = LISTEN_INVALID;
    }
    if (scan_mode_ndx == MODE_SCAN && priority_handle != 0 && priority_timeout.query() != 0) {
        if (priority_on) {
            signal_reset(0);
            result = LISTEN_PRIORITY;
            return true;
        }
        init_prior_timer();
    }
    if (resume_count == 0 && resume_applies(ch)) {
        signal_reset(1);
        result = LISTEN_RESUME;
        post_main(UM_SHOW_RESUME_COUNT);
    }
    if (die_flag[search ? MODE_SEARCH : MODE_SCAN]) {
        result = LISTEN_STOP;
        return true;
    }
    return false;
}

} // namespace

int scan_signal_proc(int search)
{
    if (prior_flag == 0 && last_logged_signal == 0) resume_count = resume_interval;
    timed_signal_check();
    int result = LISTEN_QUIET;
    while (signal_strength != 0 && result == LISTEN_QUIET) {
        if (listen_pass(search, result)) return result;
        if (signal_strength != 0) {
            listen_pace(squelch_timeout);
            timed_signal_check();
        }
    }
    return result;
}

int search_log_channel(uint32_t freq, uint8_t mode)
{
    int empty = -1;
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
        uint32_t f = frequency[ch];
        if (f == freq) return (c_flags[ch] & CF_VALID) ? ch : SEARCH_LOCKED;
        if (f == 0 && empty < 0) empty = ch;
    }
    if (empty < 0) {
        window_port().beep(1380, 500);
        display_message("LOG OVERFLOW!");
        return CHANNEL_COUNT;
    }
    frequency[empty] = freq;
    modulation[empty] = mode;
    c_flags[empty] = uint8_t((c_flags[empty] | CF_VALID) & ~(CF_DELAY | CF_ANTEN));
    count[empty] = 0;
    time_stamp[empty] = 0;
    duration[empty] = 0;
    data_changed = 1;
    return empty;
}

bool dwell_goes_on()
{
    if (last_logged_signal != 0) {
        int ch = memory_channel;
        init_delay_timer(scan_speed * 10 + ((flags_of(ch) & CF_DELAY) ? int(scan_delay) : 0));
        return true;
    }
    return delay_timeout.query() == 0;
}

void listen_pace(EventSem& wake)
{
    auto left = std::chrono::ceil<std::chrono::milliseconds>(last_check + std::chrono::milliseconds(LISTEN_PACE_MS) -
                                                             Clock::now());
    if (left.count() > 0) wake.wait(int32_t(left.count()));
}

void idle_steps::idle()
{
    if (++count_ > CHANNEL_COUNT) os_sleep(LISTEN_PACE_MS);
}
