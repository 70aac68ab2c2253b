// SPDX-License-Identifier: GPL-3.0-or-later
// AOR AR3000 driver.
#include "radio/aor3000.h"

#include "core/state.h"
#include "core/window_port.h"
#include "os/thread.h"
#include "radio/radio.h"
#include "radio/reply_digits.h"
#include "radio/serial.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

Shared<int32_t> aor3000_bank;

namespace {

constexpr uint8_t PROMPT = '>';
constexpr uint8_t NOTHING = '*';       // an answer with nothing to say
constexpr uint8_t CHARSET_LAST = '[';  // the radio's answers use blank to "["
constexpr uint8_t SIGNAL_NONE = '%';   // squelch closed
constexpr uint8_t STATUS_MEMORY = '#'; // a status line in memory mode
constexpr uint8_t NOT_UNDERSTOOD = '?';
constexpr uint8_t STATUS_FREQ = 'Y';
constexpr int STATUS_CHANNEL_DIGITS = 2;
constexpr uint8_t ATT_OFF = 'X', ATT_ON = 'W';
constexpr int SHORT_ANSWER = 2; // characters of an answer that only acknowledges

// Letters of the signal answer, A the weakest. A status line starts with one
// of the first twelve when not in memory mode.
constexpr uint8_t LEVEL_FIRST = 'A', LEVEL_LAST = 'P', STATUS_LETTER_LAST = 'L';

constexpr int32_t SIGNAL_WAIT_MS = 32;
constexpr int BANK_SETTLE_MS = 100; // the radio's time to change banks
constexpr int BAD_ANSWER_PAUSE_MS = 32;

// Mode letter per program mode. ORDER MODULATION
constexpr char AOR_mode[] = "NNWALUCCCN";
static_assert(std::size(AOR_mode) - 1 == MODULATION_COUNT);
// Program mode per status character, indexed by (code - 1) modulo 8: the
// digits 1 to 8 and the letters Q to X.
constexpr int AOR_mode_decode[8] = {1, 2, 3, 4, 5, 7, 1, 1};

const std::string SIGNAL_QUERY = "Y\r";
const std::string STATUS_QUERY = "D\r";

bool channel_ok(int channel)
{
    return channel >= 0 && channel <= AOR3000_CHANNEL_MAX;
}

bool is_line_end(uint8_t c)
{
    return c == '\r' || c == '\n' || c == ' ';
}

// The last four characters of "%3.3d<letter>\r": the channel within its
// bank, the letter and the carriage return.
std::string channel_command(int channel, char letter)
{
    if (!channel_ok(channel)) return "";
    char text[8];
    std::snprintf(text, sizeof text, "%2.2d%c\r", channel % 100, letter);
    return text;
}

void read_level(uint8_t c)
{
    radio_return_data.signal = c == SIGNAL_NONE ? 0 : c - LEVEL_FIRST + 1;
    radio_return_data.flags |= RR_SIGNAL;
}

// The attenuator flag, the first X or W before the frequency.
void read_attenuator(const uint8_t* line, const uint8_t* end)
{
    const uint8_t* flag = std::find_if(line, end, [](uint8_t c) { return c == ATT_OFF || c == ATT_ON; });
    if (flag == end) return;
    radio_return_data.antenna = *flag == ATT_ON;
    radio_return_data.flags |= RR_ANT;
}

// "Y", the frequency in 10 Hz steps and, after blanks, the mode character.
void read_tuning(const uint8_t* freq, const uint8_t* end)
{
    uint32_t value;
    const int digits = leading_digits(freq, int(end - freq), value);
    if (digits == 0) return;
    radio_return_data.freq = value;
    radio_return_data.flags |= RR_FREQ;
    const uint8_t* mode = std::find_if(freq + digits, end, [](uint8_t c) { return c != ' '; });
    const int decoded = mode == end ? -1 : aor3000_mode_decode(*mode);
    if (decoded < 0) return;
    radio_return_data.mode = decoded;
    radio_return_data.flags |= RR_MODE;
}

void status_line(const uint8_t* line, int count)
{
    const uint8_t* end = line + count;
    uint32_t number;
    const int bank = aor3000_bank;
    if (line[0] == STATUS_MEMORY && bank > 0 &&
        leading_digits(line + 1, std::min(count - 1, STATUS_CHANNEL_DIGITS), number) > 0) {
        radio_return_data.channel = (bank - 1) * 100 + int32_t(number);
        radio_return_data.flags |= RR_CHANNEL;
    }
    const uint8_t* freq = std::find(line, end, STATUS_FREQ);
    read_attenuator(line, freq);
    if (freq != end) read_tuning(freq + 1, end);
}

// One request, waiting `wait` ms before the reply is looked for.
void request(const std::string& command, uint8_t expect, int32_t wait)
{
    if (command.empty()) return;
    serial_req(SREQ_SEND, command.data(), int32_t(command.size()), expect, wait);
}

// Brings the radio to the channel: its bank first when that is another.
// True when the radio showed the channel's status.
bool recall(int channel)
{
    if (!channel_ok(channel)) return false;
    const int bank = channel / 100 + 1;
    if (bank != aor3000_bank) {
        request(aor3000_bank_command(bank), RR_ACK, 0);
        // Without the bank the recall would land in the old one.
        if (!(radio_return_data.flags & RR_ACK)) return false;
        aor3000_bank = bank;
        reply_taken();
        fixed_pause(BANK_SETTLE_MS);
    }
    radio_return_data.flags = 0;
    request(aor3000_recall_command(channel), RR_MODE, delay1 * 32);
    return (radio_return_data.flags & RR_MODE) != 0;
}

} // namespace

