// SPDX-License-Identifier: GPL-3.0-or-later
// Frequency text, modulation names and the description store.
#pragma once

#include "core/state.h"

#include <cstdint>
#include <string>

// MHz text to 10 Hz steps: the last five integer digits and the first five
// decimals count; blanks read as 0; a value past 32 bits saturates.
uint32_t str_to_freq(const char* text);
// MHz text as a person types it, strictly: one to four digits, then a point
// and up to five more if any. False, with `freq` untouched, for other text.
bool parse_mhz(const std::string& text, uint32_t& freq);
// Writes exactly 10 characters "FFFF.FFFFF" and no terminator.
void freq_to_str(char* out, uint32_t freq);
// The same as a string.
std::string freq_text(uint32_t freq);
// Modulation index of a name (any case); 9 for null or an unknown name.
int mode_from_str(const char* text);

// The description heap; created by init_pgm (or by a test).
bool svc_heap_create();
// Sets the description in `slot` from `text` (null removes it). Leading
// blanks are skipped, at most 79 characters kept. Returns 1 when no block
// could be had (the slot keeps its previous text), else 0.
int svcenter(svc_slot& slot, const char* text);
// Gives the block back and empties the slot.
void svc_free(svc_slot& slot);
// Exchanges the descriptions of two slots; the blocks stay where they are.
// Taken under the store's lock, so a concurrent svcenter never leaves one
// block in two slots.
void svc_swap(svc_slot& a, svc_slot& b);
// A copy of the description, "" when none.
std::string svc_text(const svc_slot& slot);
