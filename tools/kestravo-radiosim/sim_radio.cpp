// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_radio.h"

#include <cstdio>

fault_plan::fault_plan(const sim_options& options)
    : drop_percent_(options.drop_percent), refusals_left_(options.ng_count), random_(options.seed)
{}

fault_plan::fault fault_plan::next()
{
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
