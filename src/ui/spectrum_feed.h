// SPDX-License-Identifier: GPL-3.0-or-later
// Ties the spectrum window to the shared channel tables: the channels it
// plots, its resolution and background, and the notifications for it.
#pragma once

#include "ui/widgets/spectrum.h"

#include <memory>

// The channel tables and the VFO variables as the spectrum reads them.
class SharedChannels : public SpectrumChannels {
public:
    int channel_count() const override;
    uint32_t frequency(int channel) const override;
    uint8_t strength(int channel) const override;
    uint32_t vfo_freq() const override;
    uint8_t signal_strength() const override;
};

// The spectrum window over the shared tables, with the background colour of
// the settings; its resolution is kept in spectrum_width.
class SpectrumFeed {
public:
    SpectrumFeed(int cx_char, int cy_char, QWidget* parent);
    SpectrumWindow* window() const { return window_; }
    // A notification posted to the spectrum window (UM_SPECTRUM_REDRAW,
    // UM_SPECTRUM_SIGNAL, UM_SIGNAL_RESET); others are ignored.
    void deliver(int msg);
    // spectrum_bkgnd changed (settings notebook).
    void background_changed();

private:
    SharedChannels channels_;
    SpectrumWindow* window_;
};
