// SPDX-License-Identifier: GPL-3.0-or-later
// The settings of squelch-break recording, as the settings notebook and the
// profile keep them. Written by the window thread (or a tool before it
// starts the engine); read when recording starts.
#pragma once

#include "core/state.h"
#include "os/shared.h"

#include <cstdint>

constexpr int AUDIO_SOURCE_LEN = 128;
constexpr int32_t AUDIO_FORMAT_FLAC = 0;
constexpr int32_t AUDIO_FORMAT_OPUS = 1;
constexpr int32_t AUDIO_PREROLL_DEFAULT_MS = 500;
constexpr int32_t AUDIO_HANG_DEFAULT_MS = 1000;
constexpr int32_t AUDIO_MINIMUM_DEFAULT_MS = 500;
constexpr int32_t AUDIO_BUDGET_DEFAULT_MB = 2048;
constexpr int32_t AUDIO_BUDGET_DEFAULT_DAYS = 30;

extern Shared<int32_t> record_audio;        // 1: a file per squelch break (RECORD)
extern char audio_source[AUDIO_SOURCE_LEN]; // sound server source; empty: its default (AUDSRC)
extern Shared<int32_t> audio_format;        // AUDIO_FORMAT_* (AUDFMT)
extern Shared<int32_t> audio_preroll_ms;    // kept before the break opened (AUDPRE)
extern Shared<int32_t> audio_hang_ms;       // recorded after the break ended (AUDHANG)
extern Shared<int32_t> audio_minimum_ms;    // shorter breaks keep no file (AUDMIN)
extern char audio_folder[FILE_NAME_LEN];    // empty: $XDG_STATE_HOME/kestravo/audio (AUDDIR)
extern Shared<int32_t> audio_budget_mb;     // 0: no limit (AUDMB)
extern Shared<int32_t> audio_budget_days;   // 0: no limit (AUDDAYS)

// The defaults: off, the default source, FLAC, the default times, the
// default folder and budget.
void init_recording_values();
// Brings values read from a profile into their ranges.
void correct_recording_ranges();
