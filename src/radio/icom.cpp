// SPDX-License-Identifier: GPL-3.0-or-later
// ICOM CI-V and OptoScan driver.
#include "radio/icom.h"

#include "core/state.h"
#include "core/window_port.h"
#include "os/thread.h"
#include "radio/radio.h"
#include "radio/serial.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string>

namespace {

constexpr uint8_t CIV_PREAMBLE = 0xFE;
constexpr uint8_t CIV_END = 0xFD;
constexpr uint8_t CIV_CONTROLLER = 0x00; // this program's bus address
constexpr uint8_t CIV_NG = 0xFA;
constexpr uint8_t CIV_SEPARATOR = 0x2D; // between the two edges of a band-edge reply
constexpr uint8_t CIV_EMPTY = 0xFF;     // frequency data of an empty channel

// Commands (offset 4) and sub-commands (offset 5).
constexpr uint8_t C_TRANSFER_FREQ = 0x00; // no answer; also the radio's own frequency report
constexpr uint8_t C_TRANSFER_MODE = 0x01; // no answer; also the radio's own mode report
constexpr uint8_t C_READ_EDGES = 0x02;
constexpr uint8_t C_READ_FREQ = 0x03;
constexpr uint8_t C_READ_MODE = 0x04;
constexpr uint8_t C_SET_FREQ = 0x05;
constexpr uint8_t C_SET_MODE = 0x06;
constexpr uint8_t C_SELECT_VFO = 0x07;
constexpr uint8_t C_SELECT_MEM = 0x08;
constexpr uint8_t C_MEM_WRITE = 0x09;
constexpr uint8_t C_MEM_CLEAR = 0x0B;
constexpr uint8_t C_READ_SIGNAL = 0x15;
constexpr uint8_t S_SQUELCH = 0x01;
constexpr uint8_t S_LEVEL = 0x02;
constexpr uint8_t C_OPTO_CONTROL = 0x7F;
constexpr uint8_t S_OPTO_LOCAL = 0x01;
constexpr uint8_t S_OPTO_REMOTE = 0x02;

constexpr int OFS_TO = 2;
constexpr int OFS_FROM = 3;
constexpr int OFS_COMMAND = 4;
constexpr int OFS_DATA = 5;
constexpr int FRAME_OVERHEAD = 5; // FE FE to from ... FD

constexpr int SETTLE_MS = 32;     // pause between the two frames of a read or a tune (fixed pace)
constexpr int VFO_SWITCH_MS = 50; // the radio's time to answer a VFO switch

// Radio mode number m per program mode; m 0..5 is sent as the byte m, m 6..
// as 05 and m - 6. ORDER MODULATION
constexpr uint8_t icom_mode[] = {8, 8, 5, 2, 0, 1, 6, 3, 4, 7};
static_assert(std::size(icom_mode) == MODULATION_COUNT);
constexpr uint8_t MODE_SINGLE_MAX = 5;
constexpr uint8_t MODE_EXTENDED = 0x05;
// Program mode per decoded index (mode byte, plus filter byte + 1).
constexpr int icom_mode_index[] = {4, 5, 3, 7, 8, 2, 6, 9, 1, 9};
constexpr int ICOM_MODE_CODES = int(std::size(icom_mode_index));
constexpr uint8_t FILTER_LIMIT = 4; // a byte below this after the mode is a filter

uint8_t bcd(int value)
{
    return uint8_t((value / 10) << 4 | value % 10);
}

bool bcd_ok(uint8_t b)
{
    return (b >> 4) <= 9 && (b & 0x0F) <= 9;
}

uint8_t radio_address()
{
    const int slot = radio_select < RADIO_SLOTS ? int(radio_select) : 0;
    return uint8_t(radio_txadr[slot] & 0xFF);
}

civ_frame command(std::initializer_list<uint8_t> body)
{
    return civ_command(radio_address(), body.begin(), int(body.size()));
}

// One request; a frame of length 0 (nothing to say) sends nothing.
void send_frame(const civ_frame& frame, uint8_t expect, int32_t wait)
{
    if (frame.length == 0) return;
    serial_req(SREQ_SEND, frame.bytes, frame.length, expect, wait);
}

// A reply to this program from the selected radio; anything else (the echo
// of our own commands, other stations, garbage) is not for us.
bool from_radio(const uint8_t* f, int len)
{
    return len > FRAME_OVERHEAD && f[0] == CIV_PREAMBLE && f[1] == CIV_PREAMBLE && f[OFS_TO] == CIV_CONTROLLER &&
           f[OFS_FROM] == radio_address();
}

bool read_signal(const uint8_t* f, int len)
{
    if (len < 7) return false;
    if (f[OFS_DATA] == S_SQUELCH) {
        if (len < 8) return false;
        radio_return_data.signal = f[6] != 0 ? 9 : 0;
    } else if (f[OFS_DATA] == S_LEVEL) {
        if (len < 9 || !bcd_ok(f[6]) || !bcd_ok(f[7])) return false;
        // An OptoScan level weaker than its scale (negative) is no signal.
        radio_return_data.signal =
            selected_protocol() == PROT_OPTOSCAN ? std::max(0, opto_level(f[6], f[7])) : icom_meter_level(f[6], f[7]);
    } else {
        return true;
    }
    radio_return_data.flags |= RR_SIGNAL;
    return true;
}

// Applies a complete reply; false for a malformed one.
bool read_reply(const uint8_t* f, int len)
{
    switch (f[OFS_COMMAND]) {
    case C_TRANSFER_FREQ:
    case C_READ_FREQ:
    case C_SET_FREQ: {
        uint32_t freq;
        if (!cvt_icom_freq(f + OFS_DATA, len - OFS_DATA - 1, freq)) return false;
        radio_return_data.freq = freq;
        radio_return_data.flags |= RR_FREQ;
        return true;
    }
    case C_TRANSFER_MODE:
    case C_READ_MODE:
    case C_SET_MODE: {
        if (len < 7) return false;
        const int mode = icom_mode_decode(f[OFS_DATA], f[OFS_DATA + 1]);
        if (mode >= 0) {
            radio_return_data.mode = mode;
            radio_return_data.flags |= RR_MODE;
        }
        return true;
    }
    case C_READ_EDGES:
        return true;
    case C_READ_SIGNAL:
        return read_signal(f, len);
    case CIV_NG:
        return true;
    default: // FB (OK) and every other answer
        radio_return_data.flags = RR_ACK;
        return true;
    }
}

int discard()
{
    packetndx = -1;
    return 0;
}

// A reply in the middle of an operation is read: at the fast pace the link
// goes on at once (at the fixed pace it waits up to 100 ms for the whole
// operation's hand-back).
void intermediate_reply_taken()
{
    if (link_pace == PACE_FAST) reply_taken();
}

// Reads the squelch state when asked to; the level only matters while the
// squelch (or the carrier-detect line) says a signal is there. True when
// one of them said so.
bool read_squelch_and_level(int ask)
{
    if (ask) {
        send_frame(command({C_READ_SIGNAL, S_SQUELCH}), RR_SIGNAL, SETTLE_MS);
        intermediate_reply_taken();
    }
    const bool open = (radio_return_data.flags & RR_SIGNAL) && radio_return_data.signal != 0;
    if (open) send_frame(command({C_READ_SIGNAL, S_LEVEL}), RR_SIGNAL, SETTLE_MS);
    return open;
}

} // namespace

