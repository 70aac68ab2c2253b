// SPDX-License-Identifier: GPL-3.0-or-later
// A window port for tests: records every message and can answer the way the
// window would (post signal_dply_complete after UM_SHOW_SIGNAL).
#pragma once

#include "core/window_port.h"

#include <mutex>
#include <string>
#include <vector>

struct Recorded {
    enum Kind { Post, Send, PostCommand, SendCommand, Control, Beep, Box } kind;
    Window to;
    int id;
    long mp1, mp2;
    std::string text;
};

class Recorder : public WindowPort {
public:
    Recorder();
    ~Recorder() override;

    bool answer_signal = true; // post signal_dply_complete on UM_SHOW_SIGNAL

    std::vector<Recorded> all() const;
    // Notifications (posted or sent) with this number.
    int count(int msg) const;
    int commands(int cmd) const;
    std::vector<std::string> texts(int msg) const;
    void clear();

    void post(Window to, int msg, long mp1, long mp2, std::string text) override;
    void send(Window to, int msg, long mp1, long mp2) override;
    void post_command(int cmd, long mp2) override;
    void send_command(int cmd, long mp2) override;
    void post_control(int control, ControlAction action, long value, std::string text) override;
    void beep(int hz, int ms) override;
    void message_box(const std::string& text, const std::string& title, MessageBoxStyle style) override;

private:
    void add(Recorded r);
    mutable std::mutex m_;
    std::vector<Recorded> log_;
};
