// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan_breaks.h"

#include "core/freqtext.h"
#include "core/messages.h"
#include "core/state.h"
#include "engine/modes.h"
#include "radio/radio.h"
#include "radio/serial.h"

#include <cstdio>

// Runs a scan without a window by answering the engine's display messages itself. The constructor
// sets up radio and tables, turns logging on and installs the object as window port. run() then
// enters scan_mode(), while post() raises and drops the simulated signal and finally sets the stop
// flag.
void local_radio()
{
    static bool started = [] {
        svc_heap_create();
        start_serial_port_thread();
        return true;
    }();
    (void)started;
    init_state_values();
    init_radio_slots();
    init_scan_data(CHANNEL_COUNT);
    radio_select = PROT_LOCAL;
    radio_chan[PROT_LOCAL] = CHANNEL_COUNT - 1;
    minmemory = 0;
    maxmemory = CHANNEL_COUNT;
    memory_select = 1;
    scan_speed = 0;
    signal_sim = 0;
    priority_interval = 60000;
    scan_suspend.post();
    start_radio();
}

void fill_valid_channels()
{
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
        frequency[ch] = 10000000u + uint32_t(ch) * 1250u;
        c_flags[ch] = CF_VALID;
    }
}

ScanBreaks::ScanBreaks(const std::string& log_path)
{
    local_radio();
    fill_valid_channels();
    std::snprintf(logfiledlg.name, FILE_NAME_LEN, "%s", log_path.c_str());
    logging = 1;
    set_window_port(this);
}

ScanBreaks::~ScanBreaks()
{
    set_window_port(nullptr);
    stop_radio();
    logging = 0;
    signal_sim = 0;
}

void ScanBreaks::run(long channels)
{
    limit_ = channels;
    seen_ = 0;
    // post() leaves this flag at 1 when a run reaches its limit, so a second run() has to clear it
    // first.
    die_flag[MODE_SCAN] = 0;
    scan_mode_ndx = MODE_SCAN;
    scan_mode();
}

// A signal as each channel is tuned, gone at the next check.
void ScanBreaks::post(Window, int msg, long, long, std::string)
{
    if (msg == UM_SHOW_SIGNAL) {
        if (signal_sim != 0) signal_sim = 0;
        signal_dply_complete.post();
    }
    if (msg == UM_SHOW_MEMORY) {
        signal_sim = 5;
        // The count rises before the comparison, so a limit of zero still lets one channel
        // through.
        if (++seen_ >= limit_) die_flag[MODE_SCAN] = 1;
    }
}
