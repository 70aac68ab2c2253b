// SPDX-License-Identifier: GPL-3.0-or-later
// The settings of one radio slot as one record: what a protocol's defaults,
// the settings notebook's working copy and the per-radio tables hold.
#pragma once

#include "core/state.h"

#include <cstdint>

// Signal detection choices in radio_signal and radio_slot::signal.
constexpr int SIGNAL_HARDWARE = 0; // the carrier-detect line only
constexpr int SIGNAL_SOFTWARE = 1; // the level the radio reports only
constexpr int SIGNAL_BOTH = 2;     // the radio is asked while the line is high
constexpr int SIGNAL_CHOICES = 3;
// The tools' words for them, in that order.
extern const char* const signal_names[SIGNAL_CHOICES];

struct radio_slot {
    char name[RADIO_NAME_LEN]; // zero-terminated, at most 29 characters
    uint16_t baud;             // index into baud_rates
    uint16_t com;              // 0 LOCAL, 1..4 COM1..COM4
    uint16_t txadr;            // CI-V bus address 1..254
    int32_t flow;              // 1: hardware handshake
    int32_t max_channel;       // highest memory channel
    int32_t origin;            // lowest memory channel, 0 or 1
    uint16_t protocol;         // PROT_*
    uint16_t data_bits;        // 7 or 8
    uint16_t stop_bits;        // 0 one, 2 two
    int32_t signal;            // SIGNAL_*
    uint16_t send_delay;       // ms between characters sent
    uint32_t max_freq;         // 10 Hz steps
    uint32_t min_freq;         // 10 Hz steps
    uint16_t pace;             // PACE_FAST or PACE_DESIGN
    uint16_t settle;           // ms at the fast pace, 0..SETTLE_MAX_MS
};

// Slot `s` of the per-radio tables.
radio_slot slot_settings(int s);
// Writes `r` into slot `s` of the per-radio tables; a pace that is not
// PACE_DESIGN is PACE_FAST and the settle time is at most SETTLE_MAX_MS.
void set_slot_settings(int s, const radio_slot& r);
