// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/spectrum_feed.h"

#include "core/messages.h"
#include "core/state.h"
#include "ui/control_ids.h"

#include <QLabel>

#include <algorithm>

// Feeds the spectrum window from the shared channel tables and VFO variables. The accessors read
// the global at each call and keep no copy. The feed applies the stored width and background to
// the window, and deliver turns posted messages into a redraw or a signal update. A width change
// goes the other way, from the window's signal back into spectrum_width.
int SharedChannels::channel_count() const
{
    return ::frequency && ::strength ? CHANNEL_COUNT : 0;
}

uint32_t SharedChannels::frequency(int channel) const
{
    // There is no range check here: `channel` must lie from 0 to channel_count() - 1, and that
    // count is 0 until both tables exist.
    return ::frequency[channel];
}

uint8_t SharedChannels::strength(int channel) const
{
    return ::strength[channel];
}

uint32_t SharedChannels::vfo_freq() const
{
    return ::vfo_freq;
}

uint8_t SharedChannels::signal_strength() const
{
    return ::signal_strength;
}

// channels_ is declared before window_, so it is already built when the window is handed it.
SpectrumFeed::SpectrumFeed(int cx_char, int cy_char, QWidget* parent)
    : window_(new SpectrumWindow(channels_, cx_char, cy_char, parent))
{
    // A stored width outside the window's limits is pulled to the nearer one.
    window_->range().width = std::clamp(uint32_t(spectrum_width), SpectrumRange::MIN_WIDTH, SpectrumRange::MAX_WIDTH);
    window_->set_background(spectrum_bkgnd);
    window_->setObjectName(control_name(243));
    window_->plot()->setObjectName(control_name(244));
    for (int n = 0; n < 5; ++n) window_->plot()->label(n)->setObjectName(control_name(245 + n));
    window_->redraw();
    // Connected last, so nothing done during construction is written back to spectrum_width
    // through it.
    QObject::connect(window_, &SpectrumWindow::width_changed, window_, [](uint32_t w) { spectrum_width = w; });
}

void SpectrumFeed::deliver(int msg)
{
    switch (msg) {
    case UM_SPECTRUM_REDRAW:
        window_->redraw();
        break;
    case UM_SPECTRUM_SIGNAL:
    case UM_SIGNAL_RESET:
        window_->signal_changed();
        break;
    default:
        break;
    }
}

void SpectrumFeed::background_changed()
{
    window_->set_background(spectrum_bkgnd);
    window_->setObjectName(control_name(243));
    window_->plot()->setObjectName(control_name(244));
    for (int n = 0; n < 5; ++n) window_->plot()->label(n)->setObjectName(control_name(245 + n));
}
