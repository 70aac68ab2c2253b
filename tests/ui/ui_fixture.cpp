// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui_fixture.h"

#include "core/freqtext.h"
#include "engine/manual.h"
#include "program/startup.h"
#include "radio/radio.h"
#include "radio/serial.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>

// Gives the window tests one application and one engine per process, and a clean set of engine
// globals per test. SetUp starts both and resets the shared state, window() makes and starts the
// main window when first asked, and TearDown stops the engine's work around the window's end.
// Boxes and file dialogs are answered from the queues in ScriptedDialogs, so no test waits for a
// person.
QApplication& test_app()
{
    // QApplication keeps using argc and argv as long as it lives, so they must be static.
    static int argc = 1;
    static char name[] = "kestravo_ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

bool wait_until(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so one that already holds succeeds without running
    // any events.
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is queued; the pause keeps the loop from
        // spinning and lets the engine's threads run.
        QThread::msleep(2);
    }
    return true;
}

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

BoxAnswer ScriptedDialogs::message_box(QWidget*, const QString& text, const QString& title, BoxButtons buttons,
                                       BoxIcon icon)
{
    // Recorded before on_box runs, so the callback can look at the box, and even queue the answer
    // taken below.
    boxes.push_back({text, title, buttons, icon});
    if (on_box) on_box();
    if (answers.empty()) return buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::Cancel;
    BoxAnswer a = answers.front();
    answers.pop_front();
    return a;
}

std::optional<QString> ScriptedDialogs::choose_file(QWidget*, FileKind kind, FileUse use, const QString& current)
{
    file_asks.push_back({kind, use, current});
    if (on_file) on_file();
    if (files.empty()) return std::nullopt;
    // A queued entry may itself be empty, which answers like a person cancelling.
    auto f = files.front();
    files.pop_front();
    return f;
}

std::optional<ChannelListChoice> ScriptedDialogs::choose_channel_list(QWidget*, FileUse, const ChannelListChoice&)
{
    if (lists.empty()) return std::nullopt;
    auto l = lists.front();
    lists.pop_front();
    return l;
}

bool test_core()
{
    // Runs on the first call only; a failure is remembered and fails the SetUp of every later test
    // too.
    static bool once = [] {
        svc_heap_create();
        init_scan_data(CHANNEL_COUNT);
        return start_serial_port_thread() != 0;
    }();
    return once;
}

void WindowTest::SetUp()
{
    test_app();
    ASSERT_TRUE(test_core());
    init_state_values();
    init_radio_slots();
    init_scan_data(CHANNEL_COUNT);
    clear_banks(); // a test's banks are no other test's
    manual_timing = {5, 5, 5};
    radio_select = SLOT;
    radio_origin[SLOT] = 0;
    radio_chan[SLOT] = 99;
    scan_suspend.post();
    dbase_closed.post();
    data_changed = 0;
    std::snprintf(filedlg.name, FILE_NAME_LEN, "%s", "kestravo.frq");
    std::snprintf(dbfiledlg.name, FILE_NAME_LEN, "%s", "freqlist.dbf");
    std::snprintf(logfiledlg.name, FILE_NAME_LEN, "%s", "kestravo.log");
}

void WindowTest::TearDown()
{
    // The mode thread is stopped first, while the window and the radio it may work with still
    // exist.
    stop_mode_thread();
    load_mode_save = 0;
    w.reset();
    stop_radio();
    os_timer_stop(priority_handle);
    os_timer_stop(delay_handle);
    // Cleared so that the next test does not stop timers that are already gone.
    priority_handle = delay_handle = 0;
    scan_suspend.post();
}

MainWindow& WindowTest::window()
{
    // Made on first use, so a test can queue answers and set globals before the start-up reads
    // them.
    if (!w) {
        w = std::make_unique<MainWindow>(nullptr, &dialogs, METRICS);
        w->show();
        w->start();
        settle(20);
    }
    return *w;
}

void WindowTest::make_valid(int first, int last)
{
    for (int c = first; c <= last; ++c) {
        // Channel 7 gets 10007000, which is 100.07 MHz; neighbours lie 10 kHz apart, so no two are
        // equal.
        frequency[c] = 10000000u + uint32_t(c) * 1000u;
        c_flags[c] = CF_VALID;
    }
}
