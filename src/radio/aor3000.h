// SPDX-License-Identifier: GPL-3.0-or-later
// AOR AR3000 driver (protocol AOR3000). Commands are short ASCII strings
// ended by a carriage return (T0146.52000W tunes 146.52 MHz in wide FM); the
// radio answers with lines and ends every answer with its prompt ">".
//
// Its memory is four banks of 100 channels: "2X" selects bank 2, "23Z"
// recalls channel 23 of it and "23M" writes the tuned setting there. After
// a recall, and asked with "D", the radio shows its status line, read here
// by its letters: "#" and the channel (in memory mode), the attenuator flag
// X (off) or W (on), "Y" and the frequency in 10 Hz steps, then the mode
// letter Q to V:
//     #23 J0X Z01250 Y014652000 Q
// Asked for the signal with "Y", it answers with one character: "%" for
// none, or a letter from A (weakest) up.
//
// The command builders and the answer decoder are plain functions over
// text; the routines send the commands with serial_req, and aor3000_packet
// (on the serial thread) leaves what the radio said in radio_return_data.
#pragma once

#include "os/shared.h"

#include <cstdint>
#include <string>

constexpr int AOR3000_BANKS = 4;
constexpr int AOR3000_CHANNEL_MAX = AOR3000_BANKS * 100 - 1;

// The bank (1 to 4) last selected, 0 for none; the channel of a status line
// counts from it. Cleared by every start.
extern Shared<int32_t> aor3000_bank;

// ---- commands; "" for a bank or channel the radio does not have ----
std::string aor3000_bank_command(int bank);      // "2X\r"
std::string aor3000_recall_command(int channel); // "23Z\r" for channel 123
std::string aor3000_write_command(int channel);  // "23M\r" for channel 123
// "T0146.52000W\r"; "R" in place of "T" switches the attenuator on.
std::string aor3000_tune_command(uint32_t freq, int mode, int antenna);

// The radio's mode letter for a program mode (one out of range as "???").
char aor3000_mode_char(int mode);
// The program mode of a status line's mode character (Q to X, or a digit
// 1 to 8); -1 for any other.
int aor3000_mode_decode(uint8_t c);

// Applies one whole answer, everything before the prompt, to
// radio_return_data and resend_flag. False when the answer is none the
// radio gives (the caller reports it and drops it).
bool aor3000_answer(const uint8_t* answer, int count);

// ---- driver routines (dispatched by the radio operations) ----
void aor3000_start();
int aor3000_stop();
// The packet reader: called by the serial thread for every received byte.
int aor3000_packet();
void aor3000_signal(int ask);
void aor3000_store();
void aor3000_get_mem();
void aor3000_select_mem();
void aor3000_select_vfo();
void aor3000_get_vfo_freq();
void aor3000_set_vfo_freq();
