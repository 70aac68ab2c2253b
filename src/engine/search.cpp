// SPDX-License-Identifier: GPL-3.0-or-later
// SEARCH mode.
#include "engine/search.h"

#include "core/messages.h"
#include "core/state.h"
#include "core/window_port.h"
#include "engine/modes.h"
#include "engine/scan.h"
#include "os/thread.h"
#include "radio/radio.h"

namespace {

void load_vfo_from_bank(int b)
{
    vfo_freq = searchlog[b].start;
    vfo_mode = searchlog[b].mode;
    vfo_step = searchlog[b].step;
}

// A bank with step 0 would hold the search on one frequency: it is disabled,
// and the bank view's check box follows when it shows this bank.
void disable_if_no_step(int b)
{
    if (searchlog[b].step != 0) return;
    searchlog[b].enabled = 0; // the one bank field a mode thread writes
    window_port().post(Window::Main, UM_SEARCH_BANK_OFF, b);
}

// Moves to the next enabled bank and loads the VFO from it; false after
// three passes over the banks without one.
bool next_search_bank(int& passes, bool& bank_changed)
{
    do {
        bankndx = bankndx + 1;
        if (bankndx >= BANK_COUNT) {
            bankndx = 0;
            if (++passes > 2) return false;
        }
        if (searchlog[bankndx].enabled) post_main(UM_SHOW_BANK);
        load_vfo_from_bank(bankndx);
        bank_changed = true;
    } while (!searchlog[bankndx].enabled);
    return true;
}

// True when vfo_freq lies in bank b. The bank sets the direction: downward
// unless its start is below its end.
bool vfo_in_bank(int b)
{
    uint32_t start = searchlog[b].start, end = searchlog[b].end, f = vfo_freq;
    direction = start < end ? 1 : 0;
    return start < end ? start <= f && f <= end : end <= f && f <= start;
}

// Listens on the tuned frequency for the dwell time and for as long as
// signals last; false when the thread was asked to stop.
bool search_listen()
{
    init_delay_timer(scan_speed * 10);
    for (;;) {
        int result = scan_signal_proc(1);
        if (result == LISTEN_STOP) return false;
        if (result == LISTEN_INVALID || result == LISTEN_RESUME) return true;
        if (result != LISTEN_PRIORITY && !dwell_goes_on()) return true;
        os_yield();
        listen_pace(delay_timeout);
    }
}

struct search_run {
    bool bank_changed = false; // the VFO was loaded from a bank; displays not yet told
    idle_steps locked;         // lock-outs in a row
};

// One search step; false when the thread ends.
bool search_step(search_run& run)
{
    scan_suspend.wait();
    if (die_flag[MODE_SEARCH]) return false; // stopped while paused
    if (bankmode && !search_choose_bank(run.bank_changed)) {
        post_main(UM_NO_VALID_SEARCH_BANKS);
        os_sleep(100);
        return false;
    }
    if (run.bank_changed) {
        post_main(UM_SHOW_STEP);
        post_main(UM_SHOW_BANK);
        run.bank_changed = false;
    }
    if (search_locked_out(vfo_freq)) {
        run.locked.idle();
    } else {
        run.locked.tuned();
        post_main(UM_SHOW_VFO);
        set_vfo_freq();
        if (!search_listen()) return false;
    }
    vfo_freq = search_step_freq(vfo_freq, vfo_step, direction, min_freq, max_freq);
    os_yield();
    return true;
}

} // namespace

uint32_t search_step_freq(uint32_t freq, uint32_t step, int up, uint32_t bottom, uint32_t top)
{
    // In 64 bits, so that a step past the 32-bit range wraps to `bottom`.
    uint64_t f = freq;
    if (up) return f + step > top ? bottom : uint32_t(f + step);
    return f < uint64_t(bottom) + step ? top : uint32_t(f - step);
}

bool search_locked_out(uint32_t freq)
{
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch)
        if (frequency[ch] == freq && !(c_flags[ch] & CF_VALID)) return true;
    return false;
}

bool search_choose_bank(bool& bank_changed)
{
    int passes = 0;
    bool entered = false;
    for (;;) {
        disable_if_no_step(bankndx);
        if (!searchlog[bankndx].enabled || entered) {
            if (!next_search_bank(passes, bank_changed)) return false;
        }
        entered = true;
        if (vfo_in_bank(bankndx)) return true;
    }
}

void search_mode()
{
    resume_count = resume_interval;
    search_run run;
    post_main(UM_PRIORITY_CLEAR);
    post_main(UM_SHOW_RESUME_COUNT);
    if (bankmode) {
        bankndx = 0;
        load_vfo_from_bank(0);
        run.bank_changed = true;
    }
    select_vfo();
    if (die_flag[MODE_SEARCH]) return;
    do {
        if (!search_step(run)) return;
    } while (!die_flag[MODE_SEARCH]);
}
