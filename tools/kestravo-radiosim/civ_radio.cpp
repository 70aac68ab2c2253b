// SPDX-License-Identifier: GPL-3.0-or-later
#include "civ_radio.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// A frame is two PREAMBLE bytes, the receiver's address, the sender's address, a command with its
// data, and END. BCD bytes stay at or below 0x99, so digits can't be mistaken for these control
// values.
constexpr uint8_t PREAMBLE = 0xFE;
constexpr uint8_t END = 0xFD;
constexpr uint8_t COLLISION = 0xFC;
constexpr uint8_t OK = 0xFB;
constexpr uint8_t NG = 0xFA;
constexpr uint8_t BROADCAST = 0x00; // reports of the radio's own tuning go to everyone
constexpr uint8_t EDGE_SEPARATOR = 0x2D;
constexpr size_t FRAME_LIMIT = 64;

// Commands of ICOM receivers and the OptoScan interface.
constexpr uint8_t C_TRANSFER_FREQ = 0x00;
constexpr uint8_t C_TRANSFER_MODE = 0x01;
constexpr uint8_t C_READ_EDGES = 0x02;
constexpr uint8_t C_READ_FREQ = 0x03;
constexpr uint8_t C_READ_MODE = 0x04;
constexpr uint8_t C_SET_FREQ = 0x05;
constexpr uint8_t C_SET_MODE = 0x06;
constexpr uint8_t C_VFO = 0x07;
constexpr uint8_t C_MEMORY = 0x08;
constexpr uint8_t C_MEM_WRITE = 0x09;
constexpr uint8_t C_MEM_TO_VFO = 0x0A;
constexpr uint8_t C_MEM_CLEAR = 0x0B;
constexpr uint8_t C_ATTENUATOR = 0x11;
constexpr uint8_t C_SIGNAL = 0x15;
constexpr uint8_t S_SQUELCH = 0x01;
constexpr uint8_t S_LEVEL = 0x02;
constexpr uint8_t C_OPTO = 0x7F;
constexpr uint8_t S_OPTO_LOCAL = 0x01;
constexpr uint8_t S_OPTO_REMOTE = 0x02;
constexpr uint8_t S_VFO_EQUAL = 0xA0;
constexpr uint8_t S_VFO_EXCHANGE = 0xB0;

constexpr uint8_t MODE_MAX = 0x08;   // LSB .. RTTY-R
constexpr uint8_t FILTER_MAX = 0x03; // 00 (SSB on the R7000), wide, normal, narrow
constexpr uint64_t EDGE_HIGH_HZ = 9999999990ull;

bool bcd_ok(uint8_t b)
{
    return (b >> 4) <= 9 && (b & 0x0F) <= 9;
}
// Needs a byte that passed bcd_ok: 0x1A would give 20, the same as 0x20.
int from_bcd(uint8_t b)
{
    return (b >> 4) * 10 + (b & 0x0F);
}
// Takes 0..99 only: 45 becomes 0x45.
uint8_t to_bcd(int v)
{
    return uint8_t((v / 10) << 4 | v % 10);
}

void append(byte_string& to, const byte_string& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

// A mode byte with an optional filter byte. The size is tested first, so data[0] isn't read from
// empty data.
bool valid_mode(const byte_string& data)
{
    return (data.size() == 1 || data.size() == 2) && data[0] <= MODE_MAX && (data.size() == 1 || data[1] <= FILTER_MAX);
}

} // namespace

// Takes two decimal digits per turn from the low end: 145500000 gives 00 00 50 45 01. Digits above
// the tenth are lost.
byte_string hz_to_bcd(uint64_t hz)
{
    byte_string out;
    for (int i = 0; i < 5; ++i, hz /= 100) out.push_back(to_bcd(int(hz % 100)));
    return out;
}

// Walks from the last byte, which holds the highest digits, down to the first. hz is written only
// on success, and the count test also keeps an empty buffer from being read.
bool bcd_to_hz(const uint8_t* data, size_t count, uint64_t& hz)
{
    if (count < 4 || count > 5) return false;
    uint64_t v = 0;
    for (size_t i = count; i-- > 0;) {
        if (!bcd_ok(data[i])) return false;
        v = v * 100 + uint64_t(from_bcd(data[i]));
    }
    hz = v;
    return true;
}

