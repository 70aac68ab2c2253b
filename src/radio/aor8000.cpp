// SPDX-License-Identifier: GPL-3.0-or-later
// AOR AR8000 driver.
#include "radio/aor8000.h"

#include "core/freqtext.h"
#include "core/state.h"
#include "radio/radio.h"
#include "radio/reply_digits.h"
#include "radio/serial.h"

#include <cstdio>
#include <iterator>

namespace {

const char TERM[] = " \r\n"; // ends every command
constexpr int32_t REPLY_WAIT_MS = 32;

// MD character per program mode. ORDER MODULATION
constexpr char ar8_mode[] = "0102435551";
static_assert(std::size(ar8_mode) - 1 == MODULATION_COUNT);
// Program mode per MD digit, indexed by (digit - "0") modulo 8.
constexpr int ar8_mode_decode[8] = {2, 1, 3, 5, 4, 7, 1, 1};

constexpr int BANK_HALF = 50; // channels per letter
constexpr int VALUE = 2;      // a field's value starts after its two-letter name
constexpr int TEXT_LENGTH = 6;
const char NO_TEXT[] = "       ";
constexpr uint32_t EMPTY_BELOW = 10;  // a table frequency below this is an empty channel
constexpr uint8_t SQUELCH_CLOSED = 8; // the level's top bit

bool is_digit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

int hex_digit(uint8_t c)
{
    if (is_digit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool name_is(const uint8_t* field, int count, const char* name)
{
    return count >= VALUE && field[0] == uint8_t(name[0]) && field[1] == uint8_t(name[1]);
}

void read_frequency(const uint8_t* field, int count)
{
    uint32_t hertz;
    if (leading_digits(field + VALUE, count - VALUE, hertz) == 0) return;
    radio_return_data.freq = hertz / 10;
    radio_return_data.flags |= RR_FREQ;
}

void read_channel(const uint8_t* field, int count)
{
    uint32_t number;
    if (count <= VALUE + 1 || leading_digits(field + VALUE + 1, count - VALUE - 1, number) == 0) return;
    const int channel = aor8000_channel_number(field[VALUE], number);
    if (channel < 0) return;
    radio_return_data.channel = channel;
    radio_return_data.flags |= RR_CHANNEL;
}

void read_mode(const uint8_t* field, int count)
{
    const int mode = count > VALUE ? aor8000_mode_decode(field[VALUE]) : -1;
    if (mode < 0) return;
    radio_return_data.mode = mode;
    radio_return_data.flags |= RR_MODE;
}

void read_level(const uint8_t* field, int count)
{
    radio_return_data.signal = count > VALUE + 1 ? aor8000_level(field[VALUE], field[VALUE + 1]) : 0;
    radio_return_data.flags |= RR_SIGNAL;
}

// "---": the recalled channel holds nothing.
void read_empty()
{
    radio_return_data.freq = 0;
    radio_return_data.mode = 0;
    radio_return_data.antenna = 0;
    radio_return_data.flags |= RR_FREQ | RR_MODE | RR_ANT;
}

// One command that waits REPLY_WAIT_MS for its reply; "" sends nothing. The
// radio answers every command, settings with an empty line (EXPECT_ANSWER).
void request(const std::string& command, uint8_t expect)
{
    if (command.empty()) return;
    serial_req(SREQ_SEND, command.data(), int32_t(command.size()), expect, REPLY_WAIT_MS);
}

// Printable characters only: the text ends the command line.
std::string channel_text_field(const std::string& description)
{
    if (description.empty()) return NO_TEXT;
    std::string text = description.substr(0, TEXT_LENGTH);
    for (char& c : text)
        if (uint8_t(c) < 0x20 || uint8_t(c) > 0x7E) c = ' ';
    return text;
}

} // namespace

std::string aor8000_channel_text(int channel)
{
    if (channel < 0 || channel > AOR8000_CHANNEL_MAX) return "";
    const int bank = channel / 100, within = channel % 100;
    const bool upper_half = within >= BANK_HALF;
    char text[8];
    std::snprintf(text, sizeof text, "%c%2.2d", (upper_half ? 'a' : 'A') + bank, within % BANK_HALF);
    return text;
}

int aor8000_channel_number(uint8_t letter, uint32_t number)
{
    if (number >= uint32_t(BANK_HALF)) return -1;
    if (letter >= 'A' && letter <= 'Z') return (letter - 'A') * 100 + int(number);
    if (letter >= 'a' && letter <= 'z') return (letter - 'a') * 100 + int(number) + BANK_HALF;
    return -1;
}

std::string aor8000_select_mem_command(int channel)
{
    const std::string ch = aor8000_channel_text(channel);
    return ch.empty() ? "" : "MR" + ch + TERM;
}

std::string aor8000_vfo_command(bool vfo_b)
{
    return std::string(vfo_b ? "VB" : "VA") + TERM;
}

std::string aor8000_tune_command(uint32_t freq, uint32_t step, int mode, int antenna, bool vfo_b)
{
    char text[64];
    std::snprintf(text, sizeof text, "V%c%9.9lu0 ST%6.6llu AU0 MD%c AT%d%s", vfo_b ? 'B' : 'A', (unsigned long)freq,
                  (unsigned long long)step * 10, aor8000_mode_char(mode), antenna != 0, TERM);
    return text;
}

std::string aor8000_placeholder_command(int channel)
{
    const std::string ch = aor8000_channel_text(channel);
    if (ch.empty()) return "";
    return "MX" + ch + " RF0000000100 ST000050 AU0 MD0 AT0 TM" + NO_TEXT + TERM;
}

std::string aor8000_delete_command()
{
    return std::string("MQ") + TERM;
}

std::string aor8000_write_command(int channel, bool pass, uint32_t freq, uint32_t step, int mode, int antenna,
                                  const std::string& text)
{
    const std::string ch = aor8000_channel_text(channel);
    if (ch.empty()) return "";
    char fields[96];
    std::snprintf(fields, sizeof fields, " MP%d RF%10.10llu ST%6.6llu MD%c AT%d TM", pass,
                  (unsigned long long)freq * 10, (unsigned long long)step * 10, aor8000_mode_char(mode), antenna != 0);
    return "MX" + ch + fields + channel_text_field(text) + TERM;
}

char aor8000_mode_char(int mode)
{
    return ar8_mode[mode_index(mode)];
}

int aor8000_mode_decode(uint8_t c)
{
    return is_digit(c) ? ar8_mode_decode[(c - '0') % 8] : -1;
}

int aor8000_level(uint8_t high, uint8_t low)
{
    const int h = hex_digit(high), d = hex_digit(low);
    if (h < 0 || d < 0 || h >= SQUELCH_CLOSED) return 0;
    return (h * 16 + d) / 5 + 1;
}

void aor8000_field(const uint8_t* field, int count)
{
    if (count <= 1) { // the empty field between line ends, or a lone character
        radio_return_data.flags |= RR_ACK;
        return;
    }
    if (field[0] == '-')
        read_empty();
    else if (name_is(field, count, "AT")) {
        radio_return_data.antenna = count > VALUE && field[VALUE] == '1';
        radio_return_data.flags |= RR_ANT;
    } else if (name_is(field, count, "LM"))
        read_level(field, count);
    else if (name_is(field, count, "MD"))
        read_mode(field, count);
    else if (name_is(field, count, "MX") || name_is(field, count, "MR"))
        read_channel(field, count);
    else if (name_is(field, count, "RF") || name_is(field, count, "VA") || name_is(field, count, "VB"))
        read_frequency(field, count);
    // MP, ST, AU, TM and the rest tell nothing the program uses.
}

int aor8000_packet()
{
    const int n = packetndx;
    if (n < 0 || n >= HEXPACKET_SIZE) return 0;
    const uint8_t newest = hexpacket[n];
    if (newest == '*') return 1; // the radio's "nothing to say"
    const bool delimiter = newest == ' ' || newest == '\r' || newest == '\n';
    if (!delimiter && (newest < 0x20 || newest > 'z')) {
        // Line noise spoils the whole reply: what it told so far is dropped,
        // and the flag stays up until the command goes out again (sending
        // clears it), so the rest of the reply tells nothing.
        radio_return_data.flags = 0;
        resend_flag = 1;
        return 1;
    }
    if (!delimiter) return 0;
    // "?" is the radio refusing the command: it goes out again, and a radio
    // that refuses it every time has refused it.
    if (n == 1 && hexpacket[0] == '?') {
        radio_return_data.flags = 0;
        resend_flag = 1;
        return 1;
    }
    if (resend_flag != 1) aor8000_field(hexpacket, n);
    return 1;
}

void aor8000_start()
{
    // A blank and a carriage return wake the radio's interface.
    const std::string wake(TERM, 2);
    request(wake, EXPECT_ANSWER);
}

int aor8000_stop()
{
    return 0;
}

void aor8000_signal(int ask)
{
    if (ask) request(std::string("LM") + TERM, RR_SIGNAL);
}

void aor8000_store()
{
    const int channel = memory_channel;
    if (!frequency || channel < 0 || channel > AOR8000_CHANNEL_MAX) return;
    if (frequency[channel] < EMPTY_BELOW) {
        // The radio cannot write an empty channel: write a placeholder and delete it.
        request(aor8000_placeholder_command(channel), EXPECT_ANSWER);
        request(aor8000_delete_command(), EXPECT_ANSWER);
        return;
    }
    const uint8_t flags = c_flags[channel];
    request(aor8000_write_command(channel, !(flags & CF_VALID), frequency[channel], vfo_step, modulation[channel],
                                  (flags & CF_ANTEN) != 0, svc_text(service[channel])),
            EXPECT_ANSWER);
}

void aor8000_select_mem()
{
    request(aor8000_select_mem_command(memory_channel), RR_ANT);
}

void aor8000_get_mem()
{
    const int channel = memory_channel;
    request(aor8000_select_mem_command(channel), RR_ANT);
    // The radio recalls the next channel that holds something when asked
    // for an empty one.
    if ((radio_return_data.flags & RR_CHANNEL) && radio_return_data.channel != channel) {
        radio_return_data.freq = 0;
        radio_return_data.channel = channel;
        radio_return_data.flags |= RR_FREQ;
    }
}

void aor8000_select_vfo()
{
    request(aor8000_vfo_command(vfo_select != 0), EXPECT_ANSWER);
}

void aor8000_get_vfo_freq()
{
    request(aor8000_vfo_command(vfo_select != 0), RR_ANT);
}

void aor8000_set_vfo_freq()
{
    // Tuning keeps the wait the previous request left.
    const std::string tune = aor8000_tune_command(vfo_freq, vfo_step, vfo_mode, vfo_ant, vfo_select != 0);
    serial_req(SREQ_SEND, tune.data(), int32_t(tune.size()), EXPECT_ANSWER, KEEP_WAIT);
}
