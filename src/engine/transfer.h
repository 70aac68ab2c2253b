// SPDX-License-Identifier: GPL-3.0-or-later
// LOAD ALL and SET ALL: the mode threads that copy the radio's memory into
// the channel tables and back.
#pragma once

#include <cstdint>

// The pause after each channel of LOAD ALL at the fixed pace, ms.
constexpr uint32_t LOAD_CHANNEL_PAUSE_MS = 32;
