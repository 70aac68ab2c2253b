// Reading the command lines of the radio tools: the words and numbers that
// kestravo-radio and kestravo-logger take alike, with one usage error.
#pragma once

#include <cstdint>
#include <string>

namespace tool_args {

// A command line that cannot be carried out; the text says why.
struct UsageError {
    std::string text;
};

bool all_digits(const std::string& s, size_t max_len);
int parse_protocol(const std::string& name);
const char* protocol_name(int protocol);
int parse_baud(const std::string& text);
int parse_address(const std::string& text);
int parse_slot(const std::string& text);
// "fast" or "design": PACE_FAST or PACE_DESIGN.
uint16_t parse_pace(const std::string& text);

} // namespace tool_args
