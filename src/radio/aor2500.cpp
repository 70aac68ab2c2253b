// SPDX-License-Identifier: GPL-3.0-or-later
// AOR AR2500 driver.
#include "radio/aor2500.h"

#include "core/state.h"
#include "radio/radio.h"
#include "radio/serial.h"

#include <cstdio>
#include <iterator>

aor2500_memory aor_memory;
Shared<int32_t> aor2500_bank;
Shared<int32_t> aor2500_position;

namespace {

constexpr int32_t REPLY_WAIT_MS = 32;
constexpr uint8_t LINE_END = '\n';

// Mode bits of byte 0 per program mode. ORDER MODULATION
constexpr uint8_t MODE_NFM = 0x80, MODE_WFM = 0x00, MODE_AM = 0x40, MODE_BITS = 0xC0;
constexpr uint8_t ar2_mode[] = {MODE_NFM, MODE_NFM, MODE_WFM, MODE_AM, MODE_AM,
                                MODE_AM,  MODE_AM,  MODE_AM,  MODE_AM, MODE_NFM};
static_assert(std::size(ar2_mode) == MODULATION_COUNT);
// Program mode per mode bits (byte 0 >> 6): wide FM, AM, narrow FM, none.
constexpr int ar2_mode_decode[4] = {2, 3, 1, 9};
// Bits 5-4 of byte 0: a 1 kHz digit of 2 or 7 stands for 2.5 or 7.5 kHz.
constexpr uint8_t HALF_KHZ = 0x20, WHOLE_KHZ = 0x10, STEP_BITS = 0x30;

// What the radio knows to be tuned, for a read while its squelch is open.
struct Tuned {
    Shared<uint32_t> freq;
    Shared<int32_t> mode;
    Shared<bool> known;
};
Tuned tuned;

bool bcd_ok(uint8_t b)
{
    return (b >> 4) <= 9 && (b & 0x0F) <= 9;
}

uint8_t bcd(int high, int low)
{
    return uint8_t(high << 4 | low);
}

bool channel_ok(int channel)
{
    return channel >= 0 && channel <= AOR2500_CHANNEL_MAX;
}

std::string numbered(const char* name, int number)
{
    if (number < 1 || number > AOR2500_BANKS) return "";
    char text[16];
    std::snprintf(text, sizeof text, " %s%2.2d\r\n", name, number);
    return text;
}

// A line of one or two characters: the level digit, or a digit and "*"
// while the squelch is closed.
void level_line(const uint8_t* line, int count)
{
    const bool closed = count > 1 && line[1] == '*';
    if (!closed && (line[0] < '0' || line[0] > '9')) return;
    const int level = closed ? 0 : line[0] - '0';
    aor_memory.busy = level;
    radio_return_data.signal = level;
    radio_return_data.flags |= RR_SIGNAL;
}

void frequency_line(const uint8_t* line)
{
    radio_return_data.freq = aor2500_cvt(line);
    radio_return_data.mode = aor2500_mode_decode(line[0]);
    radio_return_data.flags |= RR_FREQ | RR_MODE;
}

// An upload: the block's records from the first channel on.
void block_line(const uint8_t* line, int count)
{
    const int records = count / AOR2500_RECORD < AOR2500_BLOCK ? count / AOR2500_RECORD : AOR2500_BLOCK;
    for (int r = 0; r < records; ++r)
        for (int b = 0; b < AOR2500_RECORD; ++b) aor_memory.records[r][b] = line[r * AOR2500_RECORD + b];
    radio_return_data.flags |= RR_FREQ;
}

// One command; with `ack` on it waits for the radio's "Y" or "N". True when
// answered, or when not waiting.
bool command(const std::string& text)
{
    if (text.empty()) return false;
    const bool wait = ack != 0;
    radio_return_data.flags = 0;
    serial_req(SREQ_SEND, text.data(), int32_t(text.size()), wait ? RR_ACK : 0, REPLY_WAIT_MS);
    if (!wait) return true;
    const bool answered = (radio_return_data.flags & RR_ACK) != 0;
    if (answered) reply_taken();
    return answered;
}

void clear_cache()
{
    aor_memory.block = 0;
    for (auto& record : aor_memory.records)
        for (auto& b : record) b = 0;
}

void report(uint32_t freq, int mode)
{
    radio_return_data.freq = freq;
    radio_return_data.mode = mode;
    radio_return_data.flags = RR_FREQ | RR_MODE;
}

} // namespace

void aor2500_record(uint32_t freq, int mode, uint8_t out[AOR2500_RECORD])
{
    char c[16]; // c[0] (10 GHz) .. c[10] (1 Hz) of the frequency in hertz
    std::snprintf(c, sizeof c, "%10.10lu0", (unsigned long)freq);
    auto digit = [&](int i) { return c[i] - '0'; };
    const int below_10k = digit(7) * 1000 + digit(8) * 100 + digit(9) * 10 + digit(10);
    const bool half = (below_10k > 1250 && below_10k < 3750) || (below_10k > 6250 && below_10k < 8750);
    const int hundreds = digit(1) * 10 + digit(2);
    out[0] = uint8_t(ar2_mode[mode_index(mode)] | (half ? HALF_KHZ : WHOLE_KHZ));
    out[1] = bcd(digit(6), digit(7));
    out[2] = bcd(digit(4), digit(5));
    out[3] = bcd(hundreds > 15 ? 15 : hundreds, digit(3));
}

