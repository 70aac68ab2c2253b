// SPDX-License-Identifier: GPL-3.0-or-later
// Squelch-break recording in the program: on or off as the settings say.
#pragma once

// Starts recording with the current settings when they switch it on, after
// ending recording that runs (the settings may have changed); stops it when
// they switch it off.
void apply_recording_settings();
// Ends recording; breaks still open keep no file.
void stop_recording();
