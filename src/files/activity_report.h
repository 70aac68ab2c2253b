// SPDX-License-Identifier: GPL-3.0-or-later
// The reports over activity-store rows that kestravo-activity prints and
// the logger's web page draws: both count from the same functions, so the
// figures agree.
#pragma once

#include "files/activity_store.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One channel's hits, as the busiest report lists them.
struct channel_activity {
    uint32_t frequency = 0; // 10 Hz steps
    int channel = 0;
    std::string modulation;
    std::string service; // the last non-empty description seen
    long hits = 0;
    int64_t seconds = 0; // signal time in all
    int64_t last = 0;    // calendar seconds of the latest hit
};

// The channels (frequency and channel number) with the most hits, most first,
// at most `limit` of them; equal counts keep frequency order.
std::vector<channel_activity> busiest_channels(const std::vector<activity_row>& rows, size_t limit);

// Hits per hour of the day, local time.
std::array<long, 24> hits_per_hour(const std::vector<activity_row>& rows);

// Hits per hour of each of the `days` local days up to and including the
// day of `now`, oldest first; rows outside those days are not counted.
struct day_hours {
    std::string date; // "YYYY-MM-DD"
    std::array<long, 24> hits{};
};
std::vector<day_hours> hits_per_day_hour(const std::vector<activity_row>& rows, int days, int64_t now);

// Local midnight starting the day `days_back` days before the day of `now`.
int64_t local_day_start(int64_t now, int days_back);
