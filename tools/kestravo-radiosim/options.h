// SPDX-License-Identifier: GPL-3.0-or-later
// Command line of the simulated radio.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A frequency range (10 Hz steps, inclusive) where a signal of `level`
// (1..12, the program's scale) is heard.
struct signal_entry {
    uint32_t low, high;
    int level;
};

enum class sim_protocol { icom, optoscan, kenwood, aor8000, aor2500, aor3000 };

struct sim_options {
    sim_protocol protocol = sim_protocol::icom;
    int address = -1;        // bus address; -1: 08 (ICOM) or 88 (OptoScan)
    int channels = 100;      // memory channels 0..channels-1
    std::string memory_file; // frequency file whose channel lines preload the memory
    std::vector<signal_entry> plan;
    std::string link;     // symbolic link to the pseudo-terminal
    bool echo = true;     // CI-V: repeat every frame received, as the bus does
    int drop_percent = 0; // share of commands left unanswered
    long ng_count = 0;    // answer "not understood" to this many commands; -1: to all
    bool silent = false;  // no echo, no answer
    unsigned seed = 1;    // for the dropped share
    bool verbose = false; // print every frame

    // Timing of the line.
    bool wire_pace = false;  // each byte takes its time on the wire at the terminal's speed
    int answer_delay_ms = 0; // the radio's own time before it answers a command
    int squelch_lag_ms = 0;  // the squelch and meter follow the tuning this late
};

// Fills `out` from argv. Returns false with a message in `error` (empty
// after --help, whose text is in `error` too with `help` set).
bool parse_options(int argc, char** argv, sim_options& out, std::string& error, bool& help);

// Level of the signal plan at a frequency (10 Hz steps), 0 for none.
int plan_level(const std::vector<signal_entry>& plan, uint32_t freq);
