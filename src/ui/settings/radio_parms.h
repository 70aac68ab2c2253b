// SPDX-License-Identifier: GPL-3.0-or-later
// The working copy of the eight radio slots that the settings notebook
// edits: filled from the per-radio tables when it opens, written back only
// by OK.
#pragma once

#include "core/state.h"

#include <array>
#include <cstdint>

struct radio_parms {
    char name[RADIO_NAME_LEN]; // zero-terminated, at most 29 characters
    uint16_t baud;             // index into baud_rates
    uint16_t com;              // 0 LOCAL, 1..4 COM1..COM4
    uint16_t txadr;            // ICOM bus address 1..254
    int32_t flow;              // 1: hardware handshake
    int32_t max_channel;       // highest memory channel
    int32_t origin;            // lowest memory channel, 0 or 1
    uint16_t protocol;         // PROT_*
    uint16_t data_bits;        // 7 or 8
    uint16_t stop_bits;        // 0 one, 2 two
    int32_t signal;            // 0 hardware, 1 software, 2 both
    uint16_t send_delay;       // ms between characters sent
    uint32_t max_freq;         // 10 Hz steps
    uint32_t min_freq;         // 10 Hz steps
    uint16_t pace;             // PACE_FAST or PACE_DESIGN
    uint16_t settle;           // ms at the fast pace, 0..SETTLE_MAX_MS
    int32_t model;             // Hamlib model (the Hamlib protocol)
    char device[RADIO_DEVICE_LEN]; // its serial device, or HOST:PORT with model 2
};

using parm_set = std::array<radio_parms, RADIO_SLOTS>;

// Signal detection choices, in the order of radio_parms::signal.
constexpr int SIGNAL_TEXT_COUNT = 3;
extern const char signal_text[SIGNAL_TEXT_COUNT][50];

// Spectrum background colours of the settings, with the colour index each
// stores in spectrum_bkgnd.
constexpr int SPEC_COLOR_COUNT = 7;
extern const char spec_color[SPEC_COLOR_COUNT][20];
extern const int32_t spec_color_value[SPEC_COLOR_COUNT];
// The entry shown for a colour index; "Black" (1) for an index not in the list.
int spec_color_entry(int32_t colour);
// The colour a choice's text stands for, by its first letter ("Bl" black,
// other "B" brown); `unchanged` for a text of another letter.
int32_t spec_color_from_text(const char* text, int32_t unchanged);

// Copies the per-radio tables into `parms`.
void init_parms(parm_set& parms);
// Copies `parms` into the per-radio tables.
void save_parms(const parm_set& parms);
// The default values of every slot: six known radios and two spares, all
// at the fast pace with no settle time.
void set_defaults(parm_set& parms);
