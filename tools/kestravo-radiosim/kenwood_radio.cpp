// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated Kenwood receiver: IC-10 style commands, each a two-letter
// name, its parameters and ";". Setting commands are not answered; queries
// are answered in the command's own form, and anything it does not take
// with "?;".
#include "text_radio.h"

#include <cstdio>

namespace {

// Mode digits: 1 LSB, 2 USB, 3 CW, 4 FM, 5 AM, 6 FSK.
char kenwood_mode_of(int program_mode)
{
    static const char modes[] = "4445122365"; // ORDER modulation_text
    return program_mode >= 0 && program_mode < 10 ? modes[program_mode] : '4';
}

bool valid_mode(char c)
{
    return c >= '1' && c <= '9';
}

class kenwood_radio final : public text_radio {
public:
    kenwood_radio(const sim_options& options, const std::vector<radio_setting>& memory)
        : text_radio(options, memory, kenwood_mode_of)
    {
        vfo_[0] = vfo_[1] = text_setting{145500000, '4', false, {}, false};
    }

private:
    bool is_terminator(uint8_t c) const override { return c == ';'; }
    std::string error_answer() const override { return "?;"; }
    text_setting& operating() override { return function_ == MEMORY ? memory_work_ : vfo_[function_]; }

    std::string answer(const std::string& command) override;
    std::string frequency(int vfo, const std::string& value);
    std::string function(char f);
    std::string memory_read(const std::string& value);
    std::string memory_write(const std::string& value);
    std::string information();

    static constexpr int MEMORY = 2; // function: VFO A, VFO B or memory
    text_setting vfo_[2];
    int function_ = 0;
    long channel_ = 0;
    text_setting memory_work_; // what memory mode tunes; the channel keeps its own
};

std::string kenwood_radio::answer(const std::string& command)
{
    // Blanks and line ends between commands are no part of them.
    const size_t start = command.find_first_not_of(" \r\n");
    const std::string name = command.substr(start, 2);
    const std::string value = command.substr(start + name.size());
    char text[64];
    if (name == "FA" || name == "FB") return frequency(name[1] - 'A', value);
    if (name == "MD") {
        if (value.empty()) return std::string("MD") + operating().mode + ";";
        if (value.size() != 1 || !valid_mode(value[0])) return "?;";
        operating().mode = value[0];
        return {};
    }
    if (name == "FN" || name == "FR") {
        if (value.empty()) return name + char('0' + function_) + ";";
        return value.size() == 1 ? function(value[0]) : "?;";
    }
    if (name == "MC") {
        uint64_t n;
        if (!read_decimal(value, n) || !channel(long(n))) return "?;";
        channel_ = long(n);
        memory_work_ = *channel(channel_);
        return {};
    }
    if (name == "MR") return memory_read(value);
    if (name == "MW") return memory_write(value);
    if (name == "IF" && value.empty()) return information();
    if (name == "BY" && value.empty()) return heard_level() > 0 ? "BY1;" : "BY0;";
    if (name == "SM" && value.empty()) {
        std::snprintf(text, sizeof text, "SM%04d;", heard_level() * 2); // 0000..0030
        return text;
    }
    if (name == "ID" && value.empty()) return "ID005;";
    if (name == "AI") return value.empty() ? "AI0;" : "";
    return "?;";
}

std::string kenwood_radio::frequency(int vfo, const std::string& value)
{
    if (value.empty()) {
        char text[32];
        std::snprintf(text, sizeof text, "F%c%011llu;", 'A' + vfo, (unsigned long long)vfo_[vfo].hz);
        return text;
    }
    uint64_t hz;
    if (value.size() != 11 || !read_decimal(value, hz)) return "?;";
    vfo_[vfo].hz = hz;
    return {};
}

std::string kenwood_radio::function(char f)
{
    if (f < '0' || f > '2') return "?;";
    function_ = f - '0';
    if (function_ == MEMORY) memory_work_ = *channel(channel_);
    return {};
}

// "MR" split digit and channel: the channel as MW wrote it.
std::string kenwood_radio::memory_read(const std::string& value)
{
    uint64_t n;
    if (value.size() < 2 || !read_decimal(value.substr(1), n) || !channel(long(n))) return "?;";
    const text_setting& c = *channel(long(n));
    char text[64];
    std::snprintf(text, sizeof text, "MR%c%03llu%011llu%c%s;", value[0], (unsigned long long)n,
                  (unsigned long long)(c.empty ? 0 : c.hz), c.empty ? '0' : c.mode,
                  c.text.empty() ? "00000" : c.text.c_str());
    return text;
}

// "MW" split, three digits of channel, eleven of hertz, the mode and five
// flag characters; hertz 0 empties the channel.
std::string kenwood_radio::memory_write(const std::string& value)
{
    uint64_t n, hz;
    if (value.size() != 21 || !read_decimal(value.substr(1, 3), n) || !channel(long(n)) ||
        !read_decimal(value.substr(4, 11), hz))
        return "?;";
    if (hz != 0 && !valid_mode(value[15])) return "?;";
    if (hz == 0)
        clear_channel(long(n));
    else
        write_channel(long(n), text_setting{hz, value[15], false, value.substr(16, 5), false});
    if (function_ == MEMORY && long(n) == channel_) memory_work_ = *channel(channel_);
    return {};
}

// IF: frequency, step, RIT, RIT and XIT flags, memory channel, transmit
// flag, mode, function, scan and split, padded with blanks.
std::string kenwood_radio::information()
{
    const text_setting& s = operating();
    char text[64];
    std::snprintf(text, sizeof text, "IF%011llu00000+0000000%02ld0%c%d00    ;", (unsigned long long)s.hz,
                  channel_ % 100, s.empty ? '0' : s.mode, function_);
    return text;
}

} // namespace

std::unique_ptr<sim_radio> make_kenwood_radio(const sim_options& options, const std::vector<radio_setting>& memory)
{
    return std::make_unique<kenwood_radio>(options, memory);
}
