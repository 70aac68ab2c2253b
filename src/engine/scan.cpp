// SPDX-License-Identifier: GPL-3.0-or-later
// SCAN mode: steps through the valid channels of the computer's tables or the
// radio's memory, with or without scan banks, listens on each for the dwell
// time and visits the priority channel at its interval.
#include "engine/scan.h"

#include "core/messages.h"
#include "core/window_port.h"
#include "engine/modes.h"
#include "os/thread.h"
#include "os/timer.h"
#include "radio/radio.h"

namespace {

int step_of(int dir)
{
    return dir ? 1 : -1;
}

bool channel_valid(int ch)
{
    return flags_of(ch) & CF_VALID;
}

int scan_channel_valid_in_range()
{
    const int low = minmemory, top = scan_top();
    int ch = memory_channel;
    int moved = 0;
    if (ch > top || ch < low) {
        ch = low;
        moved = 1;
    }
    int wraps = 0;
    while (!channel_valid(ch)) {
        moved = 1;
        ch += step_of(direction);
        if (ch > top) {
            ch = low;
            ++wraps;
        } else if (ch < low) {
            ch = top;
            ++wraps;
        }
        if (wraps > 2) {
            memory_channel = ch;
            return -1;
        }
    }
    memory_channel = ch;
    return moved;
}

// Moves to the next enabled scan bank and to its first channel; false after
// three passes over the banks without one.
bool next_scan_bank(int& passes)
{
    do {
        bankndx = bankndx + 1;
        if (bankndx >= BANK_COUNT) {
            bankndx = 0;
            if (++passes > 2) return false;
        }
        if (scanlog[bankndx].enabled) post_main(UM_SHOW_BANK);
        memory_channel = scanlog[bankndx].first;
    } while (!scanlog[bankndx].enabled);
    return true;
}

// Looks for a valid channel from memory_channel to the end of the current
// bank's range (the bank sets the direction), clipped to the memory's range.
bool find_in_bank()
{
    const scan_bank& bank = scanlog[bankndx];
    int first = bank.first, last = bank.last;
    direction = first < last ? 1 : 0;
    int low = first < last ? first : last;
    int high = first < last ? last : first;
    if (low < minmemory) low = minmemory;
    if (high > scan_top()) high = scan_top();
    for (;;) {
        int ch = memory_channel;
        bool found = channel_valid(ch);
        if (!found) memory_channel = ch = ch + step_of(direction);
        // A valid channel outside the range ends the bank too.
        if (ch < low || ch > high) return false;
        if (found) return true;
    }
}

int scan_channel_valid_in_banks()
{
    int moved = 0, passes = 0;
    if (!scanlog[bankndx].enabled) {
        moved = 1;
        if (!next_scan_bank(passes)) return -1;
    }
    while (!find_in_bank()) {
        moved = 1;
        if (!next_scan_bank(passes)) return -1;
    }
    return moved;
}

// The next channel in the scan's direction. Without banks the range is a
// ring: below its lowest channel comes scan_top and above scan_top the
// lowest, so that a step is never taken back by scan_channel_valid's reset
// to the lowest channel. With banks, leaving the bank's range ends the bank.
void step_channel()
{
    int ch = memory_channel + step_of(direction);
    if (!bankmode) {
        if (ch < minmemory)
            ch = scan_top();
        else if (ch > scan_top())
            ch = minmemory;
    }
    memory_channel = ch;
}

struct scan_run {
    // What a priority visit interrupted.
    uint8_t saved_signal = 0;
    uint32_t saved_freq = 0;
    int32_t saved_channel = 0;
    idle_steps untuned; // valid channels without a frequency in a row
};

// Chooses the channel of this step: false when no valid channel is left.
bool choose_channel()
{
    if (prior_flag == 0) {
        init_prior_timer();
        return scan_channel_valid() != -1;
    }
    post_main(UM_PRIORITY_MARK); // the priority channel is not validated
    priority_handle = 0;
    return true;
}

// Tunes the current channel; false when there is nothing to listen to.
bool tune_channel()
{
    if (!memory_select) {
        select_mem_chan();
        return true;
    }
    int ch = memory_channel;
    if (frequency_of(ch) == 0) return false;
    vfo_freq = frequency_of(ch);
    vfo_mode = modulation_of(ch);
    vfo_ant = antenna_of(ch);
    post_main(UM_SHOW_MEMORY);
    post_main(UM_SHOW_VFO);
    set_vfo_freq();
    return true;
}

// Listens for the dwell time and for as long as signals last; false when the
// thread was asked to stop.
bool listen_channel()
{
    init_delay_timer(scan_speed * 10);
    for (;;) {
        int result = scan_signal_proc(0);
        if (result == LISTEN_STOP) return false;
        bool leave = result == LISTEN_PRIORITY || result == LISTEN_INVALID || result == LISTEN_RESUME;
        if (!leave) leave = !dwell_goes_on();
        if (scan_speed == 0 && !(flags_of(memory_channel) & CF_DELAY)) leave = true;
        if (leave) return true;
        listen_pace(delay_timeout);
    }
}

// When the priority channel is due, the next step visits it; returns false
// (do not advance) in that case.
bool check_priority(scan_run& run)
{
    if (priority_handle == 0 || prior_flag != 0 || priority_timeout.query() == 0) return true;
    if (!priority_on) {
        init_prior_timer();
        return true;
    }
    run.saved_signal = last_logged_signal;
    last_logged_signal = 0;
    run.saved_freq = vfo_freq;
    run.saved_channel = memory_channel;
    memory_channel = priority;
    prior_flag = 1;
    priority_handle = 0;
    return false;
}

// Back from the priority channel to the interrupted one, with its break
// level, so a break still going on there is not counted again.
void end_priority_visit(const scan_run& run)
{
    post_main(UM_SIGNAL_RESET);
    os_sleep(100);
    last_logged_signal = run.saved_signal;
    signal_strength = run.saved_signal;
    vfo_freq = run.saved_freq;
    memory_channel = run.saved_channel;
    prior_flag = 0;
    priority_handle = 0;
    post_main(UM_PRIORITY_CLEAR);
    show_signal();
}

// One scan step; false when the thread ends.
bool scan_step(scan_run& run)
{
    scan_suspend.wait();
    if (die_flag[MODE_SCAN]) return false; // stopped while paused
    if (!choose_channel()) {
        post_main(UM_NO_VALID_CHANNELS);
        os_sleep(10);
        return false;
    }
    if (tune_channel()) {
        run.untuned.tuned();
        if (!listen_channel()) return false;
    } else {
        run.untuned.idle();
    }
    if (check_priority(run)) {
        if (prior_flag)
            end_priority_visit(run);
        else
            step_channel();
    }
    os_yield();
    return true;
}

} // namespace

