// SPDX-License-Identifier: GPL-3.0-or-later
// The generic radio operations: the only way the program talks to a radio.
// Each calls the routine of the selected radio's driver record.
#pragma once

#include "core/state.h"
#include "os/shared.h"
#include "os/thread.h"
#include "radio/drivers.h"

#include <cstdint>
#include <string>

// radio_return_data.flags
constexpr uint8_t RR_ACK = 0x01;
constexpr uint8_t RR_FREQ = 0x02;
constexpr uint8_t RR_MODE = 0x04;
constexpr uint8_t RR_CHANNEL = 0x08;
constexpr uint8_t RR_SIGNAL = 0x10;
constexpr uint8_t RR_ANT = 0x20;

// The top of the program's signal scale (0 none .. 12), and the level of a
// signal seen only as an open squelch (the carrier-detect line).
constexpr int SIGNAL_LEVEL_MAX = 12;
constexpr int LINE_SIGNAL_LEVEL = 9;

// What the latest reply told; written by the packet readers (serial thread)
// and driver routines, read by the generic operations.
struct radio_return {
    Shared<int32_t> channel;
    Shared<uint32_t> freq;   // 10 Hz steps
    Shared<int32_t> mode;    // program mode number
    Shared<int32_t> signal;  // driver's level, may exceed 12 or be negative
    Shared<int32_t> antenna; // 0/1
    Shared<uint8_t> flags;   // RR_* bits valid in this reply
};
extern radio_return radio_return_data;

void store_memory();
void get_mem_info();
void select_mem_chan();
void select_vfo();
void get_vfo_freq();
void set_vfo_freq();
// Reads the signal and opens or ends the squelch break in the log. With
// `confirm_break` (SCAN, SEARCH) a new break at the fast pace must hold on
// a second read after the slot's settle time, unless that is 0.
void signal_check(bool confirm_break = false);
void signal_reset(int flag);
void unsolicited(int flag);
// Starts the selected radio's driver (the body of the start thread).
void start_radio();
// Runs start_radio in a thread of its own; stop_radio waits for it.
ThreadId start_radio_thread();
// Waits for a start still in progress, then stops the driver; returns its result.
int stop_radio();
// Waits until no start of a radio is in progress, so that nothing else
// reaches the radio before its start has.
void wait_radio_started();

// True when no radio is reached (no port, no library link): the program's
// own simulation answers, at once.
bool radio_simulated();

// Copies the valid fields of radio_return_data into the VFO variables and
// releases the serial thread (reply_taken).
void return_to_vfo();
// Reads the port's modem input signals into msr.
void msr_update();
// Hook for a tone decoder; nothing decodes tones.
void tone_check();
extern Shared<uint8_t> msr; // modem input signals as last read; MSR_DCD is carrier detect

// Why the memory channels of the radio in `slot` cannot be read and
// written (by LOAD ALL, SET ALL); empty when they can.
std::string radio_memory_refusal(int slot);
