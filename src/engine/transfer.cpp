// SPDX-License-Identifier: GPL-3.0-or-later
// LOAD ALL and SET ALL. In both transfers table entry n mirrors radio
// memory channel n, from radio_memory_min to radio_memory_max.
#include "engine/transfer.h"

#include "core/messages.h"
#include "core/state.h"
#include "core/window_port.h"
#include "engine/modes.h"
#include "engine/scan.h"
#include "os/thread.h"
#include "radio/radio.h"

namespace {

// Copies radio channel `ch` into its (emptied) table entry. A read the radio
// did not answer brings no frequency (RR_FREQ) and leaves the entry empty,
// instead of storing what the VFO still holds from the channel before.
void load_channel(int ch)
{
    clear_one(ch);
    get_mem_info();
    bool answered = radio_return_data.flags & RR_FREQ;
    data_changed = 1;
    if (!answered || vfo_freq == 0 || !in_table(ch)) return;
    frequency[ch] = vfo_freq;
    modulation[ch] = vfo_mode;
    c_flags[ch] |= uint8_t(CF_VALID | (vfo_ant ? CF_ANTEN : 0));
}

void store_channel(int ch)
{
    vfo_freq = frequency_of(ch);
    vfo_mode = modulation_of(ch);
    vfo_ant = antenna_of(ch);
    post_main(UM_SHOW_VFO);
    store_memory();
}

} // namespace

void load_mode()
{
    signal_reset(1);
    post_main(UM_PRIORITY_CLEAR);
    display_message("Load all started.");
    const int kept = memory_channel;
    for (int ch = radio_memory_min; ch <= radio_memory_max; ++ch) {
        memory_channel = ch;
        post_main(UM_SHOW_MEMORY);
        load_channel(ch);
        first_dply = ch;
        post_main(UM_SHOW_TABLES);
        post_main(UM_SHOW_VFO);
        // At the fast pace a radio's next channel is read as soon as this
        // one is in; the simulation, which answers at once, keeps the pause.
        if (link_pace == PACE_FIXED || radio_simulated()) os_sleep(LOAD_CHANNEL_PAUSE_MS);
        scan_suspend.wait(); // a stop may come while paused here
        if (die_flag[MODE_LOAD]) {
            window_port().post(Window::Spectrum, UM_SPECTRUM_REDRAW);
            display_message("Load all canceled.");
            return;
        }
    }
    memory_channel = kept;
    post_main(UM_SHOW_MEMORY);
    window_port().post(Window::Spectrum, UM_SPECTRUM_REDRAW);
    display_message("Load all completed.");
    window_port().post_command(CMD_LOAD_ALL, TRANSFER_DONE);
}

void set_mode()
{
    display_message("Set all started.");
    post_main(UM_PRIORITY_CLEAR);
    signal_reset(1);
    const uint32_t kept_freq = vfo_freq;
    const uint8_t kept_mode = vfo_mode;
    int ch = radio_memory_min;
    for (; ch <= radio_memory_max; ++ch) {
        scan_suspend.wait();
        if (die_flag[MODE_SET]) break; // stopped while paused: nothing more is written
        memory_channel = ch;
        post_main(UM_SHOW_MEMORY);
        store_channel(ch);
        os_yield();
        if (die_flag[MODE_SET]) break;
    }
    if (die_flag[MODE_SET]) {
        display_message("Set all canceled.");
        return;
    }
    memory_channel = ch;
    vfo_freq = kept_freq;
    vfo_mode = kept_mode;
    display_message("Set all completed.");
    window_port().post_command(CMD_SET_ALL, TRANSFER_DONE);
}
