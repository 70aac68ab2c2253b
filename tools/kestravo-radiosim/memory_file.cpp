// SPDX-License-Identifier: GPL-3.0-or-later
#include "memory_file.h"

#include "core/freqtext.h"
#include "radio/icom.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Also false for an empty word, which is how a missing column shows up.
bool is_number(const std::string& word, const char* allowed)
{
    return !word.empty() && word.find_first_not_of(allowed) == std::string::npos;
}

// Empty text when the line was used (or is no channel line), else why not.
std::string load_line(const std::string& line, std::vector<radio_setting>& memory)
{
    std::istringstream words(line);
    std::string number, freq, mode;
    words >> number >> freq >> mode;
    // Headings, blank lines and other text are passed over without a warning. The cast is needed
    // because isdigit is undefined for negative values.
    if (number.empty() || !std::isdigit(static_cast<unsigned char>(number[0]))) return {};
    const size_t digits = number.find_first_not_of("0123456789");
    const std::string channel_text = number.substr(0, digits);
    // The length test comes first and keeps stoul from overflowing. Channels count from 0, so
    // memory.size() itself is out of range.
    if (channel_text.size() > 5 || std::stoul(channel_text) >= memory.size()) return "channel out of range";
    if (!is_number(freq, "0123456789.")) return "no frequency";
    if (mode.empty()) return "no modulation";
    const int program_mode = mode[0] == '?' ? 1 : mode_from_str(mode.c_str());
    if (program_mode == MODE_UNKNOWN && mode != "???") return "unknown modulation " + mode;
    // Reached only after all checks, so a skipped line leaves its channel untouched. A channel
    // listed twice keeps the later line.
    radio_setting& s = memory[std::stoul(channel_text)];
    s.hz = uint64_t(str_to_freq(freq.c_str())) * 10;
    uint8_t bytes[2];
    s.mode.assign(bytes, bytes + icom_mode_bytes(program_mode, bytes));
    // Frequency 0 marks the channel empty, whatever its modulation.
    s.empty = s.hz == 0;
    return {};
}

} // namespace

bool load_memory(const std::string& path, std::vector<radio_setting>& memory, std::vector<std::string>& warnings)
{
    std::error_code ec;
    // Tested apart because opening a directory as a stream can succeed.
    if (std::filesystem::is_directory(path, ec)) return false;
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    // Counts skipped lines too, so warnings give the line's place in the file.
    for (int n = 1; std::getline(in, line); ++n) {
        for (char& c : line)
            if (static_cast<unsigned char>(c) < 0x20) c = ' ';
        const std::string why = load_line(line, memory);
        if (!why.empty()) warnings.push_back(path + ":" + std::to_string(n) + ": " + why + ", line skipped");
    }
    return true;
}
