// SPDX-License-Identifier: GPL-3.0-or-later
// The LOCAL driver: a simulated radio (memory channels and a VFO kept in this
// program) for running every mode with no radio attached.
#pragma once

void local_start();
int local_stop();
int local_packet();
void local_store();
void local_get_mem();
void local_select_mem();
void local_select_vfo();
void local_get_vfo_freq();
void local_set_vfo_freq();
