// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated AOR AR8000: lines of blank-separated commands ended by
// carriage return and/or line feed. Setting commands are acknowledged with
// an empty line, queries answered with a line of fields (VA0146520000
// ST005000 AU0 MD1 AT0), and anything it does not take with "?".
#include "text_radio.h"

#include <cstdio>
#include <sstream>

namespace {

// MD digits: 0 wide FM, 1 narrow FM, 2 AM, 3 USB, 4 LSB, 5 CW.
char aor8000_mode_of(int program_mode)
{
    // Indexed by the program's mode number, so it must change together with modulation_text. Mode
    // 2 gives '0', wide FM, and mode 4 gives '4', LSB.
    static const char modes[] = "1102433551"; // ORDER modulation_text
    return program_mode >= 0 && program_mode < 10 ? modes[program_mode] : '1';
}

const std::string ACK = "\r\n";
const std::string ERROR = "?\r\n";
constexpr int BANK_HALF = 50;
constexpr size_t TEXT_MAX = 12;

// "A05" for 5, "b25" for 175; -1 when the text names no channel.
long channel_number(const std::string& text)
{
    uint64_t n;
    // Each letter covers 50 channels, so "A49" is 49 but "A50" is refused; channel 50 is written
    // "a00".
    if (text.size() != 3 || !read_decimal(text.substr(1), n) || n >= BANK_HALF) return -1;
    const char bank = text[0];
    if (bank >= 'A' && bank <= 'J') return (bank - 'A') * 100 + long(n);
    if (bank >= 'a' && bank <= 'j') return (bank - 'a') * 100 + long(n) + BANK_HALF;
    return -1;
}

std::string channel_text(long n)
{
    char text[8];
    const long within = n % 100;
    // The reverse of channel_number: for 175, 75 within the hundred picks lower case, 175 / 100
    // moves 'a' on to 'b', and 75 % 50 gives 25, so "b25".
    std::snprintf(text, sizeof text, "%c%02ld", char((within >= BANK_HALF ? 'a' : 'A') + n / 100), within % BANK_HALF);
    return text;
}

class aor8000_radio final : public text_radio {
public:
    aor8000_radio(const sim_options& options, const std::vector<radio_setting>& memory)
        : text_radio(options, memory, aor8000_mode_of)
    {
        vfo_[0] = vfo_[1] = text_setting{145500000, '1', false, {}, false};
    }

private:
    bool is_terminator(uint8_t c) const override { return c == '\r' || c == '\n'; }
    std::string error_answer() const override { return ERROR; }
    // In memory mode this is the working copy made by recall, not the stored channel.
    text_setting& operating() override { return memory_mode_ ? memory_work_ : vfo_[vfo_select_]; }

    std::string answer(const std::string& line) override;
    std::string vfo_command(int vfo, const std::string& line, bool bare);
    std::string recall(const std::string& channel);
    std::string store(const std::string& line);
    bool apply(const std::string& line, text_setting& s);
    std::string settings(const text_setting& s) const;

