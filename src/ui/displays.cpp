// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/displays.h"

#include "core/messages.h"
#include "core/state.h"
#include "core/window_port.h"
#include "ui/panel/panel.h"
#include "ui/widgets/digit_display.h"
#include "ui/widgets/signal_bar.h"

#include <cstdio>

namespace {

int last_signal_drawn = -1; // window thread

} // namespace

// Precision 6 fills short values with zeros and width 9 pads with blanks, so 5000 is printed as "
// 005000" and reads "   0.05000".
QString freq_cells(uint32_t freq)
{
    char text[16];
    std::snprintf(text, sizeof text, "%9.6li", long(freq));
    QString digits = QString::fromLatin1(text).right(9);
    return digits.left(4) + QLatin1Char('.') + digits.mid(4);
}

void freqdply(Panel& panel)
{
    panel.freq_display()->set_cells(freq_cells(vfo_freq));
}

void stepdply(Panel& panel)
{
    panel.step_display()->set_cells(freq_cells(vfo_step));
}

void memdply(Panel& panel)
{
    char text[16];
    std::snprintf(text, sizeof text, "%4.4i", int(memory_channel));
    panel.mem_display()->set_cells(QString::fromLatin1(text).right(4));
}

void signal_dply_start()
{
    // -1 matches no strength from 0 up, so the next drawing counts as a change even at strength 0.
    last_signal_drawn = -1;
}

void signal_dply(Panel& panel)
{
    int strength = signal_strength;
    panel.signal_bar()->set_levels(signal_limit, strength);
    if (tone_enable) {
        // Copied once so that the range check and the index use the same value; a tone outside the
        // table shows entry 0.
        int tone = vfo_tone;
        window_port().post(Window::Main, UM_SHOW_TONE, 0, 0, pl_string[tone >= 0 && tone < PL_COUNT ? tone : 0]);
    }
    // Compare before storing: a repeated strength redraws the bar but posts nothing to the
    // spectrum.
    if (strength != last_signal_drawn) window_port().post(Window::Spectrum, UM_SPECTRUM_SIGNAL);
    last_signal_drawn = strength;
}
