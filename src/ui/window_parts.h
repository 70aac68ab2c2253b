// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrum window, the settings notebook, help and the About box, put
// into the main window: the spectrum along the bottom of the panel, the
// Parms, Help and Product information commands, F1, and the notifications
// for the spectrum.
#pragma once

#include "ui/help/help.h"
#include "ui/spectrum_feed.h"

#include <QStringList>
#include <memory>

class MainWindow;

class WindowParts {
public:
    // `help_library`: the help panels (those built into the program unless
    // a test names another folder).
    explicit WindowParts(MainWindow& window, const QString& help_library = HELP_LIBRARY);
    ~WindowParts();

    // Starts help once the main and spectrum windows exist; says "Help
    // Create Failed" when the panels cannot be had.
    void init_help();

    SpectrumFeed& spectrum() { return *spectrum_; }
    HelpManager& help() { return help_; }

private:
    void settings();
    void refill_radio_list(const QStringList& names);

    MainWindow& window_;
    std::unique_ptr<SpectrumFeed> spectrum_;
    HelpManager help_;
};
