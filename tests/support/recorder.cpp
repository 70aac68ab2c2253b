// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/recorder.h"

#include "core/messages.h"
#include "core/state.h"

// Stands in for the program's windows and logs what is sent to them. The object registers itself
// as the window port for its lifetime; each port call becomes one entry, in order of arrival. One
// mutex guards the log, so that other threads can post while the test counts or copies entries.
Recorder::Recorder()
{
    set_window_port(this);
}
Recorder::~Recorder()
{
    set_window_port(nullptr);
}

void Recorder::add(Recorded r)
{
    std::lock_guard lock(m_);
    log_.push_back(std::move(r));
}

std::vector<Recorded> Recorder::all() const
{
    std::lock_guard lock(m_);
    // The copy is made under the lock, so the caller can walk through it while the log grows.
    return log_;
}

int Recorder::count(int msg) const
{
    std::lock_guard lock(m_);
    int n = 0;
    // Messages, commands and controls share the id field, so the kind must match too, or equal
    // numbers would be mixed up.
    for (const auto& r : log_)
        if ((r.kind == Recorded::Post || r.kind == Recorded::Send) && r.id == msg) ++n;
    return n;
}

int Recorder::commands(int cmd) const
{
    std::lock_guard lock(m_);
    int n = 0;
    for (const auto& r : log_)
        if ((r.kind == Recorded::PostCommand || r.kind == Recorded::SendCommand) && r.id == cmd) ++n;
    return n;
}

std::vector<std::string> Recorder::texts(int msg) const
{
    std::lock_guard lock(m_);
    std::vector<std::string> out;
    for (const auto& r : log_)
        if ((r.kind == Recorded::Post || r.kind == Recorded::Send) && r.id == msg) out.push_back(r.text);
    return out;
}

void Recorder::clear()
{
    std::lock_guard lock(m_);
    log_.clear();
}

void Recorder::post(Window to, int msg, long mp1, long mp2, std::string text)
{
    add({Recorded::Post, to, msg, mp1, mp2, std::move(text)});
    // Posted after the entry is logged, so a thread woken by it finds the entry there.
    if (msg == UM_SHOW_SIGNAL && answer_signal) signal_dply_complete.post();
}

void Recorder::send(Window to, int msg, long mp1, long mp2)
{
    add({Recorded::Send, to, msg, mp1, mp2, {}});
}

void Recorder::post_command(int cmd, long mp2)
{
    add({Recorded::PostCommand, Window::Main, cmd, 0, mp2, {}});
}

void Recorder::send_command(int cmd, long mp2)
{
    add({Recorded::SendCommand, Window::Main, cmd, 0, mp2, {}});
}

void Recorder::post_control(int control, ControlAction action, long value, std::string text)
{
    // The action takes the place of mp1 and the value that of mp2.
    add({Recorded::Control, Window::Main, control, long(action), value, std::move(text)});
}

void Recorder::beep(int hz, int ms)
{
    add({Recorded::Beep, Window::Main, 0, hz, ms, {}});
}

void Recorder::message_box(const std::string& text, const std::string& title, MessageBoxStyle)
{
    // Title and text share one field: "Error" and "No port" become "Error|No port".
    add({Recorded::Box, Window::Main, 0, 0, 0, title + "|" + text});
}
