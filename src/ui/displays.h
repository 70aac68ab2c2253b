// SPDX-License-Identifier: GPL-3.0-or-later
// The status displays of the panel, drawn from the shared state: the VFO
// frequency, the step, the channel and the signal bar.
#pragma once

#include <QString>
#include <cstdint>

class Panel;

// Ten cells of a frequency: "%9.6li" with the point in cell 4, so
// 14550000 reads " 145.50000".
QString freq_cells(uint32_t freq);

void freqdply(Panel& panel);
void stepdply(Panel& panel);
void memdply(Panel& panel);
// Colours the bar from signal_limit and signal_strength; posts the tone
// (while tone_enable is set) and, when the strength changed, the spectrum's
// signal notification.
void signal_dply(Panel& panel);
// The next signal_dply draws every segment and tells the spectrum, as at
// start.
void signal_dply_start();
