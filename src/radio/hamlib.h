// SPDX-License-Identifier: GPL-3.0-or-later
// The Hamlib protocol: every receiver libhamlib drives, on a serial device
// or through a rigctl server (rigctld, or an SDR program's own) with model 2.
//
// The radio handle belongs to the serial port thread: each routine runs its
// exchanges there (serial_call), one at a time with every other request.
// The link follows the serial port's rules: a radio that stops answering
// shows "Radio Not Responding...." and is opened again at most once a
// second; the first answer after that shows "Radio Link Re-established".
#pragma once

#include <string>

// Routines of the radio operations' driver interface.
void hamlib_start();
int hamlib_stop();
int hamlib_packet();
// Reads the squelch state (and S-meter) or the S-meter alone; the argument
// is not used.
void hamlib_signal(int ask);
void hamlib_store();
void hamlib_get_mem();
void hamlib_select_mem();
void hamlib_select_vfo();
void hamlib_get_vfo_freq();
void hamlib_set_vfo_freq();
// True while the radio is open.
bool hamlib_link_up();

// Makes `slot` a radio of Hamlib's `model` on `device` (or HOST:PORT):
// software signal detection, the model's own CI-V address, and the channel
// and frequency ranges the model's capabilities give, where they give them.
void hamlib_use_model(int slot, int model, const std::string& device);

// Why the memory of the Hamlib radio in `slot` cannot be read and written;
// empty when it can.
std::string hamlib_memory_refusal(int slot);