civ_frame civ_command(uint8_t address, const uint8_t* body, int count)
{
    civ_frame f;
    if (count < 0 || count > CIV_FRAME_MAX - FRAME_OVERHEAD) return f;
    f.bytes[0] = CIV_PREAMBLE;
    f.bytes[1] = CIV_PREAMBLE;
    f.bytes[OFS_TO] = address;
    f.bytes[OFS_FROM] = CIV_CONTROLLER;
    std::copy(body, body + count, f.bytes + OFS_COMMAND);
    f.bytes[OFS_COMMAND + count] = CIV_END;
    f.length = count + FRAME_OVERHEAD;
    return f;
}

int icom_channel_bytes(int channel, uint8_t out[2])
{
    if (channel < 0 || channel > 9999) return 0;
    const int high = channel / 100, low = channel % 100;
    if (high == 0) {
        out[0] = bcd(low);
        return 1;
    }
    // ICOM receivers read the high pair first: 123 is 01 23.
    out[0] = bcd(high);
    out[1] = bcd(low);
    return 2;
}

civ_frame icom_select_mem_frame(uint8_t address, int channel)
{
    uint8_t body[3] = {C_SELECT_MEM};
    const int n = icom_channel_bytes(channel, body + 1);
    if (n == 0) return civ_frame{};
    return civ_command(address, body, 1 + n);
}

