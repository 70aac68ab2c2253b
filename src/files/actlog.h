// SPDX-License-Identifier: GPL-3.0-or-later
// The activity log: one line per heard signal, appended when it ends.
#pragma once

#include "os/shared.h"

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
// A log file that cannot be opened is passed over silently; the record then
// stays open.
void logout();
// The line logout writes for the open record when the signal ends at
// calendar time `now`; sets log_data.elapsed.
std::string log_line(long now);