std::string hex_text(const byte_string& bytes)
{
    std::string out;
    // Room for a blank, two hex digits and the closing null.
    char hex[4];
    for (uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, "%s%02X", out.empty() ? "" : " ", b);
        out += hex;
    }
    return out;
}

civ_radio::civ_radio(const sim_options& options, std::vector<radio_setting> memory)
    : sim_radio(options), options_(options), memory_(std::move(memory)), faults_(options)
{
    // Makes memory_ exactly options.channels long, the bound select_channel tests against, so an
    // accepted channel number is a valid index.
    memory_.resize(size_t(options.channels));
    // Both VFOs start tuned, so a frequency can be read before the first one is set.
    vfo_[0].empty = vfo_[1].empty = false;
    vfo_[0].hz = vfo_[1].hz = 145500000;
    vfo_[0].mode = vfo_[1].mode = {0x05, 0x02};
}

std::vector<std::string> civ_radio::take_events()
{
    // Leaves events_ empty, so each event is handed out once.
    return std::exchange(events_, {});
}

// Collects bytes in pending_ across calls, so a frame may arrive split in any way, and one call
// may complete several frames. Their answers are joined in order.
byte_string civ_radio::receive(const uint8_t* data, size_t count)
{
    byte_string out;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = data[i];
        if (pending_.empty() && b != PREAMBLE) continue;     // noise between frames
        // Two preamble bytes are already held. Skipping further ones keeps the addresses at fixed
        // places 2 and 3 of the frame.
        if (pending_.size() == 2 && b == PREAMBLE) continue; // a longer preamble
        // Three cases abandon what was collected: a lone preamble byte, a collision byte, and a
        // frame already 64 bytes long without END. The rest of an abandoned frame is then skipped
        // as noise until the next preamble.
        if (pending_.size() == 1 && b != PREAMBLE)
            pending_.clear(); // not a frame start
        else if (b == COLLISION || pending_.size() >= FRAME_LIMIT)
            pending_.clear();
        else {
            pending_.push_back(b);
            // pending_ is emptied as the frame is handed over, so the next byte starts a new one.
            if (b == END) append(out, frame_done(std::exchange(pending_, {})));
        }
    }
    return out;
}

byte_string civ_radio::frame_done(const byte_string& frame)
{
    // A silent radio gives no echo either, and the command is not carried out.
    if (options_.silent) return {};
    byte_string out = options_.echo ? frame : byte_string{};
    // Six bytes are the shortest frame with a command: two preambles, two addresses, the command
    // and END. This makes command[0] valid below. A frame for another address is still echoed, as
    // the bus repeats it whoever it is for.
    if (frame.size() < 6 || frame[2] != options_.address) return out;
    if (options_.verbose) event("rx " + hex_text(frame));
    // Must be set before answer() runs, since the replies there are addressed to it.
    controller_ = frame[3];
    const byte_string command(frame.begin() + 4, frame.end() - 1);
    // Transfer commands expect no answer, so they don't draw from the fault plan. For the others,
    // a dropped or refused answer also means that answer() isn't called and the command changes
    // nothing.
    const bool answers = command[0] != C_TRANSFER_FREQ && command[0] != C_TRANSFER_MODE;
    byte_string reply_bytes;
    const fault_plan::fault fault = answers ? faults_.next() : fault_plan::fault::none;
    if (fault == fault_plan::fault::dropped)
        event("answer dropped");
    else if (fault == fault_plan::fault::refused)
        reply_bytes = reply(controller_, {NG});
    else
        reply_bytes = answer(command);
    if (options_.verbose && !reply_bytes.empty()) event("tx " + hex_text(reply_bytes));
    append(out, reply_bytes);
    return out;
}

byte_string civ_radio::reply(uint8_t to, const byte_string& body) const
{
    byte_string out = {PREAMBLE, PREAMBLE, to, uint8_t(options_.address)};
    append(out, body);
    out.push_back(END);
    return out;
}

// In units of 10 Hz, with 0 for an empty setting: 145500000 Hz gives 14550000.
uint32_t civ_radio::tuned_frequency()
{
    return operating().empty ? 0 : uint32_t(operating().hz / 10);
}

