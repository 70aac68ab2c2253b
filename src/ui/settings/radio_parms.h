// SPDX-License-Identifier: GPL-3.0-or-later
// The working copy of the eight radio slots that the settings notebook
// edits: filled from the per-radio tables when it opens, written back only
// by OK.
#pragma once

#include "core/radio_slot.h"
#include "core/state.h"

#include <array>
#include <cstdint>

using parm_set = std::array<radio_slot, RADIO_SLOTS>;

// Signal detection choices, in the order of SIGNAL_*.
extern const char signal_text[SIGNAL_CHOICES][50];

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
// The default values of every slot: the six radios' own defaults and two
// spares.
void set_defaults(parm_set& parms);
