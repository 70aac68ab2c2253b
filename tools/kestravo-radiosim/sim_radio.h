// SPDX-License-Identifier: GPL-3.0-or-later
// A simulated receiver as the serial line sees it: bytes in, bytes out.
// Each protocol's radio implements it; main.cpp runs whichever the options
// name on the pseudo-terminal.
#pragma once

#include "options.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

using byte_string = std::vector<uint8_t>;

// What the radio is tuned to, or what a memory channel holds.
struct radio_setting {
    uint64_t hz = 0;
    byte_string mode = {0x05}; // CI-V mode byte and optional filter byte, as set
    uint8_t attenuator = 0x00; // 00 off, else dB as BCD
    bool empty = true;         // a memory channel never written
};

class sim_radio {
public:
    virtual ~sim_radio() = default;
    // Bytes from the line; returns the bytes the radio puts on the line in answer.
    virtual byte_string receive(const uint8_t* data, size_t count) = 0;
    // Turns the knob; returns what the radio reports of it on the line, if anything.
    virtual byte_string tune(uint64_t hz) = 0;
    // Lines of what happened since the last call (memory written...).
    virtual std::vector<std::string> take_events() = 0;
};

// The faults the options ask for (--drop, --ng, --seed), drawn for each
// command the radio would answer. The same for every protocol.
class fault_plan {
public:
    enum class fault { none, dropped, refused };
    explicit fault_plan(const sim_options& options);
    // What becomes of the next answer: given, dropped, or "not understood".
    fault next();

private:
    int drop_percent_;
    long refusals_left_; // -1: every command
    std::mt19937 random_;
};

// "146.52000 MHz"
std::string mhz_text(uint64_t hz);

// The radio of options.protocol with its memory preloaded.
std::unique_ptr<sim_radio> make_radio(const sim_options& options, std::vector<radio_setting> memory);
