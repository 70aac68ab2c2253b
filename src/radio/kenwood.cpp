// SPDX-License-Identifier: GPL-3.0-or-later
// Kenwood driver.
#include "radio/kenwood.h"

#include "core/state.h"
#include "core/window_port.h"
#include "radio/radio.h"
#include "radio/reply_digits.h"
#include "radio/serial.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

namespace {

constexpr uint8_t TERMINATOR = ';';
constexpr int REPLY_LONGEST = 40; // packetndx past this without a ";" is line noise
constexpr int32_t REPLY_WAIT_MS = 32;

// Mode character per program mode. ORDER MODULATION
constexpr char ken_mode[] = "4445123365";
static_assert(std::size(ken_mode) - 1 == MODULATION_COUNT);
// Program mode per mode digit, indexed by its character code modulo 8.
constexpr int ken_mode_decode[8] = {3, 4, 5, 7, 1, 3, 8, 3};

// Fields of the replies: offsets from the name's first letter, inclusive.
// A frequency field is the first ten of the eleven digits of hertz, which
// makes it a count of 10 Hz steps.
constexpr int FREQ_FIRST = 2, FREQ_LAST = 11; // FA, FB, IF
constexpr int IF_CHANNEL_FIRST = 26, IF_CHANNEL_LAST = 27;
constexpr int IF_MODE = 29;
constexpr int MR_CHANNEL_FIRST = 3, MR_CHANNEL_LAST = 5;
constexpr int MR_FREQ_FIRST = 6, MR_FREQ_LAST = 15;
constexpr int MR_MODE = 17;
constexpr int SM_FIRST = 2, SM_LAST = 5;
constexpr int BY_FLAG = 2;

const std::string BUSY_QUERY = "BY;";  // squelch open?
const std::string METER_QUERY = "SM;"; // S-meter
const std::string INFO_QUERY = "IF;";  // frequency, mode and memory channel

bool channel_ok(int channel)
{
    return channel >= 0 && channel <= KENWOOD_CHANNEL_MAX;
}

bool is_digit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

// The number in reply[first..last]; false when the field is missing or
// does not start with a digit.
bool field(const uint8_t* reply, int count, int first, int last, uint32_t& value)
{
    if (first >= count) return false;
    return leading_digits(reply + first, std::min(count, last + 1) - first, value) > 0;
}

void read_frequency(const uint8_t* reply, int count, int first, int last)
{
    uint32_t freq;
    if (!field(reply, count, first, last, freq)) return;
    radio_return_data.freq = freq;
    radio_return_data.flags |= RR_FREQ;
}

void read_mode(const uint8_t* reply, int count, int at)
{
    const int mode = at < count ? kenwood_mode_decode(reply[at]) : -1;
    if (mode < 0) return;
    radio_return_data.mode = mode;
    radio_return_data.flags |= RR_MODE;
}

void information_reply(const uint8_t* reply, int count)
{
    uint32_t channel;
    // While the radio's own memory is scanned, the radio says which channel it
    // is on; set here, on the serial thread.
    if (memory_select == 0 && field(reply, count, IF_CHANNEL_FIRST, IF_CHANNEL_LAST, channel))
        memory_channel = int32_t(channel);
    read_frequency(reply, count, FREQ_FIRST, FREQ_LAST);
    read_mode(reply, count, IF_MODE);
}

void memory_reply(const uint8_t* reply, int count)
{
    uint32_t channel;
    if (field(reply, count, MR_CHANNEL_FIRST, MR_CHANNEL_LAST, channel)) {
        radio_return_data.channel = int32_t(channel);
        radio_return_data.flags |= RR_CHANNEL;
    }
    read_frequency(reply, count, MR_FREQ_FIRST, MR_FREQ_LAST);
    read_mode(reply, count, MR_MODE);
}

void busy_reply(const uint8_t* reply, int count)
{
    if (count <= BY_FLAG || !is_digit(reply[BY_FLAG])) return;
    radio_return_data.signal = reply[BY_FLAG] - '0';
    radio_return_data.flags |= RR_SIGNAL;
}

void meter_reply(const uint8_t* reply, int count)
{
    uint32_t meter;
    if (!field(reply, count, SM_FIRST, SM_LAST, meter)) return;
    radio_return_data.signal = int32_t(meter / 2);
    radio_return_data.flags |= RR_SIGNAL;
}

// One command that waits REPLY_WAIT_MS for its reply; "" sends nothing.
void request(const std::string& command, uint8_t expect)
{
    if (command.empty()) return;
    serial_req(SREQ_SEND, command.data(), int32_t(command.size()), expect, REPLY_WAIT_MS);
}

void select_channel(int channel)
{
    request(kenwood_select_mem_command(channel), 0);
}

} // namespace

std::string kenwood_select_mem_command(int channel)
{
    if (!channel_ok(channel)) return "";
    char text[16];
    std::snprintf(text, sizeof text, "FN2;MC%3.3d;", channel);
    return text;
}