std::string aor3000_bank_command(int bank)
{
    if (bank < 1 || bank > AOR3000_BANKS) return "";
    return std::to_string(bank) + "X\r";
}

std::string aor3000_recall_command(int channel)
{
    return channel_command(channel, 'Z');
}

std::string aor3000_write_command(int channel)
{
    return channel_command(channel, 'M');
}

std::string aor3000_tune_command(uint32_t freq, int mode, int antenna)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%10.10lu0", (unsigned long)freq); // c0 (10 GHz) .. c10 (1 Hz)
    char text[16];
    std::snprintf(text, sizeof text, "%c%.4s.%.5s%c\r", antenna ? 'R' : 'T', digits + 1, digits + 5,
                  aor3000_mode_char(mode));
    return text;
}

char aor3000_mode_char(int mode)
{
    return AOR_mode[mode_index(mode)];
}

int aor3000_mode_decode(uint8_t c)
{
    const bool digit = c >= '1' && c <= '8', letter = c >= 'Q' && c <= 'X';
    return digit || letter ? AOR_mode_decode[(c - 1) % 8] : -1;
}

bool aor3000_answer(const uint8_t* answer, int count)
{
    resend_flag = 0;
    radio_return_data.flags = 0;
    // The radio's line ends around the answer carry nothing.
    const uint8_t* first = std::find_if(answer, answer + count, [](uint8_t c) { return !is_line_end(c); });
    const uint8_t* last = answer + count;
    while (last > first && is_line_end(last[-1])) --last;
    const int length = int(last - first);
    const uint8_t c = length > 0 ? *first : 0;
    const bool level_letter = c >= LEVEL_FIRST && c <= LEVEL_LAST;
    if (c == NOT_UNDERSTOOD) { // refused: the command goes out again
        resend_flag = 1;
        return true;
    }
    if (length == 1 && (c == SIGNAL_NONE || level_letter)) {
        read_level(c);
        return true;
    }
    if (length <= SHORT_ANSWER) {
        radio_return_data.flags = RR_ACK;
        return true;
    }
    if (c == SIGNAL_NONE) {
        read_level(c);
        return true;
    }
    if (c != STATUS_MEMORY && !(c >= LEVEL_FIRST && c <= STATUS_LETTER_LAST)) return false;
    status_line(first, length);
    return true;
}

int aor3000_packet()
{
    const int n = packetndx;
    if (n < 0 || n >= HEXPACKET_SIZE) return 0;
    const uint8_t newest = hexpacket[n];
    const bool in_charset = newest == '\r' || newest == '\n' || (newest >= ' ' && newest <= CHARSET_LAST);
    if (newest == NOTHING || !in_charset) {
        // Lower-case letters and control characters are none of the radio's:
        // they end the answer with nothing learnt.
        resend_flag = 0;
        return 1;
    }
    if (newest != PROMPT) return 0; // the answer goes on, across lines
    if (aor3000_answer(hexpacket, n)) return 1;
    std::string text(reinterpret_cast<const char*>(hexpacket), size_t(n));
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    text.erase(text.find_last_not_of(' ') + 1);
    display_message("rcvd bad packet: " + text);
    os_sleep(BAD_ANSWER_PAUSE_MS);
    packetndx = -1;
    return 1;
}

void aor3000_start()
{
    aor3000_bank = 0;
    keep_wait(SIGNAL_WAIT_MS);
}

int aor3000_stop()
{
    return 0;
}

void aor3000_signal(int)
{
    request(SIGNAL_QUERY, RR_SIGNAL, SIGNAL_WAIT_MS);
}

void aor3000_store()
{
    const int channel = memory_channel;
    if (vfo_freq == 0) return; // the radio cannot empty a channel
    if (!recall(channel)) {
        if (com_handle != 0 && channel_ok(channel))
            display_message("Channel " + std::to_string(channel) + " not selected by the radio: nothing stored");
        return;
    }
    radio_return_data.flags = 0; // the recalled channel is not the VFO's business
    reply_taken();
    set_vfo_freq();
    request(aor3000_write_command(channel), RR_ACK, 0);
}

void aor3000_get_mem()
{
    const int channel = memory_channel;
    select_mem_chan();
    // Without the channel's status line the radio did not go there.
    if (!(radio_return_data.flags & RR_MODE)) {
        radio_return_data.flags = 0;
        if (com_handle != 0 && channel_ok(channel))
            display_message("Channel " + std::to_string(channel) + " not selected by the radio: nothing read");
        return;
    }
    // Asked for an empty channel, the radio shows another one.
    if ((radio_return_data.flags & RR_CHANNEL) && radio_return_data.channel != channel) {
        radio_return_data.freq = 0;
        radio_return_data.channel = channel;
        radio_return_data.flags |= RR_FREQ;
    }
}

void aor3000_select_mem()
{
    recall(memory_channel);
}

void aor3000_select_vfo() {}

void aor3000_get_vfo_freq()
{
    request(STATUS_QUERY, RR_MODE, delay1 * 32);
}

void aor3000_set_vfo_freq()
{
    const std::string tune = aor3000_tune_command(vfo_freq, vfo_mode, vfo_ant);
    // The radio ends every answer with its prompt, also when nothing waits for it.
    request(tune, ack ? RR_ACK : EXPECT_ANSWER, 0);
}
