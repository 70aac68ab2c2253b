// SPDX-License-Identifier: GPL-3.0-or-later
// ICOM CI-V driver (protocol ICOM) and the OptoScan routines (protocol
// OPTOSCAN, which shares the ICOM frames, VFO routines and packet reader).
//
// A frame on the CI-V bus: FE FE <to> <from> <command> [data...] FD. This
// program is address 00; the radio's address is the low byte of
// radio_txadr[radio_select]. The frame builders and the decoders below are
// plain functions over bytes; the routines send frames with serial_req and
// leave what the radio told in radio_return_data.
#pragma once

#include <cstdint>

// ---- frames ----
constexpr int CIV_FRAME_MAX = 16;

struct civ_frame {
    uint8_t bytes[CIV_FRAME_MAX];
    int32_t length = 0; // 0: nothing to send
};

// FE FE address 00 body FD.
civ_frame civ_command(uint8_t address, const uint8_t* body, int count);
// 08 and the channel number, high digit pair first; length 0 for a channel
// outside 0..9999.
civ_frame icom_select_mem_frame(uint8_t address, int channel);
// 00 and five BCD bytes of the frequency (10 Hz steps) in hertz, least
// significant pair first.
civ_frame icom_freq_frame(uint8_t address, uint32_t freq);
// 06 (acknowledged) or 01 (no answer) and the mode byte(s) of a program mode.
civ_frame icom_mode_frame(uint8_t address, int mode, bool ack);

// ---- encodings ----
// Channel number as BCD bytes, high pair first, the high pair left out when
// it is 00 (5 -> 05, 123 -> 01 23, 1234 -> 12 34). Returns the byte count,
// 0 for a channel outside 0..9999.
int icom_channel_bytes(int channel, uint8_t out[2]);
// The radio's mode byte(s) for a program mode 0..9 (others as 9 "???").
int icom_mode_bytes(int mode, uint8_t out[2]);
// Program mode of a mode reply: a is the mode byte, b the byte after it (a
// filter byte below 04, else the frame's end). -1 when the reply names no
// program mode.
int icom_mode_decode(uint8_t a, uint8_t b);
// Frequency data from a reply (BCD, least significant pair first, hertz)
// in 10 Hz steps. `data` runs to the frame's FD; reading stops at FD or at a
// 2D separator. A first byte FF reads as 0 (an empty channel). False when
// the data is not four or five valid BCD bytes.
bool cvt_icom_freq(const uint8_t* data, int count, uint32_t& freq);
// OptoScan signal level from the three BCD digits of a level reply (offsets
// 6 and 7): (125 - L) / 10 + 1, truncated toward zero; negative above 144.
int opto_level(uint8_t hundreds, uint8_t tens_units);
// ICOM S-meter reading (0..255 as BCD digits at offsets 6 and 7; S9 is 120,
// S9+60 dB is 241) on the program's 0..12 scale: S-units up to 9, then one
// step per 20 dB over S9.
int icom_meter_level(uint8_t hundreds, uint8_t tens_units);

// ---- driver routines (dispatched by the radio operations) ----
void icom_start();
int icom_stop();
// The packet reader: called by the serial thread for every received byte.
int icom_packet();
// With the "Software only" setting (ask 1) reads the squelch state; while
// the squelch or the carrier-detect line says a signal is there, reads the
// S-meter.
void icom_signal(int ask);
void icom_store();
void icom_get_mem();
void icom_select_mem();
void icom_select_vfo();
void icom_get_vfo_freq();
void icom_set_vfo_freq();

void opto_start();
int opto_stop();
void opto_signal(int ask);
void opto_store();
void opto_get_mem();
void opto_select_mem();
