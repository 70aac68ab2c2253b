// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the command lines of the tools: the words, numbers and radio
// options they take alike, with one usage error, and the main they share.
#pragma once

#include "program/session.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tool_args {

constexpr int EXIT_USAGE = 2; // the command line is wrong

// A command line that cannot be carried out; the text says why.
struct UsageError {
    std::string text;
};

// A tool's main: --help or -h prints `usage`, and --version the version
// of `name` (version_text), on standard output and ends with 0; a
// UsageError from `body` is printed as "<name>: <text>" and "Try <name>
// --help." on standard error and ends with EXIT_USAGE; otherwise the status
// `body` returns.
int run_tool(const char* name, const std::string& usage, int argc, char** argv, const std::function<int()>& body);

// The usage lines of --signal-detect and --settle, which the radio tools
// take alike.
extern const char* const signal_detect_usage;
extern const char* const settle_usage;

bool all_digits(const std::string& s, size_t max_len);
int parse_protocol(const std::string& name);
int parse_baud(const std::string& text);
int parse_address(const std::string& text);
int parse_slot(const std::string& text);
// "fast" or "fixed" (or its old name "design"): PACE_FAST or PACE_FIXED.
uint16_t parse_pace(const std::string& text);
// Milliseconds, 0 to SETTLE_MAX_MS.
uint16_t parse_settle(const std::string& text);
// "hardware", "software" or "both": SIGNAL_*.
int parse_signal_detect(const std::string& text);
// MHz text, strictly (parse_mhz).
uint32_t parse_frequency(const std::string& text);
// A model number Hamlib knows.
int parse_model(const std::string& text);
// Hamlib's models whose number, maker or name holds `text`, one a line:
// number, maker and model.
std::string model_list(const std::string& text);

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

// Takes the current word of `args` (and its value) when it is one of the
// radio's options; false otherwise.
bool read_radio_option(ArgReader& args, radio_options& radio);
// A port, baud rate or address goes with a protocol, and a protocol with a
// port unless it is the simulated radio; a Hamlib model goes with the
// Hamlib protocol, which needs one.
void check_radio_options(const radio_options& radio);

} // namespace tool_args
