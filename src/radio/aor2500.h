// SPDX-License-Identifier: GPL-3.0-or-later
// AOR AR2500 driver (protocol AOR2500). Commands are short ASCII words after
// a blank (the radio's signal to send) and end with carriage return and line
// feed; tuning carries a 4-byte frequency record, and the memory is read 32
// channels at a time as records of the same kind. The radio answers every
// command with a line: "Y" (done) or "N" (refused), "?" (not understood), a
// level, a frequency record, or a block of records. Its level query and its
// memory write are the AR8000's (aor8000.h).
//
// Frequency record:
//   byte 0  bits 7-6 mode (10 narrow FM, 00 wide FM, 01 AM), bits 5-4 10
//           when the part below 10 kHz lies strictly between 1.25 and 3.75
//           or 6.25 and 8.75 kHz (else 01): a 1 kHz digit of 2 or 7 then
//           reads as 2.5 or 7.5 kHz
//   byte 1  BCD 10 kHz, 1 kHz
//   byte 2  BCD 1 MHz, 100 kHz
//   byte 3  hundreds of MHz (0 to 15), 10 MHz
// so 146.5125 MHz narrow FM is A0 12 65 14.
//
// The record coders, the command builders and the line decoder are plain
// functions over bytes; the routines send the commands with serial_req, and
// aor2500_packet (on the serial thread) leaves what the radio said in
// radio_return_data and the upload cache.
#pragma once

#include "os/shared.h"

#include <cstdint>
#include <string>

constexpr int AOR2500_RECORD = 4; // bytes of a frequency record
constexpr int AOR2500_BLOCK = 32; // channels of a bank and of an upload
constexpr int AOR2500_BANKS = 99; // bank numbers have two digits
constexpr int AOR2500_CHANNEL_MAX = AOR2500_BANKS * AOR2500_BLOCK - 1;

// The upload cache: one block of channel records as the radio sent it.
struct aor2500_memory {
    Shared<int32_t> block; // block (from 1) the records hold, 0 for none
    Shared<uint8_t> records[AOR2500_BLOCK][AOR2500_RECORD];
    Shared<int32_t> busy; // the last level the radio reported, 0 while its squelch is closed
};
extern aor2500_memory aor_memory;

// Where the radio's memory stands: the bank selected with NB (0 for none,
// as after a start or a tuning) and the channel within it.
extern Shared<int32_t> aor2500_bank;
extern Shared<int32_t> aor2500_position;

// ---- frequency records ----
// The record of a frequency (10 Hz steps) in a program mode.
void aor2500_record(uint32_t freq, int mode, uint8_t out[AOR2500_RECORD]);
// The frequency of a record in 10 Hz steps; 0 (an empty channel) when its
// digits are not BCD.
uint32_t aor2500_cvt(const uint8_t record[AOR2500_RECORD]);
// The program mode of a record's first byte.
int aor2500_mode_decode(uint8_t first);

// ---- commands; "" for a bank or block the radio does not have ----
std::string aor2500_bank_command(int bank);                // " NB05\r\n"
std::string aor2500_next_command();                        // " NF\r\n": one channel up within the bank
std::string aor2500_upload_command(int block);             // " UL02\r\n": the block's 32 records
std::string aor2500_read_command();                        // " RF\r\n": the tuned frequency record
std::string aor2500_tune_command(uint32_t freq, int mode); // " FR", record, "\r\n"

// Applies one line, everything before its line feed, to radio_return_data,
// resend_flag and the upload cache.
void aor2500_line(const uint8_t* line, int count);

// ---- driver routines (dispatched by the radio operations) ----
void aor2500_start();
int aor2500_stop();
// The packet reader: called by the serial thread for every received byte.
int aor2500_packet();
void aor2500_get_mem();
void aor2500_select_mem();
void aor2500_select_vfo();
void aor2500_get_vfo_freq();
void aor2500_set_vfo_freq();
