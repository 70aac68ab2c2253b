// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_radio.h"

#include <cstdio>

// Draws the fault for each command and keeps a time-stamped history of tunings, from which a
// lagging squelch finds the frequency it still hears.
fault_plan::fault_plan(const sim_options& options)
    : drop_percent_(options.drop_percent), refusals_left_(options.ng_count), random_(options.seed)
{}

fault_plan::fault fault_plan::next()
{
    // Tested before the refusals, so a dropped command does not use one up. A count of -1 is never
    // decremented and refuses without end.
    if (drop_percent_ > 0 && int(random_() % 100) < drop_percent_) return fault::dropped;
    if (refusals_left_ == 0) return fault::none;
    if (refusals_left_ > 0) --refusals_left_;
    return fault::refused;
}

std::string mhz_text(uint64_t hz)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.5f MHz", double(hz) / 1e6);
    return text;
}

void sim_radio::note_tuning()
{
    const uint32_t tuned = tuned_frequency();
    if (tunings_.empty() || tunings_.back().second != tuned) {
        if (!tunings_.empty()) ++tuning_count_; // the first is where the radio started
        tunings_.emplace_back(now_, tuned);
    }
    // What lies wholly before the lag is never heard again.
    while (tunings_.size() > 1 && tunings_[1].first <= now_ - lag_) tunings_.pop_front();
}

uint32_t sim_radio::heard_frequency()
{
    if (lag_.count() == 0 || tunings_.empty()) return tuned_frequency();
    // If no tuning is older than the lag yet, the oldest one recorded stands in.
    uint32_t heard = tunings_.front().second;
    for (const auto& [at, frequency] : tunings_) {
        if (at > now_ - lag_) break;
        heard = frequency;
    }
    return heard;
}
