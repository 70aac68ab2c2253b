// SPDX-License-Identifier: GPL-3.0-or-later
// The About box: the program's name, version and licence. At start it
// stays up as a notice beside the main window until its button is pressed;
// Product information shows it modally.
#pragma once

#include <QDialog>

constexpr int ABOUT_OK = 356;

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);
    static QString version_text();
    static QString licence_text();
};

// The start-up notice: modeless, deletes itself when closed.
AboutBox* show_startup_notice(QWidget* parent);
// Product information: modal; returns 1 when OK ends it.
int run_about_box(QWidget* parent);
