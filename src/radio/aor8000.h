// SPDX-License-Identifier: GPL-3.0-or-later
// AOR AR8000 driver (protocol AOR8000); the AR2500 driver borrows its level
// query and its memory write. Commands are two-letter names with parameters,
// separated by blanks and ended by blank, carriage return and line feed
// (VA0146520000 ST050000 AU0 MD0 AT0); the radio answers with lines of
// blank-separated fields such as RF0146520000 or MD0, each field a reply of
// its own.
//
// The command builders and the field decoder are plain functions over
// text; the routines send the commands with serial_req, and aor8000_packet
// (on the serial thread) leaves what the radio said in radio_return_data.
#pragma once

#include <cstdint>
#include <string>

// Ten banks A to J of 100 channels, each written as two banks of 50: the
// upper-case letter for 0..49, the lower-case one for 50..99.
constexpr int AOR8000_CHANNEL_MAX = 999;

// ---- channel numbers on the wire ----
// "A05" for 5, "b25" for 175, "j49" for 999; "" outside 0..999.
std::string aor8000_channel_text(int channel);
// The channel that a bank letter and a number name; -1 when the letter is
// none or the number is above 49.
int aor8000_channel_number(uint8_t letter, uint32_t number);

// ---- commands; "" for a channel outside 0..999 ----
// "MRA05 \r\n": recall the channel; the radio answers with its settings.
std::string aor8000_select_mem_command(int channel);
// "VA \r\n" or "VB \r\n": the VFO, which the radio answers with its settings.
std::string aor8000_vfo_command(bool vfo_b);
// "VA0146520000 ST050000 AU0 MD0 AT0 \r\n": freq and step in 10 Hz steps.
std::string aor8000_tune_command(uint32_t freq, uint32_t step, int mode, int antenna, bool vfo_b);
// A placeholder at 100 Hz for an empty channel, to be deleted with
// aor8000_delete_command: "MXB23 RF0000000100 ST000050 AU0 MD0 AT0 TM" and
// eight blanks, "\r\n".
std::string aor8000_placeholder_command(int channel);
std::string aor8000_delete_command(); // "MQ \r\n"
// "MXA05 MP0 RF0146520000 ST005000 MD0 AT0 TMTOWER \r\n": `pass` makes the
// radio's own scan skip the channel; `text` is cut to 6 characters, and
// none gives 7 blanks.
std::string aor8000_write_command(int channel, bool pass, uint32_t freq, uint32_t step, int mode, int antenna,
                                  const std::string& text);

// The radio's MD character for a program mode (one out of range as "???").
char aor8000_mode_char(int mode);
// The program mode of an MD character; -1 for a character that is no digit.
int aor8000_mode_decode(uint8_t c);
// The level of an LM reply's two hexadecimal digits, 0 to 26; 0 while the
// high digit's top bit says the squelch is closed, and for digits that are
// not hexadecimal.
int aor8000_level(uint8_t high, uint8_t low);

// Applies one field (without its delimiter) to radio_return_data; the bits
// of `flags` add up over the fields of a reply.
void aor8000_field(const uint8_t* field, int count);

// ---- driver routines (dispatched by the radio operations) ----
void aor8000_start();
int aor8000_stop();
// The packet reader: called by the serial thread for every received byte.
int aor8000_packet();
void aor8000_signal(int ask);
// Writes channel memory_channel of the computer's tables into the radio.
void aor8000_store();
void aor8000_get_mem();
void aor8000_select_mem();
void aor8000_select_vfo();
void aor8000_get_vfo_freq();
void aor8000_set_vfo_freq();
