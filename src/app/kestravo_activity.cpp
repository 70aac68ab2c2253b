// SPDX-License-Identifier: GPL-3.0-or-later
// kestravo-activity: what the activity store holds, read back: the busiest
// channels, hits per hour of the day, the hits of one frequency, or every
// row as CSV. Reads an SQLite file or a PostgreSQL database and changes
// neither.
#include "app/tool_args.h"
#include "core/freqtext.h"
#include "core/window_port.h"
#include "files/activity_report.h"
#include "files/activity_store.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

using namespace tool_args;

namespace {

// Turns a command line into one query on the activity store and prints the rows as a table, a bar
// chart or CSV. parse() checks the whole command line and throws UsageError before the store is
// opened. run() then reads the matching rows into memory and hands them to the report that was
// named. The filter is applied by the store's read, so the report functions do no selecting by
// time, station or frequency themselves.
constexpr int EXIT_STORE = 1; // the store cannot be read

// Some facts here are repeated from the code and must change with it: the default of 20 is in
// run(), the report names are in parse(), and status 1 is EXIT_STORE.
const char* const usage_text = "Usage: kestravo-activity [OPTIONS] REPORT\n"
                               "\n"
                               "Reads the activity store that kestravo-logger and the program write.\n"
                               "\n"
                               "REPORT is one of:\n"
                               "  busiest [N]      the N channels with the most hits (default 20)\n"
                               "  hours            hits per hour of the day (local time)\n"
                               "  frequency MHZ    every hit of one frequency\n"
                               "  csv              every row as CSV, with a header line\n"
                               "\n"
                               "OPTIONS:\n"
                               "  --store STORE    an SQLite file or a PostgreSQL connection string\n"
                               "                   postgresql://USER@HOST/DATABASE\n"
                               "                   (default $XDG_STATE_HOME/kestravo/activity.sqlite)\n"
                               "  --since TIME     only hits that began at TIME or later\n"
                               "  --until TIME     only hits that began before TIME\n"
                               "  --station NAME   only hits of this station\n"
                               "\n"
                               "TIME is local time YYYY-MM-DD or YYYY-MM-DD HH:MM[:SS], or an age such as\n"
                               "30m, 12h or 7d (minutes, hours, days before now).\n"
                               "\n"
                               "Exit status: 0 done, 1 the store cannot be read, 2 wrong command line.\n";

// Filled by parse() and only read afterwards. args holds the words after the report name, and
// parse() has already checked their number and form, so run() converts them without checking
// again.
struct Options {
    std::string store;
    activity_filter filter;
    std::string report;
    std::vector<std::string> args;
};

// "2026-12-16", "2026-12-16 13:05[:30]" (local) or "12h", "30m", "7d".
int64_t parse_time(const std::string& text, int64_t now)
{
    char unit = text.empty() ? 0 : text.back();
    std::string number = text.substr(0, text.empty() ? 0 : text.size() - 1);
    // Six digits at most keep std::stoll from throwing and the product small: 999999 days is about
    // 8.6e10 seconds, well inside int64_t. "12h" gives now - 43200.
    if ((unit == 'm' || unit == 'h' || unit == 'd') && !number.empty() && number.size() <= 6 &&
        number.find_first_not_of("0123456789") == std::string::npos) {
        int64_t n = std::stoll(number);
        return now - n * (unit == 'm' ? 60 : unit == 'h' ? 3600 : 86400);
    }
    std::tm tm{};
    int y, mo, d, h = 0, mi = 0, s = 0;
    char tail = 0;
    // The number of fields read tells the forms apart: 3 is a date, 5 adds hours and minutes, 6
    // adds seconds. A count of 4 is an hour without minutes and is refused, as is 7, where a
    // character after the seconds landed in tail.
    int got = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail);
    bool valid = (got == 3 || got == 5 || got == 6) && mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h >= 0 && h <= 23 &&
                 mi >= 0 && mi <= 59 && s >= 0 && s <= 60 && text.size() <= 19;
    if (!valid) throw UsageError{"\"" + text + "\" is not a time (YYYY-MM-DD [HH:MM[:SS]], or 30m, 12h, 7d)"};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // A negative value makes mktime work out for itself whether daylight saving time applies on
    // that date.
    tm.tm_isdst = -1;
    return int64_t(std::mktime(&tm));
}

