// SPDX-License-Identifier: GPL-3.0-or-later
// The commands: what each command and each field entry does to the shared
// state. The window maps its controls to these calls and draws; the
// frequency file's keywords (through the commands they post), the logger and
// the tools call the same ones. Every call runs on the thread that owns the
// shared state's writes (the window thread, or a tool's main thread); none
// draws or knows a control.
#pragma once

#include "core/window_port.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

// ---- the engine hold ----

// Holds the engine (scan_suspend reset) for the life of a scope; holds nest,
// and the engine runs again when the outermost one ends.
class EngineHold {
public:
    EngineHold();
    ~EngineHold();
    EngineHold(const EngineHold&) = delete;
    EngineHold& operator=(const EngineHold&) = delete;
};
// Depth of the holds (0: not held).
int engine_holds();

// ---- modes and transfers ----

// MANUAL, SCAN or SEARCH (MODE_*): stops the mode thread running and starts
// the new one; "Manual mode entered." and the like when `announce`.
void enter_mode(int16_t ndx, bool announce = true);
// LOAD ALL (MODE_LOAD) or SET ALL (MODE_SET) is running.
bool transfer_running(int16_t ndx);
void start_transfer(int16_t ndx);
// Back to the mode entered last before the transfer (MANUAL if none).
void end_transfer(bool announce);

// ---- memory and VFO ----

// The memory source button: computer memory or the radio's own; going to
// the computer's also selects the VFO on the radio.
void toggle_memory_source();
// The VFO button: VFO-A or VFO-B, selected on the radio and read back.
void toggle_vfo();
// Memory to VFO: the channel memory_channel into the VFO (computer memory)
// or read from the radio's memory. Nothing for an empty channel.
void memory_to_vfo();
// VFO to memory; true when it stored into the computer's channel
// memory_channel (which the channel view then shows: first_dply).
bool vfo_to_memory();
// In MANUAL mode with Mem Sync on, the channel view follows memory_channel;
// true when first_dply moved.
bool follow_channel();

// ---- digits and arrows (index 0: the most significant digit) ----

void vfo_digit(int index, bool up);     // 9 digits, clamped to the radio's range
void step_digit(int index, bool up);    // 9 digits, never 0
void channel_digit(int index, bool up); // 4 digits, above maxmemory is 0
void vfo_arrow(bool up);                // by vfo_step, wrapping at the range
void channel_arrow(bool up);            // by one, wrapping at the memory's range

// ---- field entries: false for a value out of range ----

// Beep and "Value out of range!".
void out_of_range();
void enter_priority(int32_t channel);
bool enter_frequency(uint32_t freq);
bool enter_channel(int32_t channel);
// An out-of-range step is reported here; the step keeps its value.
bool enter_step(uint32_t step);
// The bank shown in the scan or the search bank view.
bool enter_scan_bank(int32_t bank);
bool enter_search_bank(int32_t bank);

// ---- options ----

// The attenuator box: retunes in MANUAL mode or while a signal is heard.
void set_attenuator(bool on);
// The VFO modulation list: retunes in MANUAL and SEARCH mode.
void set_vfo_modulation(int mode);
// A button of the signal bar, level 1 to 12: the simulated signal of the
// LOCAL radio, the squelch threshold of any other (true: redraw the bar).
bool signal_bar_click(int level);

// ---- database and clear commands ----

void sort_channels();
// CMD_CLEAR_SERVICE, CMD_CLEAR_COUNTS, CMD_CLEAR_TIMES, CMD_CLEAR_SIGNAL or
// CMD_CLEAR_ALL_DATA.
void clear_command(int cmd);

// ---- the frequency file's commands without a window ----

// A window port for a program without windows: the commands the frequency
// file's keywords post wait, in file order, until run_posted() runs them
// through the calls above, as the window does when it handles them. Mode,
// transfer and quit commands are left to the tool, which chose its mode.
class CommandPort : public WindowPort {
public:
    void post_command(int cmd, long mp2) override;
    void send_command(int cmd, long mp2) override;
    void run_posted();

private:
    std::mutex mutex_; // commands may be posted from a mode thread
    std::deque<std::pair<int, long>> posted_;
};