civ_frame icom_freq_frame(uint8_t address, uint32_t freq)
{
    uint8_t body[6] = {C_TRANSFER_FREQ};
    uint64_t hz = uint64_t(freq) * 10;
    for (int i = 1; i <= 5; ++i) { // the 10 GHz digit is left over and dropped
        const int low = int(hz % 10);
        hz /= 10;
        const int high = int(hz % 10);
        hz /= 10;
        body[i] = uint8_t(high << 4 | low);
    }
    return civ_command(address, body, 6);
}

int icom_mode_bytes(int mode, uint8_t out[2])
{
    const uint8_t m = icom_mode[mode_index(mode)];
    if (m <= MODE_SINGLE_MAX) {
        out[0] = m;
        return 1;
    }
    out[0] = MODE_EXTENDED;
    out[1] = uint8_t(m - MODE_SINGLE_MAX - 1);
    return 2;
}

civ_frame icom_mode_frame(uint8_t address, int mode, bool ack)
{
    uint8_t body[3] = {ack ? C_SET_MODE : C_TRANSFER_MODE};
    const int n = icom_mode_bytes(mode, body + 1);
    return civ_command(address, body, 1 + n);
}

int icom_mode_decode(uint8_t a, uint8_t b)
{
    const int index = b < FILTER_LIMIT ? a + b + 1 : a;
    return index < ICOM_MODE_CODES ? icom_mode_index[index] : -1;
}

bool cvt_icom_freq(const uint8_t* data, int count, uint32_t& freq)
{
    if (count >= 1 && data[0] == CIV_EMPTY) {
        freq = 0;
        return true;
    }
    const int n = int(std::find(data, data + std::max(count, 0), CIV_SEPARATOR) - data);
    if (n < 4 || n > 5) return false;
    uint64_t hz = 0;
    for (int i = n - 1; i >= 0; --i) {
        if (!bcd_ok(data[i])) return false;
        hz = hz * 100 + (data[i] >> 4) * 10 + (data[i] & 0x0F);
    }
    freq = uint32_t(hz / 10);
    return true;
}

int opto_level(uint8_t hundreds, uint8_t tens_units)
{
    const int level = 100 * (hundreds & 0x0F) + 10 * (tens_units >> 4) + (tens_units & 0x0F);
    return (125 - level) / 10 + 1;
}

int icom_meter_level(uint8_t hundreds, uint8_t tens_units)
{
    constexpr int S9 = 120, S9_PLUS_60 = 241, S9_LEVEL = 9, DB20_STEPS = 3;
    const int value = 100 * (hundreds & 0x0F) + 10 * (tens_units >> 4) + (tens_units & 0x0F);
    if (value <= S9) return (value * S9_LEVEL + S9 / 2) / S9;
    const int span = S9_PLUS_60 - S9;
    return std::min(SIGNAL_LEVEL_MAX, S9_LEVEL + ((value - S9) * DB20_STEPS + span / 2) / span);
}

