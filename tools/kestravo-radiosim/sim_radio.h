// SPDX-License-Identifier: GPL-3.0-or-later
// A simulated receiver as the serial line sees it: bytes in, bytes out.
// Each protocol's radio implements it; main.cpp runs whichever the options
// name on the pseudo-terminal.
#pragma once

#include "options.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <utility>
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
    using clock = std::chrono::steady_clock;

    virtual ~sim_radio() = default;
    // The moment the next bytes reach the radio (or the knob turns).
    void set_time(clock::time_point now) { now_ = now; }
    // Records the tuning in force after a command or a turn of the knob, so
    // that a lagging squelch can follow it.
    // Bytes from the line; returns the bytes the radio puts on the line in answer.
    virtual byte_string receive(const uint8_t* data, size_t count) = 0;
    // Turns the knob; returns what the radio reports of it on the line, if anything.
    virtual byte_string tune(uint64_t hz) = 0;
    // Lines of what happened since the last call (memory written...).
    virtual std::vector<std::string> take_events() = 0;
    void note_tuning();
    // How often the tuning changed since the previous call.
    long take_tuning_count() { return std::exchange(tuning_count_, 0); }
    // The level of the signal plan where the squelch listens now, 0 for
    // none: what the carrier-detect line and the meter show.
    int heard_level() { return plan_level(plan_, heard_frequency()); }

protected:
    explicit sim_radio(const sim_options& options) : lag_(options.squelch_lag_ms), plan_(options.plan) {}
    // The frequency tuned now (10 Hz steps), 0 for none.
    virtual uint32_t tuned_frequency() = 0;
    // The frequency whose signal the squelch and the meter show now: the one
    // tuned the squelch lag ago, as a real receiver's squelch trails its
    // tuning.
    uint32_t heard_frequency();

private:
    std::chrono::milliseconds lag_;
    std::vector<signal_entry> plan_;
    clock::time_point now_ = clock::now();
    std::deque<std::pair<clock::time_point, uint32_t>> tunings_; // oldest first
    long tuning_count_ = 0;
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
