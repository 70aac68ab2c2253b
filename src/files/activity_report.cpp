// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/activity_report.h"

#include <algorithm>
#include <ctime>
#include <map>

namespace {

// Turns stored activity rows into counts by channel, by hour of the day, and by day and hour. Each
// row's hour and date come from local_tm, so those figures follow the time zone of the process.
// local_day_start builds the midnights from which hits_per_day_hour makes its list of dates, and
// rows are then matched to days by date text. The functions share no state and leave the rows as
// they are.
std::tm local_tm(int64_t t)
{
    std::time_t tt = std::time_t(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    return tm;
}

} // namespace

std::vector<channel_activity> busiest_channels(const std::vector<activity_row>& rows, size_t limit)
{
    // The map sorts by frequency, then channel number, and the stable sort below keeps that order
    // for equal counts.
    std::map<std::pair<uint32_t, int>, channel_activity> channels;
    for (const activity_row& r : rows) {
        channel_activity& c = channels[{r.frequency, r.channel}];
        c.frequency = r.frequency;
        c.channel = r.channel;
        // The modulation comes from the last row in input order, while `last` is a maximum and
        // doesn't depend on row order.
        c.modulation = r.modulation;
        if (!r.service.empty()) c.service = r.service;
        ++c.hits;
        c.seconds += r.duration;
        c.last = std::max(c.last, r.start);
    }
    std::vector<channel_activity> list;
    list.reserve(channels.size());
    for (auto& entry : channels) list.push_back(std::move(entry.second));
    std::stable_sort(list.begin(), list.end(),
                     [](const channel_activity& a, const channel_activity& b) { return a.hits > b.hits; });
    if (list.size() > limit) list.resize(limit);
    return list;
}

std::array<long, 24> hits_per_hour(const std::vector<activity_row>& rows)
{
    std::array<long, 24> per_hour{};
    for (const activity_row& r : rows) ++per_hour[size_t(local_tm(r.start).tm_hour)];
    return per_hour;
}

int64_t local_day_start(int64_t now, int days_back)
{
    std::tm tm = local_tm(now);
    // The day may drop to zero or below, and mktime carries it into the month before: 1 March less
    // one day is day 0, the last of February.
    tm.tm_mday -= days_back;
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    tm.tm_isdst = -1; // mktime decides, across a change of summer time
    return int64_t(std::mktime(&tm));
}

std::vector<day_hours> hits_per_day_hour(const std::vector<activity_row>& rows, int days, int64_t now)
{
    // A negative count gives an empty result, and the loop below doesn't run.
    std::vector<day_hours> out(size_t(std::max(days, 0)));
    std::map<std::string, size_t> index;
    for (int d = 0; d < days; ++d) {
        // With days = 3, d = 0 is two days back and d = 2 is today.
        std::tm tm = local_tm(local_day_start(now, days - 1 - d));
        char date[16];
        std::strftime(date, sizeof date, "%Y-%m-%d", &tm);
        out[size_t(d)].date = date;
        index[date] = size_t(d);
    }
    for (const activity_row& r : rows) {
        std::tm tm = local_tm(r.start);
        char date[16];
        std::strftime(date, sizeof date, "%Y-%m-%d", &tm);
        // Comparing dates instead of dividing seconds keeps days of 23 or 25 hours right.
        auto it = index.find(date);
        if (it != index.end()) ++out[it->second].hits[size_t(tm.tm_hour)];
    }
    return out;
}
