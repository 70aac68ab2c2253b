// The generic radio operations: the only way the program talks to a radio.
// Each looks up the selected radio's protocol and calls that driver.
#pragma once

#include "os/shared.h"

#include <cstdint>

// radio_return_data.flags
constexpr uint8_t RR_ACK = 0x01;
constexpr uint8_t RR_FREQ = 0x02;
constexpr uint8_t RR_MODE = 0x04;
constexpr uint8_t RR_CHANNEL = 0x08;
constexpr uint8_t RR_SIGNAL = 0x10;
constexpr uint8_t RR_ANT = 0x20;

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
void signal_check();
void signal_reset(int flag);
void unsolicited(int flag);
// The body of the start_radio thread.
void start_radio();
int stop_radio();