// The setting that commands read and change. In memory mode it is the working copy, so tuning
// there leaves the stored channel alone until C_MEM_WRITE.
radio_setting& civ_radio::operating()
{
    return memory_mode_ ? memory_work_ : vfo_[vfo_select_];
}

byte_string civ_radio::answer(const byte_string& command)
{
    const uint8_t cmd = command[0];
    const byte_string data(command.begin() + 1, command.end());
    const bool optoscan = options_.protocol == sim_protocol::optoscan;
    // Until S_OPTO_REMOTE arrives, an OptoScan refuses every command but C_OPTO, which is the one
    // that can switch it.
    if (optoscan && cmd != C_OPTO && !remote_) return reply(controller_, {NG});
    uint64_t hz;
    switch (cmd) {
    case C_TRANSFER_FREQ:
    case C_SET_FREQ:
        // The transfer and set commands share their work and differ in the reply: set answers OK
        // or NG, transfer stays quiet even when the data is bad.
        if (!bcd_to_hz(data.data(), data.size(), hz))
            return cmd == C_SET_FREQ ? reply(controller_, {NG}) : byte_string{};
        operating().hz = hz;
        operating().empty = false;
        return cmd == C_SET_FREQ ? reply(controller_, {OK}) : byte_string{};
    case C_TRANSFER_MODE:
    case C_SET_MODE:
        if (!valid_mode(data)) return cmd == C_SET_MODE ? reply(controller_, {NG}) : byte_string{};
        // Kept as received, so a mode set without a filter byte is also read back without one.
        operating().mode = data;
        return cmd == C_SET_MODE ? reply(controller_, {OK}) : byte_string{};
    case C_READ_EDGES: {
        byte_string body = {C_READ_EDGES};
        append(body, hz_to_bcd(0));
        body.push_back(EDGE_SEPARATOR);
        append(body, hz_to_bcd(EDGE_HIGH_HZ));
        return reply(controller_, body);
    }
    case C_READ_FREQ: {
        byte_string body = {C_READ_FREQ};
        // 0xFF is not BCD, so an empty channel can't be taken for a frequency.
        append(body, operating().empty ? byte_string(5, 0xFF) : hz_to_bcd(operating().hz));
        return reply(controller_, body);
    }
    case C_READ_MODE: {
        byte_string body = {C_READ_MODE};
        append(body, operating().mode);
        return reply(controller_, body);
    }
    case C_VFO:
        return answer_vfo(data);
    case C_MEMORY:
    case C_MEM_WRITE:
    case C_MEM_TO_VFO:
    case C_MEM_CLEAR:
        return optoscan ? reply(controller_, {NG}) : answer_memory(cmd, data);
    case C_ATTENUATOR:
        // Without data this is a query; with one BCD byte it sets the value, which belongs to the
        // operating setting and not to the whole radio.
        if (data.empty()) return reply(controller_, {C_ATTENUATOR, operating().attenuator});
        if (data.size() != 1 || !bcd_ok(data[0])) return reply(controller_, {NG});
        operating().attenuator = data[0];
        return reply(controller_, {OK});
    case C_SIGNAL:
        return answer_signal(data);
    case C_OPTO:
        if (!optoscan || data.size() != 1 || (data[0] != S_OPTO_LOCAL && data[0] != S_OPTO_REMOTE))
            return reply(controller_, {NG});
        remote_ = data[0] == S_OPTO_REMOTE;
        event(remote_ ? "remote on" : "remote off");
        return reply(controller_, {OK});
    default:
        return reply(controller_, {NG});
    }
}

// No data only leaves memory mode; one byte exchanges the VFOs, copies the selected one to the
// other, or selects 0 or 1. A refused byte returns early and leaves memory mode as it was.
byte_string civ_radio::answer_vfo(const byte_string& data)
{
    if (data.size() > 1) return reply(controller_, {NG});
    if (data.size() == 1) {
        if (data[0] == S_VFO_EXCHANGE)
            std::swap(vfo_[0], vfo_[1]);
        else if (data[0] == S_VFO_EQUAL)
            vfo_[1 - vfo_select_] = vfo_[vfo_select_];
        else if (data[0] <= 1)
            vfo_select_ = data[0];
        else
            return reply(controller_, {NG});
    }
    memory_mode_ = false;
    return reply(controller_, {OK});
}

