// SPDX-License-Identifier: GPL-3.0-or-later
// The activity log: one line per heard signal, appended when it ends.
#pragma once

#include "os/shared.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The signal in progress; frequency 0 means no record is open. Filled by the
// signal check when a squelch break begins, written out by logout.
struct log_record {
    Shared<int32_t> channel;    // memory_channel when the signal began
    Shared<uint32_t> frequency; // 10 Hz steps; 0 = no record open
    Shared<uint8_t> modulation; // vfo_mode
    Shared<uint32_t> start;     // calendar seconds
    Shared<int32_t> mode;       // scan_mode_ndx
    Shared<uint32_t> elapsed;   // seconds, filled by logout
    Shared<uint8_t> strength;   // signal_strength when the signal began
};
extern log_record log_data;

// A squelch break as the audio recorder knows it: where, when, what.
struct break_facts {
    int32_t channel = 0;
    uint32_t frequency = 0; // 10 Hz steps
    std::string modulation; // "FM", "AM", ...
    std::string mode;       // running mode: "SCAN", "SEARCH", ...
    long start = 0;         // calendar seconds
    std::string service;    // the channel's description; empty for none
};

// Follows the breaks the activity log records, beside it: told when one
// opens and when it ends, on the thread that checks signals.
class BreakListener {
public:
    virtual ~BreakListener() = default;
    virtual void break_opened(const break_facts& facts) = 0;
    // The facts as they are at the end (SEARCH gives the break its channel
    // after it opened). Returns the path of the file that keeps the break's
    // sound, or empty for none.
    virtual std::string break_closed(const break_facts& facts) = 0;
};
// Not owned; nullptr for none. Waits for a call in progress to return, so
// the listener may be destroyed once this returns.
void set_break_listener(BreakListener* listener);
// Called by the signal check once it has filled log_data for a new break.
void log_record_opened();

// Running-mode names of the log line, indexed by scan_mode_ndx.
constexpr int SCANMODE_COUNT = 10;
extern const char scanmode_text[][10]; // SCANMODE_COUNT entries

struct activity_row;
// Told of every logged signal once, as its activity-store row is made (the
// logger's web page). Called on the signal check's thread: must not block.
class HitListener {
public:
    virtual ~HitListener() = default;
    virtual void hit(const activity_row& row) = 0;
};
// Set before the mode thread starts and cleared after it ends.
void set_hit_listener(HitListener* listener);

// Writes the open record to the log file (when logging is on) and closes it.
// A line the log file cannot take (its folder gone) waits in memory, with
// the lines after it, until the file can be written; the message line says
// so once per outage.
void logout();
// Writes the lines that wait, if any: how many still wait.
size_t retry_log_lines();
// The line logout writes for the open record when the signal ends at
// calendar time `now`; sets log_data.elapsed.
std::string log_line(long now);
