// SPDX-License-Identifier: GPL-3.0-or-later
// Database Sort: the computer-memory channels with a frequency first, in
// ascending order of frequency, the empty channels after them.
#pragma once

// Exchanges two channels whole: frequency, statistics, modulation, flags,
// tone indexes and the description (the block stays where it is).
void swapch(int a, int b);
// Sorts channels 0 to 9999. Equal frequencies land where the compaction and
// the exchange ordering below put them; saved channel numbers depend on it.
// Window thread, with the engine held.
void dbsort();
