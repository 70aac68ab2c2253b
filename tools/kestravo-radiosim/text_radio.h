// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated receivers with ASCII command sets: Kenwood, AOR AR8000,
// AR2500 and AR3000. Each takes commands ended by its terminator and answers
// as that receiver does; the faults of the options (--drop, --ng, --silent)
// are injected here alike for all of them.
#pragma once

#include "sim_radio.h"

#include <string>
#include <vector>

// The VFO or a memory channel, in the radio's own terms.
struct text_setting {
    uint64_t hz = 0;
    char mode = 0; // the radio's own mode code
    bool attenuator = false;
    std::string text; // the channel's text tag
    bool empty = true;
};

class text_radio : public sim_radio {
public:
    byte_string receive(const uint8_t* data, size_t count) override;
    // These radios do not report the knob by themselves.
    byte_string tune(uint64_t hz) override;
    std::vector<std::string> take_events() override;

protected:
    // `mode_of` gives the radio's mode code for a program mode (for the
    // preloaded memory).
    text_radio(const sim_options& options, const std::vector<radio_setting>& memory, char (*mode_of)(int));

    virtual bool is_terminator(uint8_t c) const = 0;
    // The answer to one command, without its terminator; "" for none.
    virtual std::string answer(const std::string& command) = 0;
    // The radio's "not understood".
    virtual std::string error_answer() const = 0;
    // The VFO, or the memory channel being listened to.
    virtual text_setting& operating() = 0;

    uint32_t tuned_frequency() override;
    // Memory channel n, or nullptr when the radio has none of that number.
    text_setting* channel(long n);
    void write_channel(long n, const text_setting& s);
    void clear_channel(long n);
    void event(const std::string& text) { events_.push_back(text); }

    sim_options options_;
    std::vector<text_setting> memory_;

private:
    std::string command_done(const std::string& command);

    std::string pending_; // bytes of an unfinished command
    fault_plan faults_;
    std::vector<std::string> events_;
};

std::unique_ptr<sim_radio> make_kenwood_radio(const sim_options& options, const std::vector<radio_setting>& memory);
std::unique_ptr<sim_radio> make_aor8000_radio(const sim_options& options, const std::vector<radio_setting>& memory);
std::unique_ptr<sim_radio> make_aor2500_radio(const sim_options& options, const std::vector<radio_setting>& memory);
std::unique_ptr<sim_radio> make_aor3000_radio(const sim_options& options, const std::vector<radio_setting>& memory);

// Helpers of the text radios.
bool digits_only(const std::string& s);               // non-empty, all 0-9
bool read_decimal(const std::string& s, uint64_t& v); // digits_only and fits
