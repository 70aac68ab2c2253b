// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated AOR AR3000: short commands ended by a carriage return (or a
// line feed), every answer ended by a line end and the prompt ">".
//
//   nX        select memory bank n (1 to 4)
//   nnZ       recall channel nn of the bank; answers the status line
//   nnM       write the tuned setting into channel nn of the bank
//   D         the status line
//   Y         the signal: "%" none, or a letter from A (weakest) up
//   [R|T][MHz][mode]   attenuator on (R) or off (T), frequency such as
//             0146.52000, mode letter N W A L U C; any part may stand alone
//
// Status line: "#nn " in memory mode, then J0, the attenuator flag (X off,
// W on), Z and the step in 10 Hz, Y and the frequency in 10 Hz, a blank and
// the mode as Q (FM) R (wide FM) S (AM) T (LSB) U (USB) V (CW):
//   #05 J0X Z01250 Y014652000 Q
#include "text_radio.h"

#include <cstdio>
#include <string>

namespace {

constexpr int BANKS = 4;
const std::string PROMPT = "\r\n>";
const std::string MODE_LETTERS = "NWALUC";
const std::string STATUS_LETTERS = "QRSTUV"; // in the order of MODE_LETTERS

char aor3000_mode_of(int program_mode)
{
    static const char modes[] = "NNWALUUCCN"; // ORDER modulation_text
    return program_mode >= 0 && program_mode < 10 ? modes[program_mode] : 'N';
}

// "0146.52000" as hertz; false when it is no such number.
bool read_mhz(const std::string& text, uint64_t& hz)
{
    const size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    uint64_t mhz = 0, part = 0;
    if ((!whole.empty() && !read_decimal(whole, mhz)) || fraction.size() > 6) return false;
    if (!fraction.empty() && !read_decimal(fraction, part)) return false;
    for (size_t i = fraction.size(); i < 6; ++i) part *= 10;
    hz = mhz * 1000000 + part;
    return !whole.empty() || !fraction.empty();
}

class aor3000_radio final : public text_radio {
public:
    aor3000_radio(const sim_options& options, const std::vector<radio_setting>& memory)
        : text_radio(options, memory, aor3000_mode_of), vfo_{145500000, 'N', false, {}, false}
    {}

private:
    bool is_terminator(uint8_t c) const override { return c == '\r' || c == '\n'; }
    std::string error_answer() const override { return "?" + PROMPT; }
    text_setting& operating() override { return memory_mode_ ? memory_work_ : vfo_; }

    std::string answer(const std::string& command) override;
    std::string memory_command(long within, char letter);
    std::string set_tuning(const std::string& command);
    std::string status();

    text_setting vfo_;
    int bank_ = 1;
    bool memory_mode_ = false;
    long within_ = 0; // the channel within the bank last recalled
    text_setting memory_work_;
};

std::string aor3000_radio::answer(const std::string& raw)
{
    const size_t first = raw.find_first_not_of(' '), last = raw.find_last_not_of(' ');
    const std::string command = raw.substr(first, last - first + 1);
    const char letter = command.back();
    const std::string number = command.substr(0, command.size() - 1);
    uint64_t n;
    if ((letter == 'X' || letter == 'Z' || letter == 'M') && read_decimal(number, n)) {
        if (letter != 'X') return memory_command(long(n), letter);
        if (n < 1 || n > BANKS) return error_answer();
        bank_ = int(n);
        return PROMPT;
    }
    if (command == "D") return status() + PROMPT;
    if (command == "Y") {
        const int l = heard_level();
        return std::string(1, l > 0 ? char('A' + (l > 12 ? 12 : l) - 1) : '%') + PROMPT;
    }
    if (letter == 'S' && read_mhz(number, n)) return PROMPT; // the step: taken, not kept
    return set_tuning(command);
}

std::string aor3000_radio::memory_command(long within, char letter)
{
    const long n = long(bank_ - 1) * 100 + within;
    if (within > 99 || !channel(n)) return error_answer();
    if (letter == 'M') {
        write_channel(n, operating());
        return PROMPT;
    }
    memory_mode_ = true;
    within_ = within;
    memory_work_ = *channel(n);
    return status() + PROMPT;
}

std::string aor3000_radio::set_tuning(const std::string& command)
{
    size_t i = 0;
    text_setting s = operating();
    if (command[i] == 'R' || command[i] == 'T') s.attenuator = command[i++] == 'R';
    const size_t digits = command.find_first_not_of("0123456789.", i);
    const std::string mhz = command.substr(i, digits - i);
    uint64_t hz;
    if (!mhz.empty()) {
        if (!read_mhz(mhz, hz)) return error_answer();
        s.hz = hz;
        s.empty = false;
    }
    if (digits != std::string::npos) {
        if (digits + 1 != command.size() || MODE_LETTERS.find(command[digits]) == std::string::npos)
            return error_answer();
        s.mode = command[digits];
    }
    vfo_ = s;
    memory_mode_ = false;
    return PROMPT;
}

std::string aor3000_radio::status()
{
    const text_setting& s = operating();
    const size_t m = MODE_LETTERS.find(s.mode);
    char text[64];
    std::snprintf(text, sizeof text, "J0%c Z01250 Y%09llu %c", s.attenuator ? 'W' : 'X',
                  (unsigned long long)(s.empty ? 0 : s.hz / 10), m == std::string::npos ? 'Q' : STATUS_LETTERS[m]);
    if (!memory_mode_) return text;
    char head[8];
    std::snprintf(head, sizeof head, "#%02ld ", within_);
    return head + std::string(text);
}

} // namespace

std::unique_ptr<sim_radio> make_aor3000_radio(const sim_options& options, const std::vector<radio_setting>& memory)
{
    return std::make_unique<aor3000_radio>(options, memory);
}
