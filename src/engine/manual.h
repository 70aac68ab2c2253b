// SPDX-License-Identifier: GPL-3.0-or-later
// MANUAL: the mode thread that follows the radio while the user tunes it.
#pragma once

#include <cstdint>

// Pauses of MANUAL mode in ms: after reading the VFO at start, after showing
// it, and between two polls. Set before the thread starts (tests shorten them).
struct manual_pauses {
    uint32_t settle = 500;
    uint32_t shown = 250;
    uint32_t poll = 250;
};
extern manual_pauses manual_timing;