Options parse(int argc, char** argv)
{
    Options o;
    // Read once, so that ages given to --since and --until are counted from the same moment.
    const int64_t now = int64_t(std::time(nullptr));
    // Options may stand before or after the report: the first word that is not an option names it,
    // and later ones become its values.
    for (ArgReader args(argc, argv); args.next();) {
        const std::string arg = args.word();
        if (arg == "--store")
            o.store = args.value();
        else if (arg == "--since")
            o.filter.since = parse_time(args.value(), now);
        else if (arg == "--until")
            o.filter.until = parse_time(args.value(), now);
        else if (arg == "--station")
            o.filter.station = args.value();
        else if (arg.rfind("--", 0) == 0)
            throw UsageError{"unknown option " + arg};
        else if (o.report.empty())
            o.report = arg;
        else
            o.args.push_back(arg);
    }
    if (o.report.empty()) throw UsageError{"no report named"};
    // busiest takes no value or one, frequency exactly one, hours and csv none. An unknown name
    // also gets zero here, but is refused by name before the counts are compared.
    size_t most = o.report == "busiest" ? 1 : o.report == "frequency" ? 1 : 0;
    size_t least = o.report == "frequency" ? 1 : 0;
    if (o.report != "busiest" && o.report != "hours" && o.report != "frequency" && o.report != "csv")
        throw UsageError{"unknown report \"" + o.report + "\""};
    if (o.args.size() < least || o.args.size() > most) throw UsageError{"wrong number of values for " + o.report};
    if (o.report == "frequency") {
        o.filter.frequency = parse_frequency(o.args[0]);
    }
    if (o.report == "busiest" && !o.args.empty()) {
        const std::string& n = o.args[0];
        // The order matters: std::stoi runs only once the text is known to be one to six digits,
        // so it can neither throw nor overflow.
        if (n.empty() || n.size() > 6 || n.find_first_not_of("0123456789") != std::string::npos || std::stoi(n) == 0)
            throw UsageError{"\"" + n + "\" is not a number of channels"};
    }
    return o;
}

// ---- the reports ----

void busiest(const std::vector<activity_row>& rows, size_t limit)
{
    std::printf("%6s %8s  %-10s %-3s %4s  %-24s  %s\n", "hits", "seconds", "frequency", "mod", "ch", "last heard",
                "service");
    for (const channel_activity& c : busiest_channels(rows, limit))
        std::printf("%6ld %8lld  %s %-3s %04d  %s  %s\n", c.hits, static_cast<long long>(c.seconds),
                    freq_text(c.frequency).c_str(), c.modulation.c_str(), c.channel, date_text(long(c.last)).c_str(),
                    c.service.c_str());
}

void hours(const std::vector<activity_row>& rows)
{
    const std::array<long, 24> per_hour = hits_per_hour(rows);
    long most = *std::max_element(per_hour.begin(), per_hour.end());
    std::printf("hour    hits\n");
    for (int h = 0; h < 24; ++h) {
        // Scales the largest hour to 50 marks and rounds up, so an hour with a single hit still
        // shows. With most = 200, one hit gives (50 + 199) / 200 = 1 and 200 hits give 50. With no
        // hits at all, the test on most avoids dividing by zero.
        int bar = most ? int((per_hour[size_t(h)] * 50 + most - 1) / most) : 0;
        std::printf("%02d  %8ld %s\n", h, per_hour[size_t(h)], std::string(size_t(bar), '#').c_str());
    }
}

void frequency_hits(const std::vector<activity_row>& rows)
{
    for (const activity_row& r : rows)
        std::printf("%s  %-12s slot %d  ch=%04d  %s %-3s %-6s %5u Secs  s=%02d  %s\n", date_text(long(r.start)).c_str(),
                    r.station.c_str(), r.slot, r.channel, freq_text(r.frequency).c_str(), r.modulation.c_str(),
                    r.mode.c_str(), unsigned(r.duration), r.signal, r.service.c_str());
}

std::string csv_field(const std::string& s)
{
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    // Quotes inside a quoted field are doubled, so a"b is written as "a""b".
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string utc_text(int64_t t)
{
    std::time_t tt = std::time_t(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

void csv(const std::vector<activity_row>& rows)
{
    std::printf("station,slot,channel,frequency_mhz,modulation,mode,start_utc,duration_s,signal,service\n");
    for (const activity_row& r : rows) {
        std::string mhz = freq_text(r.frequency);
        // Stopping one short of the point keeps a digit before it: "0000.50000" becomes "0.50000",
        // not ".50000".
        mhz.erase(0, std::min(mhz.find_first_not_of('0'), mhz.find('.') - 1)); // "0146.52000" -> "146.52000"
        std::printf("%s,%d,%d,%s,%s,%s,%s,%u,%d,%s\n", csv_field(r.station).c_str(), r.slot, r.channel, mhz.c_str(),
                    csv_field(r.modulation).c_str(), csv_field(r.mode).c_str(), utc_text(r.start).c_str(),
                    unsigned(r.duration), r.signal, csv_field(r.service).c_str());
    }
}

int run(const Options& o)
{
    auto store = make_activity_store(o.store, true);
    std::string error;
    StoreFailure failure;
    std::vector<activity_row> rows;
    // read() is tried only if open() succeeded, and it finishes before any report prints, so a
    // store failure leaves standard output empty.
    if (!store->open(error, failure) || !store->read(o.filter, rows, error)) {
        std::fprintf(stderr, "kestravo-activity: %s\n", error.c_str());
        return EXIT_STORE;
    }
    if (o.report == "busiest") busiest(rows, o.args.empty() ? 20 : size_t(std::stoi(o.args[0])));
    if (o.report == "hours") hours(rows);
    if (o.report == "frequency") frequency_hits(rows);
    if (o.report == "csv") csv(rows);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Parsing happens inside the lambda, so a UsageError is thrown within run_tool() rather than
    // straight out of main.
    return run_tool("kestravo-activity", usage_text, argc, argv, [&] { return run(parse(argc, argv)); });
}
