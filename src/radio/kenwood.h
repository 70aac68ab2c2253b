// SPDX-License-Identifier: GPL-3.0-or-later
// Kenwood driver (protocol KENWOOD). Every command and every reply is a
// two-letter name, fixed-width decimal parameters and ";": FA00146520000;
// tunes VFO A to 146.52 MHz, SM; asks for the S-meter and SM0015; answers.
//
// The command builders and the reply decoder are plain functions over text;
// the routines send the commands with serial_req, and kenwood_packet (on the
// serial thread) leaves what the radio said in radio_return_data.
#pragma once

#include <cstdint>
#include <string>

// The channel fields hold three digits: channels 0 to 999.
constexpr int KENWOOD_CHANNEL_MAX = 999;

// ---- commands; "" for a channel outside 0..KENWOOD_CHANNEL_MAX ----
// "FN2;MC007;": memory mode, then the channel.
std::string kenwood_select_mem_command(int channel);
// "MR0007;": read the channel.
std::string kenwood_read_mem_command(int channel);
// "MW0007" + 11 digits of hertz + the mode character + "00010;"; a
// frequency of 0 (an empty channel) sends the mode character "0".
std::string kenwood_write_mem_command(int channel, uint32_t freq, int mode);
// "FA00146520000;MD4;" (VFO A) or "FB...;MD4;" (VFO B); freq in 10 Hz steps.
std::string kenwood_tune_command(uint32_t freq, int mode, bool vfo_b);
// "FN0;" or "FN1;", then "FR0;" or "FR1;".
std::string kenwood_function_command(bool vfo_b);
std::string kenwood_receive_command(bool vfo_b);

// The radio's mode character for a program mode (one out of range as "???").
char kenwood_mode_char(int mode);
// The program mode of a reply's mode digit; -1 for a character that is no digit.
int kenwood_mode_decode(uint8_t c);

// Applies one whole reply, without its ";", to radio_return_data and
// resend_flag.
void kenwood_reply(const uint8_t* reply, int count);

// ---- driver routines (dispatched by the radio operations) ----
void kenwood_start();
int kenwood_stop();
// The packet reader: called by the serial thread for every received byte.
int kenwood_packet();
void kenwood_signal(int ask);
void kenwood_store();
void kenwood_get_mem();
void kenwood_select_mem();
void kenwood_select_vfo();
void kenwood_get_vfo_freq();
void kenwood_set_vfo_freq();