std::string kenwood_read_mem_command(int channel)
{
    if (!channel_ok(channel)) return "";
    char text[16];
    std::snprintf(text, sizeof text, "MR%4.4d;", channel);
    return text;
}

std::string kenwood_write_mem_command(int channel, uint32_t freq, int mode)
{
    if (!channel_ok(channel)) return "";
    char text[32];
    std::snprintf(text, sizeof text, "MW0%3.3d%10.10lu0%c00010;", channel, (unsigned long)freq,
                  freq == 0 ? '0' : kenwood_mode_char(mode));
    return text;
}

std::string kenwood_tune_command(uint32_t freq, int mode, bool vfo_b)
{
    char text[32];
    std::snprintf(text, sizeof text, "F%c%10.10lu0;MD%c;", vfo_b ? 'B' : 'A', (unsigned long)freq,
                  kenwood_mode_char(mode));
    return text;
}

std::string kenwood_function_command(bool vfo_b)
{
    return vfo_b ? "FN1;" : "FN0;";
}

std::string kenwood_receive_command(bool vfo_b)
{
    return vfo_b ? "FR1;" : "FR0;";
}

char kenwood_mode_char(int mode)
{
    return ken_mode[mode_index(mode)];
}

int kenwood_mode_decode(uint8_t c)
{
    return is_digit(c) ? ken_mode_decode[c % 8] : -1;
}

void kenwood_reply(const uint8_t* reply, int count)
{
    resend_flag = 0;
    radio_return_data.flags = 0;
    if (count <= 0) return; // a lone ";"
    const uint8_t second = count > 1 ? reply[1] : 0;
    switch (reply[0]) {
    case '?': // command error
    case 'E': // communication error
    case 'O': // overflow
        resend_flag = 1;
        break;
    case 'B':
        if (second == 'Y') busy_reply(reply, count);
        break;
    case 'F':
        // FR, FT and FN name a VFO, not a frequency.
        if (second == 'A' || second == 'B') read_frequency(reply, count, FREQ_FIRST, FREQ_LAST);
        break;
    case 'I':
        if (second == 'F') information_reply(reply, count);
        break;
    case 'M':
        if (second == 'R') memory_reply(reply, count);
        break;
    case 'S':
        if (second == 'M') meter_reply(reply, count);
        break;
    default: // ID, BC and the rest tell nothing the program uses
        break;
    }
}

int kenwood_packet()
{
    const int n = packetndx;
    if (n < 0 || n >= HEXPACKET_SIZE) return 0;
    if (hexpacket[n] != TERMINATOR) {
        if (n > REPLY_LONGEST) packetndx = -1; // no reply is that long: noise, start again
        return 0;
    }
    kenwood_reply(hexpacket, n);
    return 1;
}

void kenwood_start()
{
    keep_wait(REPLY_WAIT_MS);
}

int kenwood_stop()
{
    return 0;
}

void kenwood_signal(int ask)
{
    if (ask) request(BUSY_QUERY, RR_SIGNAL);
    // The S-meter only matters while the squelch (or carrier detect) is open.
    if (!(radio_return_data.flags & RR_SIGNAL) || radio_return_data.signal == 0) return;
    if (ask) reply_taken(); // the busy reply is read
    request(METER_QUERY, RR_SIGNAL);
}

void kenwood_store()
{
    const int channel = memory_channel;
    const std::string write = kenwood_write_mem_command(channel, vfo_freq, vfo_mode);
    if (write.empty()) return;
    select_channel(channel);
    request(write, 0);
}

void kenwood_get_mem()
{
    const int channel = memory_channel;
    request(kenwood_read_mem_command(channel), RR_FREQ);
    // A reply that names another channel is a late answer to an earlier
    // request: taking it would put that channel's contents in this one.
    if ((radio_return_data.flags & RR_CHANNEL) && radio_return_data.channel != channel) {
        display_message("Channel " + std::to_string(channel) + " answered as channel " +
                        std::to_string(int(radio_return_data.channel)) + ": nothing read");
        radio_return_data.flags = 0;
    }
}

void kenwood_select_mem()
{
    select_channel(memory_channel);
}

void kenwood_select_vfo()
{
    const bool vfo_b = vfo_select != 0;
    request(kenwood_function_command(vfo_b), 0);
    request(kenwood_receive_command(vfo_b), 0);
}

void kenwood_get_vfo_freq()
{
    request(INFO_QUERY, RR_FREQ);
}

void kenwood_set_vfo_freq()
{
    // Tuning keeps the wait the previous request left.
    const std::string tune = kenwood_tune_command(vfo_freq, vfo_mode, vfo_select != 0);
    serial_req(SREQ_SEND, tune.data(), int32_t(tune.size()), 0, KEEP_WAIT);
}
