// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, radio selection, the mode-thread rules and shutdown.
#pragma once

#include <cstdint>
#include <string>

// What the command line asked for.
struct command_line {
    std::string frequency_file; // empty: none
    std::string profile;        // empty: the default profile path
    std::string error;          // non-empty: the line could not be read
};
command_line parse_command_line(int argc, char** argv);

// One-time initialisation before any window exists.
void init_pgm(const std::string& profile_path);
// init_pgm up to the radio selection: state, threads and the profile, no
// port opened yet. The service database is the profile's, else
// `default_dbase`; an empty name opens none.
void init_pgm_state(const std::string& profile_path, const char* default_dbase = "freqlist.dbf");
// Makes `slot` the radio in use (8 or more selects slot 0).
void init_radio(int slot);
// Reads the frequency file named at start; refreshes the views on success.
void read_start_file(const std::string& name);
// Writes the profile, asks a running mode thread to stop, stops the radio.
void shutdown_program();

// Starts the mode thread of `ndx` (MODE_*); none may be running.
void start_mode_thread(int16_t ndx);
// Asks the running mode thread to stop and waits until it has ended.
void stop_mode_thread();

// Semaphore polls per millisecond, measured over 32 ms.
int32_t measure_one_ms();
