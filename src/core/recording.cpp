// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/recording.h"

#include <algorithm>

// Holds the recording settings, sets their defaults and forces them into range.
// init_recording_values has to run before init_read, because a key missing from the profile leaves
// its variable unchanged. After the read, correct_ranges calls correct_recording_ranges.
Shared<int32_t> record_audio;
char audio_source[AUDIO_SOURCE_LEN];
Shared<int32_t> audio_format;
Shared<int32_t> audio_preroll_ms;
Shared<int32_t> audio_hang_ms;
Shared<int32_t> audio_minimum_ms;
char audio_folder[FILE_NAME_LEN];
Shared<int32_t> audio_budget_mb;
Shared<int32_t> audio_budget_days;

namespace {

constexpr int32_t TIME_MAX_MS = 10000;
constexpr int32_t PREROLL_MAX_MS = 5000; // the ring holds this much before a break
constexpr int32_t BUDGET_MAX_MB = 1 << 24;
constexpr int32_t DAYS_MAX = 36500;

// Negative values become 0 and larger ones `high`: a hang time of 12000 becomes 10000.
void clamp(Shared<int32_t>& value, int32_t high)
{
    value = std::clamp(int32_t(value), int32_t(0), high);
}

} // namespace

void init_recording_values()
{
    record_audio = 0;
    audio_source[0] = '\0';
    audio_format = AUDIO_FORMAT_FLAC;
    audio_preroll_ms = AUDIO_PREROLL_DEFAULT_MS;
    audio_hang_ms = AUDIO_HANG_DEFAULT_MS;
    audio_minimum_ms = AUDIO_MINIMUM_DEFAULT_MS;
    audio_folder[0] = '\0';
    audio_budget_mb = AUDIO_BUDGET_DEFAULT_MB;
    audio_budget_days = AUDIO_BUDGET_DEFAULT_DAYS;
}

// The two text settings are not touched; read_entry has already cut them to length.
void correct_recording_ranges()
{
    record_audio = record_audio ? 1 : 0;
    if (audio_format != AUDIO_FORMAT_OPUS) audio_format = AUDIO_FORMAT_FLAC;
    clamp(audio_preroll_ms, PREROLL_MAX_MS);
    clamp(audio_hang_ms, TIME_MAX_MS);
    clamp(audio_minimum_ms, TIME_MAX_MS);
    // 0 stays 0 and keeps its meaning of no limit; a negative budget also ends as 0.
    clamp(audio_budget_mb, BUDGET_MAX_MB);
    clamp(audio_budget_days, DAYS_MAX);
}
