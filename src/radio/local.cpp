// SPDX-License-Identifier: GPL-3.0-or-later
#include "radio/local.h"

#include "core/state.h"
#include "radio/radio.h"
#include "radio/serial.h"

#include <mutex>
#include <new>
#include <random>

namespace {

struct local_slot {
    uint32_t freq; // 10 Hz steps; 0 = empty channel
    uint8_t mode;  // program mode number
    uint8_t antenna;
};

// The simulated radio is reached from the start_radio thread, the mode
// thread and short-lived window threads; the lock keeps the table whole
// while one of them replaces or frees it.
std::mutex local_lock;
local_slot* local_memory = nullptr; // channels 0 .. local_channels - 1
int local_channels = 0;
local_slot local_vfo{};

constexpr char VFO_QUERY[] = "junk"; // sent with its terminating zero byte
constexpr int DRAW_MAX = 32767;
constexpr uint32_t DRAW_STEP = 1000; // 10 kHz in 10 Hz steps
constexpr int DRAWN_MODES = 7;       // "FM" .. "SSB"

// Invented contents: multiples of 10 kHz up to 327.67 MHz (a draw of 0 is an
// empty channel) in modes FM to SSB.
void invent_channels(local_slot* table, int n)
{
    std::mt19937 gen{std::random_device{}()};
    std::uniform_int_distribution<int> draw(0, DRAW_MAX);
    for (int i = 0; i < n; ++i) {
        table[i].freq = uint32_t(draw(gen)) * DRAW_STEP;
        table[i].mode = uint8_t(draw(gen) % DRAWN_MODES);
        table[i].antenna = 0;
    }
}

// Reports the simulated VFO as a reply would.
void report_vfo()
{
    std::lock_guard lock(local_lock);
    radio_return_data.freq = local_vfo.freq;
    radio_return_data.mode = local_vfo.mode;
    radio_return_data.antenna = local_vfo.antenna;
    radio_return_data.flags |= RR_FREQ | RR_MODE | RR_ANT;
}

// The slot of memory_channel, or nullptr (no table, or out of range).
local_slot* channel_slot()
{
    int ch = memory_channel;
    return local_memory && ch >= 0 && ch < local_channels ? &local_memory[ch] : nullptr;
}

} // namespace

void local_start()
{
    // The radio's channels run from 0 to radio_chan, both included.
    int n = radio_chan[radio_select] < 0 ? 1 : radio_chan[radio_select] + 1;
    local_slot* table = new (std::nothrow) local_slot[size_t(n)];
    if (table) invent_channels(table, n);
    std::lock_guard lock(local_lock);
    delete[] local_memory;
    local_memory = table;
    local_channels = table ? n : 0;
    local_vfo = {};
}

int local_stop()
{
    std::lock_guard lock(local_lock);
    delete[] local_memory;
    local_memory = nullptr;
    local_channels = 0;
    return 0;
}

int local_packet()
{
    // Every byte is a whole reply: the simulated radio answers with its VFO.
    report_vfo();
    resend_flag = 0;
    return 1;
}

void local_store()
{
    std::lock_guard lock(local_lock);
    if (local_slot* slot = channel_slot()) *slot = {vfo_freq, vfo_mode, uint8_t(vfo_ant)};
}

void local_get_mem()
{
    std::lock_guard lock(local_lock);
    local_slot* slot = channel_slot();
    if (!slot) return; // nothing reported: the VFO keeps its values
    radio_return_data.freq = slot->freq;
    radio_return_data.mode = slot->mode;
    radio_return_data.antenna = slot->antenna;
    radio_return_data.flags |= RR_FREQ | RR_MODE | RR_ANT;
}

void local_select_mem() {}

void local_select_vfo() {}

void local_get_vfo_freq()
{
    // Through the serial thread, so reading takes the time a radio's would.
    serial_req(SREQ_SEND, VFO_QUERY, sizeof VFO_QUERY, RR_FREQ, 32);
    report_vfo();
}

void local_set_vfo_freq()
{
    std::lock_guard lock(local_lock);
    local_vfo = {vfo_freq, vfo_mode, uint8_t(vfo_ant)};
}
