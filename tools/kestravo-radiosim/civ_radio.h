// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated CI-V receiver: an ICOM receiver or an OptoScan, as it
// answers frames on its bus. No I/O here: bytes in, bytes out.
#pragma once

#include "options.h"
#include "sim_radio.h"

#include <cstdint>
#include <string>
#include <vector>

class civ_radio : public sim_radio {
public:
    civ_radio(const sim_options& options, std::vector<radio_setting> memory);

    // Bytes from the line; returns the bytes the radio (and the bus echo)
    // put on the line in answer.
    byte_string receive(const uint8_t* data, size_t count) override;
    // Turns the knob: the radio reports the new frequency on the bus.
    byte_string tune(uint64_t hz) override;
    // Lines of what happened since the last call (remote on, memory written...).
    std::vector<std::string> take_events() override;

private:
    byte_string frame_done(const byte_string& frame);
    byte_string answer(const byte_string& command);
    byte_string answer_memory(uint8_t cmd, const byte_string& data);
    byte_string answer_signal(const byte_string& data);
    byte_string answer_vfo(const byte_string& data);
    byte_string reply(uint8_t to, const byte_string& body) const;
    radio_setting& operating();
    uint32_t tuned_frequency() override;
    bool select_channel(const byte_string& data);
    void event(const std::string& text) { events_.push_back(text); }

    sim_options options_;
    std::vector<radio_setting> memory_;
    radio_setting vfo_[2];
    int vfo_select_ = 0;
    bool memory_mode_ = false;
    int channel_ = 0;
    radio_setting memory_work_; // what memory mode tunes; the channel keeps its own
    bool remote_ = false;       // OptoScan: commands are taken only in remote mode
    uint8_t controller_ = 0x00; // address of the frame being answered
    byte_string pending_;       // bytes of an unfinished frame
    fault_plan faults_;
    std::vector<std::string> events_;
};

// Hertz as five BCD bytes, least significant pair first.
byte_string hz_to_bcd(uint64_t hz);
// Four or five BCD bytes to hertz; false when not BCD.
bool bcd_to_hz(const uint8_t* data, size_t count, uint64_t& hz);
std::string hex_text(const byte_string& bytes);
