// SPDX-License-Identifier: GPL-3.0-or-later
// The search engine: SEARCH mode steps the VFO through the radio's range or
// through the search banks and records every frequency where it hears a
// signal. Everything here runs in the mode thread.
#pragma once

#include <cstdint>

// The frequency one step on from `freq`, upward when `up` is nonzero: past
// `top` it continues at `bottom`, below `bottom` at `top`.
uint32_t search_step_freq(uint32_t freq, uint32_t step, int up, uint32_t bottom, uint32_t top);
// True when a channel without CF_VALID holds `freq`: SEARCH never tunes to it,
// whatever other channels hold.
bool search_locked_out(uint32_t freq);
// Makes sure vfo_freq lies in an enabled search bank, moving on through the
// banks (and disabling those with step 0) when it does not. Sets
// `bank_changed` when the VFO was loaded from a bank; false when no enabled
// bank is left.
bool search_choose_bank(bool& bank_changed);
