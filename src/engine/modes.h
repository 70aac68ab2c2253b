// SPDX-License-Identifier: GPL-3.0-or-later
// The mode threads, one running at a time, chosen by scan_mode_ndx.
#pragma once

void manual_mode();
void scan_mode();
void search_mode();
void load_mode();
void set_mode();

// ORDER MODE
using mode_routine = void (*)();
extern const mode_routine mode_routines[];
