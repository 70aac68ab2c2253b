// SPDX-License-Identifier: GPL-3.0-or-later
// The scan engine: SCAN mode, the listening step it shares with SEARCH, and
// the dwell and priority timers. Everything here runs in the mode thread.
#pragma once

#include "core/state.h"
#include "os/sem.h"
#include "os/shared.h"

#include <cstdint>

// Results of scan_signal_proc.
constexpr int LISTEN_QUIET = 0;    // no signal at the first check, or it has ended
constexpr int LISTEN_PRIORITY = 1; // SCAN: the priority channel is due during a signal
constexpr int LISTEN_INVALID = 2;  // the channel has (or kept) no CF_VALID
constexpr int LISTEN_RESUME = 3;   // the resume time ran out during the signal
constexpr int LISTEN_STOP = 4;     // the mode thread was asked to stop

// The tuning the listening step last set or found; kept from one step to the
// next and shared by SCAN and SEARCH.
extern Shared<uint32_t> listen_freq;
extern Shared<uint8_t> listen_mode;
extern Shared<int32_t> listen_ant;

// Table bounds: a channel number outside 0..CHANNEL_COUNT-1 names no table
// entry. It reads as an empty channel without CF_VALID and is never written.
inline bool in_table(int ch)
{
    return ch >= 0 && ch < CHANNEL_COUNT;
}
inline uint8_t flags_of(int ch)
{
    return in_table(ch) ? c_flags[ch].load() : 0;
}
inline uint32_t frequency_of(int ch)
{
    return in_table(ch) ? frequency[ch].load() : 0;
}
inline uint8_t modulation_of(int ch)
{
    return in_table(ch) ? modulation[ch].load() : 0;
}
inline int32_t antenna_of(int ch)
{
    return (flags_of(ch) & CF_ANTEN) ? 1 : 0;
}

// The highest channel SCAN visits: maxmemory, at most CHANNEL_COUNT - 1.
int scan_top();

// One listening step on the tuned channel (search 0) or frequency (search 1).
int scan_signal_proc(int search);
// Makes memory_channel a valid channel to scan: 0 when it already was, 1 when
// it moved (or changed bank), -1 when there is none.
int scan_channel_valid();
// Starts the one-shot priority timer unless priority_handle is set.
void init_prior_timer();
// (Re)starts the one-shot dwell timer; a dwell of 0 ms or less has run out
// at once.
void init_delay_timer(int ms);

// SEARCH's record of a heard frequency: the channel that holds `freq`, else
// the first empty channel, filled with `freq` and `mode`. SEARCH_LOCKED when
// the channel holding it has no CF_VALID; CHANNEL_COUNT ("LOG OVERFLOW!") when
// the table is full.
constexpr int SEARCH_LOCKED = -1;
int search_log_channel(uint32_t freq, uint8_t mode);

// After a quiet listening step: a break that has just ended earns a new dwell
// (plus scan_delay on a CF_DELAY channel); otherwise true while the dwell
// timer has not posted.
bool dwell_goes_on();

// Least time between two signal checks on one channel or frequency. A check
// that involves no radio exchange returns at once; listening then waits out
// the rest of this period, woken early by `wake`, instead of spinning.
constexpr int LISTEN_PACE_MS = 2;
void listen_pace(EventSem& wake);

// Steps in a row that tuned nothing (channels without a frequency, locked-out
// frequencies). More of them than there are channels means that nothing can
// be tuned at all: the mode then waits between steps instead of spinning.
class idle_steps {
public:
    void tuned() { count_ = 0; }
    void idle();

private:
    int count_ = 0;
};