    text_setting vfo_[2];
    int vfo_select_ = 0;
    int step_hz_ = 5000;
    bool memory_mode_ = false;
    long channel_ = 0; // the channel last recalled or written
    text_setting memory_work_;
};

std::string aor8000_radio::answer(const std::string& line)
{
    std::istringstream fields(line);
    std::string first;
    fields >> first;
    std::string more;
    // The second read must fail and the first word be two letters long: "RF" is a query, while
    // "RF0146520000" and "VA ST005000" are settings.
    const bool bare = !(fields >> more) && first.size() == 2; // a query: the name alone
    const std::string name = first.substr(0, 2);
    char text[16];
    if (name == "VA" || name == "VB") return vfo_command(name[1] - 'A', line, bare);
    if (name == "RF" || name == "MD" || name == "AT" || name == "ST" || name == "AU") {
        if (!bare) { // settings go to the VFO, which the radio returns to
            // Memory mode ends even when a field is then refused. The values go on top of the
            // VFO's own setting, not that of the recalled channel.
            memory_mode_ = false;
            return apply(line, vfo_[vfo_select_]) ? ACK : ERROR;
        }
        if (name == "RF") return settings(operating());
        if (name == "MD") return std::string("MD") + (operating().empty ? '1' : operating().mode) + ACK;
        if (name == "AT") return std::string("AT") + (operating().attenuator ? '1' : '0') + ACK;
        return ERROR;
    }
    if (name == "RX") return (memory_mode_ ? "MR " : "VF ") + settings(operating());
    if (name == "MR") return recall(first.substr(2));
    if (name == "MX") return store(line);
    if (name == "MQ") {
        // Clears the channel last recalled or written; one that is already empty is left alone.
        if (channel(channel_) && !channel(channel_)->empty) clear_channel(channel_);
        return ACK;
    }
    if (name == "LM") {
        const int l = heard_level();
        // Level 1 gives 02 and level 3 gives 0C, in steps of five; no signal gives 80.
        std::snprintf(text, sizeof text, "LM%02X", l > 0 ? (l - 1) * 5 + 2 : 0x80); // top bit: squelch closed
        return text + ACK;
    }
    if (name == "EX") return {};
    return ERROR;
}

std::string aor8000_radio::vfo_command(int vfo, const std::string& line, bool bare)
{
    // The VFO is selected before the fields are read, so a refused command still switches to it.
    vfo_select_ = vfo;
    memory_mode_ = false;
    if (bare) return settings(vfo_[vfo]);
    // "VA0146520000 ST..." sets the VFO: its frequency is the first field.
    return apply("RF" + line.substr(line.find_first_not_of(' ') + 2), vfo_[vfo]) ? ACK : ERROR;
}

std::string aor8000_radio::recall(const std::string& text)
{
    const long n = channel_number(text);
    // Text that names no channel arrives here as -1. The check comes before any change, so a
    // failed recall keeps the present mode and channel.
    if (!channel(n)) return ERROR;
    channel_ = n;
    memory_mode_ = true;
    memory_work_ = *channel(n);
    const text_setting& c = memory_work_;
    // An empty channel is still selected, so a following RX or MQ refers to it.
    if (c.empty) return "---" + ACK;
    char head[16];
    std::snprintf(head, sizeof head, "MX%s MP0 ", channel_text(n).c_str());
    // The line end of settings is cut off so that the text can follow on the same line. Memory
    // mode is already on, so the frequency field is named RF.
    return head + settings(c).substr(0, settings(c).size() - ACK.size()) + " TM" + c.text + ACK;
}

std::string aor8000_radio::store(const std::string& line)
{
    std::istringstream fields(line);
    std::string first;
    fields >> first;
    const long n = channel_number(first.substr(2));
    // Starts from defaults, not from the old contents of the channel: fields left out mean narrow
    // FM, attenuator off and no text. Zero hertz marks a missing RF field, which is refused below.
    text_setting s{0, '1', false, {}, false};
    // The rest begins at the blank after the channel name, so apply never meets the MX field, and
    // the blank it needs before TM is kept.
    const size_t rest = line.find(' ', line.find("MX"));
    if (!channel(n) || rest == std::string::npos || !apply(line.substr(rest), s) || s.hz == 0) return ERROR;
    channel_ = n;
    write_channel(n, s);
    return ACK;
}

// Applies fields NAMEvalue to a setting; TM takes the rest of the line.
bool aor8000_radio::apply(const std::string& line, text_setting& s)
{
    // The text may hold blanks, so it is split off before the other fields are cut at theirs.
    const size_t tm = line.find(" TM");
    std::istringstream fields(tm == std::string::npos ? line : line.substr(0, tm));
    // Changes are gathered in a copy, so a refused field leaves the caller's setting as it was.
    text_setting out = s;
    for (std::string f; fields >> f;) {
        const std::string name = f.substr(0, 2), value = f.substr(2);
        uint64_t v;
        if (name == "RF" && read_decimal(value, v))
            out.hz = v;
        else if (name == "MD" && value.size() == 1 && value[0] >= '0' && value[0] <= '5')
            out.mode = value[0];
        else if (name == "AT" && (value == "0" || value == "1"))
            out.attenuator = value == "1";
        else if (name == "ST" && read_decimal(value, v))
            step_hz_ = int(v);
        else if (!((name == "AU" || name == "MP") && (value == "0" || value == "1")))
            return false;
    }
    if (tm != std::string::npos) {
        // Cut to 12 characters first, then trailing blanks are dropped.
        out.text = line.substr(tm + 3, TEXT_MAX);
        while (!out.text.empty() && out.text.back() == ' ') out.text.pop_back();
    }
    out.empty = false;
    s = out;
    return true;
}

std::string aor8000_radio::settings(const text_setting& s) const
{
    char text[64];
    // The field name tells the reader where the setting comes from: RF for a recalled channel,
    // else the selected VFO.
    const char* name = memory_mode_ ? "RF" : vfo_select_ ? "VB" : "VA";
    // The frequency is in hertz with ten digits, so 146520000 becomes 0146520000. An empty setting
    // reports narrow FM.
    std::snprintf(text, sizeof text, "%s%010llu ST%06d AU0 MD%c AT%d", name, (unsigned long long)s.hz, step_hz_,
                  s.empty ? '1' : s.mode, s.attenuator ? 1 : 0);
    return text + ACK;
}

} // namespace

std::unique_ptr<sim_radio> make_aor8000_radio(const sim_options& options, const std::vector<radio_setting>& memory)
{
    return std::make_unique<aor8000_radio>(options, memory);
}