// Memory numbers: one BCD byte below 100, else two bytes, high pair first.
bool civ_radio::select_channel(const byte_string& data)
{
    if (data.empty() || data.size() > 2) return false;
    for (uint8_t b : data)
        if (!bcd_ok(b)) return false;
    // 0x45 is channel 45, and 0x01 0x23 is 1 * 100 + 23 = 123. channel_ changes only after all
    // tests pass, so a refused number keeps the old selection.
    const int channel = data.size() == 1 ? from_bcd(data[0]) : from_bcd(data[0]) * 100 + from_bcd(data[1]);
    if (channel >= options_.channels) return false;
    channel_ = channel;
    return true;
}

byte_string civ_radio::answer_memory(uint8_t cmd, const byte_string& data)
{
    const std::string name = "memory " + std::to_string(channel_);
    switch (cmd) {
    case C_MEMORY:
        // Without a number the last selected channel is used again.
        if (!data.empty() && !select_channel(data)) return reply(controller_, {NG});
        memory_mode_ = true;
        // A fresh copy each time: changes to the working copy that were not written are lost, even
        // when the same channel is selected again.
        memory_work_ = memory_[size_t(channel_)];
        break;
    case C_MEM_WRITE:
        // With an empty operating setting nothing is stored, yet the answer is still OK.
        if (!operating().empty) {
            memory_[size_t(channel_)] = operating();
            event(name + " written: " + mhz_text(operating().hz) + " mode " + hex_text(operating().mode));
        }
        break;
    case C_MEM_TO_VFO:
        if (memory_[size_t(channel_)].empty) return reply(controller_, {NG});
        vfo_[vfo_select_] = memory_[size_t(channel_)];
        memory_mode_ = false;
        break;
    default: // C_MEM_CLEAR
        memory_[size_t(channel_)] = radio_setting{};
        // The working copy is cleared too, or memory mode would go on reporting the cleared
        // channel's frequency.
        if (memory_mode_) memory_work_ = radio_setting{};
        event(name + " cleared");
        break;
    }
    return reply(controller_, {OK});
}

// The squelch opens and the meter rises where the signal plan has a signal.
// An OptoScan reports its level as 135 - 10 x level (lower is stronger, 255
// for nothing); ICOM receivers as an S-meter reading of 0..255, S9 at 120 and
// S9+60 dB at 241, so plan levels 1..9 are S-units and 10..12 are 20 dB
// steps over S9.
byte_string civ_radio::answer_signal(const byte_string& data)
{
    if (data.size() != 1) return reply(controller_, {NG});
    const int level = heard_level();
    if (data[0] == S_SQUELCH) return reply(controller_, {C_SIGNAL, S_SQUELCH, uint8_t(level > 0 ? 1 : 0)});
    if (data[0] != S_LEVEL) return reply(controller_, {NG});
    // Worked values: level 5 is 135 - 50 = 85 on an OptoScan and (600 + 4) / 9 = 67 on an ICOM
    // receiver. Level 10 is 120 + 122 / 3 = 160 there, and levels above 12 stay at 241. The added
    // 4 and 1 round to the nearest whole number.
    int value;
    if (options_.protocol == sim_protocol::optoscan)
        value = level > 0 ? 135 - 10 * level : 255;
    else
        value = level <= 9 ? (level * 120 + 4) / 9 : 120 + ((std::min(level, 12) - 9) * 121 + 1) / 3;
    // Sent as two BCD bytes, hundreds first: 241 goes out as 02 41.
    return reply(controller_, {C_SIGNAL, S_LEVEL, uint8_t(value / 100), to_bcd(value % 100)});
}

byte_string civ_radio::tune(uint64_t hz)
{
    // The tuning and its event take place even on a silent radio; only the report is held back.
    operating().hz = hz;
    operating().empty = false;
    event("tuned to " + mhz_text(hz));
    if (options_.silent) return {};
    byte_string body = {C_TRANSFER_FREQ};
    append(body, hz_to_bcd(hz));
    return reply(BROADCAST, body);
}
