// SPDX-License-Identifier: GPL-3.0-or-later
// kestravo-radio run as a program against the simulated radio
// (kestravo-radiosim), and hamlib's rigctl against the simulator.
//
//     TEST_F(EndToEnd, Example)
//     {
//         start({"--protocol", "kenwood"});
//         EXPECT_EQ(radio("--protocol kenwood --port " + sim.path() + " get-freq"), "0145.50000 FMn\n");
//     }
#pragma once

#include "support/radiosim.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override;
    // Starts the simulator with these options.
    void start(const std::vector<std::string>& options);
    // One run of kestravo-radio with the simulator as COM1: its output, or
    // its output and exit status when that is not 0.
    std::string radio(const std::string& args);
    // A profile whose radio slot `slot` (0..7) is on port 1 with channels up
    // to `last_channel` and this signal detection; its path.
    std::string profile(int slot, int last_channel, int detection);

    std::string tool;
    RadioSim sim;
    TempDir dir;
};

// A setting made with rigctl and what rigctl then reads back.
struct RigctlCase {
    const char* set;    // rigctl command, such as "F 432100000"
    const char* get;    // the command that reads it back, such as "f"
    const char* expect; // the start of what the read prints
};

// True when rigctl (Debian package libhamlib-utils) can be run.
bool rigctl_installed();
// Runs each case with a fresh rigctl of hamlib model `model` on the
// terminal `path`, so every read asks the radio and not a cache.
void check_with_rigctl(int model, const std::string& path, const std::vector<RigctlCase>& cases);