int scan_top()
{
    return maxmemory < CHANNEL_COUNT - 1 ? int(maxmemory) : CHANNEL_COUNT - 1;
}

int scan_channel_valid()
{
    return bankmode ? scan_channel_valid_in_banks() : scan_channel_valid_in_range();
}

void init_prior_timer()
{
    if (priority_handle != 0) return;
    int ms = priority_interval;
    // Starting the timer resets priority_timeout.
    priority_handle = os_timer_start(uint32_t(ms > 0 ? ms : 0), priority_timeout, false);
}

void init_delay_timer(int ms)
{
    if (delay_handle != 0) os_timer_stop(delay_handle);
    if (ms <= 0) {
        delay_handle = 0;
        delay_timeout.reset();
        delay_timeout.post();
        return;
    }
    delay_handle = os_timer_start(uint32_t(ms), delay_timeout, false);
}

void scan_mode()
{
    resume_count = resume_interval;
    prior_flag = 0;
    bankndx = 0;
    memory_channel = bankmode ? int(scanlog[0].first) : 0;
    signal_reset(1);
    os_timer_stop(priority_handle); // a timer of an earlier run must not post early
    priority_handle = 0;
    post_main(UM_PRIORITY_CLEAR);
    post_main(UM_SHOW_RESUME_COUNT);
    if (memory_select) select_vfo();
    if (die_flag[MODE_SCAN]) return;
    scan_run run;
    do {
        if (!scan_step(run)) return;
    } while (!die_flag[MODE_SCAN]);
}
