// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated AOR AR2500: each command is a blank (the signal to send), a
// two-letter word and its parameters, ended by a line feed. It answers every
// command with a line: "Y" done, "N" refused, "?" not understood, a level,
// the 4-byte record of its frequency, or the 32 records of a memory bank.
// It also takes the AR8000's memory write (MX) and level query (LM).
//
// A record: byte 0 mode (bits 7-6: 10 narrow FM, 00 wide FM, 01 AM) and the
// 500 Hz flag (bits 5-4: 10 when a 1 kHz digit of 2 or 7 stands for 2.5 or
// 7.5 kHz, else 01); byte 1 BCD 10 kHz and 1 kHz; byte 2 BCD 1 MHz and
// 100 kHz; byte 3 hundreds of MHz (0-15) and BCD 10 MHz. An empty channel is
// four zero bytes.
#include "text_radio.h"

#include <algorithm>
#include <sstream>

namespace {

constexpr int RECORD = 4;
constexpr int BANK = 32; // channels of a bank and of an upload
constexpr uint8_t NARROW_FM = 0x80, WIDE_FM = 0x00, AM = 0x40, MODE_BITS = 0xC0;
constexpr uint8_t HALF_KHZ = 0x20, WHOLE_KHZ = 0x10;

// Modes are kept as N (narrow FM), W (wide FM) and A (AM).
char aor2500_mode_of(int program_mode)
{
    return program_mode == 2 ? 'W' : program_mode <= 1 || program_mode == 9 ? 'N' : 'A';
}

// The AR8000's MD digit: 0 wide FM, 1 narrow FM, the rest AM here.
char mode_of_md(char md)
{
    return md == '0' ? 'W' : md == '1' ? 'N' : 'A';
}

uint8_t mode_bits(char mode)
{
    return mode == 'W' ? WIDE_FM : mode == 'A' ? AM : NARROW_FM;
}

char mode_of_bits(uint8_t bits)
{
    return bits == WIDE_FM ? 'W' : bits == AM ? 'A' : 'N';
}

std::string record(const text_setting& s)
{
    if (s.empty) return std::string(RECORD, '\0');
    const uint64_t khz = s.hz / 1000, below_10k = s.hz % 10000;
    const bool half = (below_10k > 1250 && below_10k < 3750) || (below_10k > 6250 && below_10k < 8750);
    auto digit = [&](uint64_t scale) { return int(khz / scale % 10); };
    const int hundreds_mhz = int(khz / 100000) > 15 ? 15 : int(khz / 100000);
    std::string r(RECORD, '\0');
    r[0] = char(mode_bits(s.mode) | (half ? HALF_KHZ : WHOLE_KHZ));
    r[1] = char(digit(10) << 4 | digit(1));
    r[2] = char(digit(1000) << 4 | digit(100));
    r[3] = char(hundreds_mhz << 4 | digit(10000));
    return r;
}

bool bcd_ok(uint8_t b)
{
    return (b >> 4) <= 9 && (b & 0x0F) <= 9;
}

bool from_record(const std::string& r, text_setting& s)
{
    const auto b = [&](int i) { return uint8_t(r[size_t(i)]); };
    if (r.size() != RECORD || !bcd_ok(b(1)) || !bcd_ok(b(2)) || (b(3) & 0x0F) > 9) return false;
    const int k1 = b(1) & 0x0F;
    const bool half = (b(0) & 0x30) == HALF_KHZ && (k1 == 2 || k1 == 7);
    const uint64_t khz = uint64_t(b(3) >> 4) * 100000 + uint64_t(b(3) & 0x0F) * 10000 + uint64_t(b(2) >> 4) * 1000 +
                         uint64_t(b(2) & 0x0F) * 100 + uint64_t(b(1) >> 4) * 10 + uint64_t(k1);
    s.hz = khz * 1000 + (half ? 500 : 0);
    s.mode = mode_of_bits(b(0) & MODE_BITS);
    s.empty = false;
    return true;
}

class aor2500_radio final : public text_radio {
public:
    aor2500_radio(const sim_options& options, const std::vector<radio_setting>& memory)
        : text_radio(options, memory, aor2500_mode_of), vfo_{145500000, 'N', false, {}, false}
    {}

private:
    bool is_terminator(uint8_t c) const override { return c == '\n'; }
    std::string error_answer() const override { return "?\r\n"; }
    text_setting& operating() override
    {
        text_setting* c = channel(long(bank_ - 1) * BANK + position_);
        return memory_mode_ && c ? *c : vfo_;
    }

