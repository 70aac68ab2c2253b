// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the command lines of the tools: the words, numbers and radio
// options they take alike, with one usage error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tool_args {

// A command line that cannot be carried out; the text says why.
struct UsageError {
    std::string text;
};

bool all_digits(const std::string& s, size_t max_len);
int parse_protocol(const std::string& name);
int parse_baud(const std::string& text);
int parse_address(const std::string& text);
int parse_slot(const std::string& text);
// "fast" or "design": PACE_FAST or PACE_DESIGN.
uint16_t parse_pace(const std::string& text);

// Hamlib's models whose number, maker or name holds `text`, one a line:
// number, maker and model.
std::string model_list(const std::string& text);

// True when the command line asks for the usage text (--help or -h).
bool help_asked(int argc, char** argv);

// Reads a command line word by word; an option's value is the word after it.
class ArgReader {
public:
    ArgReader(int argc, char** argv) : argc_(argc), argv_(argv) {}
    // Moves to the next word; false when there is none.
    bool next() { return ++at_ < argc_; }
    std::string word() const { return argv_[at_]; }
    // The word after the current option, which it takes.
    std::string value();

private:
    int argc_;
    char** argv_;
    int at_ = 0;
};

// The radio a tool works with: a slot of the profile, or a radio the
// command line describes, and the link's pace.
struct RadioOptions {
    std::string profile;
    int slot = -1; // 0..7; -1: the profile's last slot
    std::optional<int> protocol;
    std::string port;
    std::optional<int> baud_ndx;
    std::optional<int> address;
    std::optional<uint16_t> pace;
    std::optional<int> model; // Hamlib's model number, with --protocol hamlib
};

// Takes the current word of `args` (and its value) when it is one of the
// radio's options; false otherwise.
bool read_radio_option(ArgReader& args, RadioOptions& radio);
// A port, baud rate or address goes with a protocol, and a protocol with a
// port unless it is the simulated radio; a Hamlib model goes with the
// Hamlib protocol, which needs one.
void check_radio_options(const RadioOptions& radio);
// Puts the command line's radio and pace into `slot`'s settings. A Hamlib
// radio takes its channel and frequency ranges from the model.
void apply_radio_options(const RadioOptions& radio, int slot);

} // namespace tool_args