int icom_packet()
{
    const int n = packetndx;
    if (n < 0 || n >= HEXPACKET_SIZE) return 0;
    const uint8_t newest = hexpacket[n];
    if (n == 0 && newest != CIV_PREAMBLE) return discard(); // line noise between frames
    if (newest != CIV_END) return 0;
    if (!from_radio(hexpacket, n + 1) || !read_reply(hexpacket, n + 1)) return discard();
    resend_flag = hexpacket[OFS_COMMAND] == CIV_NG ? 1 : 0;
    return 1;
}

void icom_start()
{
    // Frames take the radio's address from its slot when they are built, so
    // requests queued before this start already go to the right radio.
    keep_wait(0);
}

int icom_stop()
{
    return 0;
}

void icom_signal(int ask)
{
    // An open squelch (or a high carrier-detect line) is a signal, however
    // low the meter reads.
    if (read_squelch_and_level(ask) && (radio_return_data.flags & RR_SIGNAL) && radio_return_data.signal == 0)
        radio_return_data.signal = 1;
}

void icom_select_mem()
{
    send_frame(icom_select_mem_frame(radio_address(), memory_channel), RR_ACK, 0);
}

void icom_get_vfo_freq()
{
    send_frame(command({C_READ_FREQ}), RR_FREQ, 0);
    intermediate_reply_taken();
    fixed_pause(SETTLE_MS);
    send_frame(command({C_READ_MODE}), RR_MODE, 0);
}

void icom_get_mem()
{
    icom_select_mem();
    // Without an acknowledged select the VFO would be read in the channel's
    // place: a channel the radio refuses reads as nothing.
    if (!(radio_return_data.flags & RR_ACK)) {
        radio_return_data.flags = 0;
        if (com_handle != 0)
            display_message("Channel " + std::to_string(int(memory_channel)) +
                            " not selected by the radio: nothing read");
        return;
    }
    intermediate_reply_taken();
    os_yield();
    icom_get_vfo_freq();
}

void icom_set_vfo_freq()
{
    send_frame(icom_freq_frame(radio_address(), vfo_freq), 0, 0);
    fixed_pause(SETTLE_MS);
    const bool acknowledged = ack != 0;
    send_frame(icom_mode_frame(radio_address(), vfo_mode, acknowledged), acknowledged ? RR_ACK : 0,
               acknowledged ? SETTLE_MS : 0);
}

void icom_select_vfo()
{
    send_frame(command({C_SELECT_VFO, uint8_t(vfo_select & 0xFF)}), 0, SETTLE_MS);
    os_sleep(VFO_SWITCH_MS);
    serial_req(SREQ_LISTEN, nullptr, 0, 0, KEEP_WAIT); // takes the radio's answer off the line
}

void icom_store()
{
    keep_wait(SETTLE_MS);
    select_mem_chan();
    // Writing without an acknowledged select would overwrite whatever
    // channel the radio had selected before.
    if (!(radio_return_data.flags & RR_ACK)) {
        display_message("Channel " + std::to_string(int(memory_channel)) +
                        " not selected by the radio: nothing stored");
        return;
    }
    if (vfo_freq != 0) {
        set_vfo_freq();
        send_frame(command({C_MEM_WRITE}), RR_ACK, KEEP_WAIT);
    } else {
        send_frame(command({C_MEM_CLEAR}), RR_ACK, KEEP_WAIT);
    }
}

void opto_start()
{
    send_frame(command({C_OPTO_CONTROL, S_OPTO_REMOTE}), RR_ACK, SETTLE_MS);
}

int opto_stop()
{
    send_frame(command({C_OPTO_CONTROL, S_OPTO_LOCAL}), RR_ACK, SETTLE_MS);
    return 0;
}

void opto_signal(int ask)
{
    read_squelch_and_level(ask);
}

// The OptoScan has no memory of its own.
void opto_store() {}
void opto_get_mem() {}
void opto_select_mem()
{
    radio_return_data.flags = 0;
}
