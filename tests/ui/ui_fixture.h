// SPDX-License-Identifier: GPL-3.0-or-later
// Shared set-up of the window tests: one QApplication, a person's answers
// given by a script, and the engine on the LOCAL radio of slot 7 without a
// port, under a real main window laid out at 8 x 16 pixels per font unit.
#pragma once

#include "core/state.h"
#include "ui/main_window.h"

#include <QApplication>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

QApplication& test_app();
// The description store, the channel tables and the serial thread, once.
bool test_core();
// Runs the window's event loop until `done` holds or `ms` have passed.
bool wait_until(const std::function<bool()>& done, int ms = 5000);
// Lets queued events run for a moment.
void settle(int ms = 50);

// Answers boxes and file dialogs from queues (a box with no answer queued
// gets Ok or Cancel, a file dialog no file) and records what was asked.
class ScriptedDialogs : public UserDialogs {
public:
    struct Box {
        QString text, title;
        BoxButtons buttons;
        BoxIcon icon;
    };
    struct FileAsk {
        FileKind kind;
        FileUse use;
        QString current;
    };
    std::deque<BoxAnswer> answers;
    std::deque<std::optional<QString>> files;
    std::deque<std::optional<ChannelListChoice>> lists;
    std::vector<Box> boxes;
    std::vector<FileAsk> file_asks;
    // Runs while a box or file dialog is open, as a person would look at the window.
    std::function<void()> on_box, on_file;

    BoxAnswer message_box(QWidget*, const QString& text, const QString& title, BoxButtons buttons,
                          BoxIcon icon) override;
    std::optional<QString> choose_file(QWidget*, FileKind kind, FileUse use, const QString& current) override;
    std::optional<ChannelListChoice> choose_channel_list(QWidget*, FileUse, const ChannelListChoice&) override;
};

class WindowTest : public ::testing::Test {
protected:
    static constexpr int SLOT = 7;
    static constexpr PanelMetrics METRICS{8, 16};

    void SetUp() override;
    void TearDown() override;
    // The window, made and started (MANUAL mode running).
    MainWindow& window();
    // Channels with frequencies, valid for SCAN.
    static void make_valid(int first, int last);

    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> w;
};
