// SPDX-License-Identifier: GPL-3.0-or-later
// Marks for measuring the running program from outside. When the variable
// KESTRAVO_MARKS names a file, the program appends lines to it:
//   paint NS   once, when the main window has been painted the first time
//   shown N    once a second: the channels the engines have tuned so far
// NS is the CLOCK_MONOTONIC time in nanoseconds. Without the variable
// nothing is watched or written.
#pragma once

#include <QObject>
#include <cstdio>

class MainWindow;

class RunMarks : public QObject {
public:
    explicit RunMarks(MainWindow& window);
    ~RunMarks() override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void write_shown();

    MainWindow& window_;
    std::FILE* file_ = nullptr;
    bool painted_ = false;
};
