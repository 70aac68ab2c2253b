// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON texts of the web page's endpoints and WebSocket messages.
#pragma once

#include "files/activity_report.h"
#include "files/activity_store.h"

#include <cstdint>
#include <string>
#include <vector>

// What the page's status panel shows.
struct web_status {
    std::string radio;      // the slot's name
    std::string mode;       // "SCAN", "SEARCH", ...
    uint32_t frequency = 0; // 10 Hz steps
    std::string modulation;
    int channel = -1;
    std::string service;
    int signal = 0; // 0..12
    int hits_last_minute = 0;
};

std::string json_string(const std::string& text);
// "146.52000": the frequency as MHz text without leading zeros.
std::string mhz_text(uint32_t frequency);

std::string status_json(const web_status& s);
std::string hit_json(const activity_row& r);
std::string hits_json(const std::vector<activity_row>& rows);
std::string busiest_json(const std::vector<channel_activity>& channels);
std::string hours_json(const std::array<long, 24>& totals, const std::vector<day_hours>& days);
