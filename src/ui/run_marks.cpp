// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/run_marks.h"

#include "ui/main_window.h"

#include <QEvent>
#include <QTimer>
#include <cstdlib>
#include <ctime>

namespace {

// Whole seconds are scaled before the rest is added: 2 s and 5 ns give 2000000005.
long long monotonic_ns()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

} // namespace

RunMarks::RunMarks(MainWindow& window) : QObject(&window), window_(window)
{
    const char* name = std::getenv("KESTRAVO_MARKS");
    // Leaving here keeps file_ null with neither filter nor timer installed, which is why the
    // writing methods use file_ without a test.
    if (!name || !*name) return;
    file_ = std::fopen(name, "a");
    if (!file_) {
        std::fprintf(stderr, "kestravo: cannot write the marks file %s\n", name);
        return;
    }
    window.installEventFilter(this);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &RunMarks::write_shown);
    timer->start(1000);
}

RunMarks::~RunMarks()
{
    if (file_) std::fclose(file_);
}

bool RunMarks::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Paint && !painted_) {
        // Set before the mark is written, so a second paint arriving meanwhile does not queue
        // another.
        painted_ = true;
        // Stamped once this paint and its flush to the screen are done.
        QTimer::singleShot(0, this, [this] {
            std::fprintf(file_, "paint %lld\n", monotonic_ns());
            std::fflush(file_);
        });
    }
    return QObject::eventFilter(watched, e);
}

void RunMarks::write_shown()
{
    std::fprintf(file_, "shown %ld\n", window_.port().channels_shown());
    // Flushed line by line so that a reader outside sees each mark while the program runs.
    std::fflush(file_);
}