    std::string answer(const std::string& command) override;
    std::string upload(const std::string& value);
    std::string store(const std::string& line);

    text_setting vfo_;
    bool memory_mode_ = false;
    int bank_ = 1, position_ = 0;
    long written_ = -1; // the channel last written (MX), for MQ
};

std::string aor2500_radio::answer(const std::string& command)
{
    std::string line = command;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Carriage returns (for the baud rate) and the signalling blank come first.
    const size_t start = line.find_first_not_of(" \r");
    if (start == std::string::npos) return {};
    const std::string name = line.substr(start, 2), value = line.substr(start + name.size());
    uint64_t n;
    if (name == "AF") return "Y\r\n";
    if (name == "NB") {
        if (!read_decimal(value, n) || n == 0 || !channel(long(n - 1) * BANK)) return "N\r\n";
        bank_ = int(n);
        position_ = 0;
        memory_mode_ = true;
        return "Y\r\n";
    }
    if (name == "NF") {
        if (!memory_mode_) return "N\r\n";
        position_ = (position_ + 1) % BANK;
        return "Y\r\n";
    }
    if (name == "UL") return upload(value);
    if (name == "RF") return record(operating()) + "\r\n";
    if (name == "FR") {
        text_setting s;
        if (!from_record(value, s)) return "N\r\n";
        vfo_ = s;
        memory_mode_ = false;
        return "Y\r\n";
    }
    if (name == "LM") {
        const int l = heard_level();
        return l > 0 ? std::to_string(std::min(l, 9)) + "\r\n" : "0*\r\n";
    }
    if (name == "MX") return store(line.substr(start));
    if (name == "MQ") {
        if (channel(written_)) clear_channel(written_);
        return "Y\r\n";
    }
    return "?\r\n";
}

std::string aor2500_radio::upload(const std::string& value)
{
    uint64_t n;
    if (!read_decimal(value, n) || n == 0 || !channel(long(n - 1) * BANK)) return "N\r\n";
    std::string records;
    for (long c = long(n - 1) * BANK; c < long(n) * BANK; ++c)
        records += channel(c) ? record(*channel(c)) : std::string(RECORD, '\0');
    return records + "\r\n";
}

// The AR8000's "MXA05 MP0 RF0146520000 ST005000 MD1 AT0 TMtext".
std::string aor2500_radio::store(const std::string& line)
{
    std::istringstream fields(line);
    std::string f;
    fields >> f;
    uint64_t number, hz = 0;
    if (f.size() != 5 || !read_decimal(f.substr(3), number) || number >= 50) return "?\r\n";
    const char bank = f[2];
    const bool upper = bank >= 'A' && bank <= 'J', lower = bank >= 'a' && bank <= 'j';
    const long n = upper ? (bank - 'A') * 100 + long(number) : (bank - 'a') * 100 + long(number) + 50;
    char mode = 'N';
    while (fields >> f) {
        if (f.rfind("RF", 0) == 0 && !read_decimal(f.substr(2), hz)) return "?\r\n";
        if (f.rfind("MD", 0) == 0 && f.size() == 3) mode = mode_of_md(f[2]);
    }
    if (!(upper || lower) || !channel(n) || hz == 0) return "?\r\n";
    written_ = n;
    write_channel(n, text_setting{hz, mode, false, {}, false});
    return "Y\r\n";
}

} // namespace

std::unique_ptr<sim_radio> make_aor2500_radio(const sim_options& options, const std::vector<radio_setting>& memory)
{
    return std::make_unique<aor2500_radio>(options, memory);
}
