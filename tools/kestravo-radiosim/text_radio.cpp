// SPDX-License-Identifier: GPL-3.0-or-later
#include "text_radio.h"

#include "civ_radio.h"
#include "radio/icom.h"

#include <cstdio>
#include <utility>

namespace {

// The part shared by the radios with text commands. receive collects bytes until the derived class
// recognises a terminator, then command_done draws a fault and either stays quiet, refuses or asks
// the derived answer() for a reply. Commands and the knob act on the setting that operating()
// returns, and what happens is queued as events until take_events empties the list.
constexpr size_t COMMAND_LIMIT = 256; // a longer command is noise

// Bytes as text: printable characters as they are, others as \xHH.
std::string printable(const std::string& bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        char hex[8];
        std::snprintf(hex, sizeof hex, c >= 0x20 && c < 0x7F && c != '\\' ? "%c" : "\\x%02X", c);
        out += hex;
    }
    return out;
}

// The program mode of a CI-V mode as the memory file stored it.
int program_mode(const byte_string& mode)
{
    // A mode that is missing or cannot be decoded becomes program mode 0.
    const int m = mode.empty() ? -1 : icom_mode_decode(mode[0], mode.size() > 1 ? mode[1] : 0xFD);
    return m < 0 ? 0 : m;
}

} // namespace

bool digits_only(const std::string& s)
{
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

bool read_decimal(const std::string& s, uint64_t& v)
{
    // Fifteen digits always fit in 64 bits, so stoull cannot throw here.
    if (!digits_only(s) || s.size() > 15) return false;
    v = std::stoull(s);
    return true;
}

text_radio::text_radio(const sim_options& options, const std::vector<radio_setting>& memory, char (*mode_of)(int))
    : sim_radio(options), options_(options), memory_(size_t(options.channels)), faults_(options)
{
    // Preloaded channels beyond the --channels count are ignored, and those left empty keep their
    // defaults.
    for (size_t i = 0; i < memory.size() && i < memory_.size(); ++i) {
        if (memory[i].empty) continue;
        memory_[i].hz = memory[i].hz;
        memory_[i].mode = mode_of(program_mode(memory[i].mode));
        memory_[i].empty = false;
    }
}

byte_string text_radio::receive(const uint8_t* data, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        if (!is_terminator(data[i])) {
            // Bytes past the limit are discarded, but the terminator still ends the command, so
            // the next one starts afresh. pending_ outlives the call, so a command may arrive in
            // pieces.
            if (pending_.size() < COMMAND_LIMIT) pending_ += char(data[i]);
            continue;
        }
        out += command_done(std::exchange(pending_, {}));
    }
    return byte_string(out.begin(), out.end());
}

std::string text_radio::command_done(const std::string& command)
{
    // Returns before a fault is drawn, so a blank command uses up none of the --ng count.
    if (options_.silent || command.find_first_not_of(" \r\n") == std::string::npos) return {};
    if (options_.verbose) event("rx " + printable(command));
    std::string reply;
    const fault_plan::fault fault = faults_.next();
    if (fault == fault_plan::fault::dropped)
        event("command dropped");
    else if (fault == fault_plan::fault::refused)
        reply = error_answer();
    else
        reply = answer(command);
    if (options_.verbose && !reply.empty()) event("tx " + printable(reply));
    return reply;
}

byte_string text_radio::tune(uint64_t hz)
{
    operating().hz = hz;
    operating().empty = false;
    event("tuned to " + mhz_text(hz));
    return {};
}

std::vector<std::string> text_radio::take_events()
{
    return std::exchange(events_, {});
}

uint32_t text_radio::tuned_frequency()
{
    const text_setting& s = operating();
    // Hz to 10 Hz steps, the unit of the signal plan: 145500000 becomes 14550000.
    return s.empty ? 0 : uint32_t(s.hz / 10);
}

text_setting* text_radio::channel(long n)
{
    return n >= 0 && size_t(n) < memory_.size() ? &memory_[size_t(n)] : nullptr;
}

// The number must be one that channel() accepts, since the index is not checked here; the same
// holds for clear_channel.
void text_radio::write_channel(long n, const text_setting& s)
{
    text_setting& c = memory_[size_t(n)];
    c = s;
    c.empty = false;
    event("memory " + std::to_string(n) + " written: " + mhz_text(s.hz) + " mode " + s.mode);
}

void text_radio::clear_channel(long n)
{
    memory_[size_t(n)] = text_setting{};
    event("memory " + std::to_string(n) + " cleared");
}

std::unique_ptr<sim_radio> make_radio(const sim_options& options, std::vector<radio_setting> memory)
{
    switch (options.protocol) {
    case sim_protocol::kenwood:
        return make_kenwood_radio(options, memory);
    case sim_protocol::aor8000:
        return make_aor8000_radio(options, memory);
    case sim_protocol::aor2500:
        return make_aor2500_radio(options, memory);
    case sim_protocol::aor3000:
        return make_aor3000_radio(options, memory);
    // ICOM and OptoScan share the CI-V radio.
    default:
        return std::make_unique<civ_radio>(options, std::move(memory));
    }
}