uint32_t aor2500_cvt(const uint8_t record[AOR2500_RECORD])
{
    if (!bcd_ok(record[1]) || !bcd_ok(record[2]) || (record[3] & 0x0F) > 9) return 0;
    const uint32_t k1 = record[1] & 0x0F;
    const bool half = (record[0] & STEP_BITS) == HALF_KHZ && (k1 == 2 || k1 == 7);
    return uint32_t(record[3] >> 4) * 10000000 + uint32_t(record[3] & 0x0F) * 1000000 +
           uint32_t(record[2] >> 4) * 100000 + uint32_t(record[2] & 0x0F) * 10000 + uint32_t(record[1] >> 4) * 1000 +
           k1 * 100 + (half ? 50 : 0);
}

int aor2500_mode_decode(uint8_t first)
{
    return ar2_mode_decode[(first & MODE_BITS) >> 6];
}

std::string aor2500_bank_command(int bank)
{
    return numbered("NB", bank);
}

std::string aor2500_next_command()
{
    return " NF\r\n";
}

std::string aor2500_upload_command(int block)
{
    return numbered("UL", block);
}

std::string aor2500_read_command()
{
    return " RF\r\n";
}

std::string aor2500_tune_command(uint32_t freq, int mode)
{
    uint8_t record[AOR2500_RECORD];
    aor2500_record(freq, mode, record);
    return " FR" + std::string(record, record + AOR2500_RECORD) + "\r\n";
}

void aor2500_line(const uint8_t* line, int count)
{
    resend_flag = 0;
    radio_return_data.flags = 0;
    if (count > 0 && line[0] == '?') { // not understood: the command goes out again
        resend_flag = 1;
        return;
    }
    if (count > 0 && line[count - 1] == '\r') --count;
    if (count == 1 && (line[0] == 'Y' || line[0] == 'N'))
        radio_return_data.flags = RR_ACK;
    else if (count == 1 || count == 2)
        level_line(line, count);
    else if (count == AOR2500_RECORD)
        frequency_line(line);
    else if (count > AOR2500_RECORD)
        block_line(line, count);
    // An empty line, or three bytes that are no record, tell nothing.
}

int aor2500_packet()
{
    const int n = packetndx;
    if (n < 0 || n >= HEXPACKET_SIZE) return 0;
    if (hexpacket[n] != LINE_END) return 0;
    aor2500_line(hexpacket, n);
    return 1;
}

void aor2500_start()
{
    aor2500_bank = 0;
    aor2500_position = 0;
    clear_cache();
    aor_memory.busy = 0;
    tuned.known = false;
    // Carriage returns let the radio find the baud rate; the blanks and
    // " AF1" bring it to remote operation.
    static const std::string wake = "\r\r\r\r   ", remote = " AF1\r\n";
    serial_req(SREQ_SEND, wake.data(), int32_t(wake.size()), 0, KEEP_WAIT);
    serial_req(SREQ_SEND, remote.data(), int32_t(remote.size()), 0, KEEP_WAIT);
}

int aor2500_stop()
{
    return 0;
}

void aor2500_select_mem()
{
    const int channel = memory_channel;
    if (!channel_ok(channel)) return;
    const int bank = channel / AOR2500_BLOCK + 1, position = channel % AOR2500_BLOCK;
    tuned.known = false;
    if (bank != aor2500_bank) {
        if (!command(aor2500_bank_command(bank))) return;
        aor2500_bank = bank; // the radio stands on the bank's first channel
        aor2500_position = 0;
    }
    while (aor2500_position != position) {
        if (!command(aor2500_next_command())) {
            aor2500_bank = 0; // where it stands now is not known
            return;
        }
        aor2500_position = (aor2500_position + 1) % AOR2500_BLOCK;
    }
}

void aor2500_get_mem()
{
    const int channel = memory_channel;
    if (!channel_ok(channel)) return;
    const int block = channel / AOR2500_BLOCK + 1;
    if (aor_memory.block != block) {
        clear_cache();
        const std::string upload = aor2500_upload_command(block);
        serial_req(SREQ_SEND, upload.data(), int32_t(upload.size()), RR_FREQ, REPLY_WAIT_MS);
        if (!(radio_return_data.flags & RR_FREQ)) return; // no upload: nothing to report
        aor_memory.block = block;
    }
    uint8_t record[AOR2500_RECORD];
    for (int b = 0; b < AOR2500_RECORD; ++b) record[b] = aor_memory.records[channel % AOR2500_BLOCK][b];
    report(aor2500_cvt(record), aor2500_mode_decode(record[0]));
}

void aor2500_select_vfo() {}

void aor2500_get_vfo_freq()
{
    // While a signal holds the squelch open the radio stays where it was
    // tuned; no need to ask it.
    if (aor_memory.busy != 0 && tuned.known) {
        report(tuned.freq, tuned.mode);
        return;
    }
    const std::string query = aor2500_read_command();
    serial_req(SREQ_SEND, query.data(), int32_t(query.size()), RR_FREQ, REPLY_WAIT_MS);
    if (!(radio_return_data.flags & RR_FREQ)) return;
    tuned.freq = radio_return_data.freq;
    tuned.mode = radio_return_data.mode;
    tuned.known = true;
}

void aor2500_set_vfo_freq()
{
    // Tuning keeps the wait the previous request left.
    uint8_t record[AOR2500_RECORD];
    aor2500_record(vfo_freq, vfo_mode, record);
    const std::string tune = aor2500_tune_command(vfo_freq, vfo_mode);
    serial_req(SREQ_SEND, tune.data(), int32_t(tune.size()), ack ? RR_ACK : 0, KEEP_WAIT);
    aor2500_bank = 0;                 // the radio has left its memory
    tuned.freq = aor2500_cvt(record); // what the record can hold
    tuned.mode = aor2500_mode_decode(record[0]);
    tuned.known = true;
}
