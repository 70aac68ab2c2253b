// SPDX-License-Identifier: GPL-3.0-or-later
// The window port: the only way code below the window layer reaches the
// windows. Worker threads post; the window thread may also send. The Qt main
// window implements it by queueing events into its own loop; tests implement
// it with a recorder.
#pragma once

#include <string>

enum class Window { Main, Spectrum };

enum class ControlAction {
    Check,   // set a check box to value
    Select,  // select list item value
    Enable,  // enable (value 1) or disable (value 0)
    SetText, // set the control's text
    Enter,   // press Enter in a field
};

enum class MessageBoxStyle { Plain, Warning, Critical };

class WindowPort {
public:
    virtual ~WindowPort() = default;

    // Every message is dropped unless a port handles it.

    // A notification with two parameters and, where it carries text, an owned
    // copy of it. Posting never waits for the window.
    virtual void post(Window /*to*/, int /*msg*/, long /*mp1*/ = 0, long /*mp2*/ = 0, std::string /*text*/ = {}) {}
    // Handled before the call returns; window thread only.
    virtual void send(Window /*to*/, int /*msg*/, long /*mp1*/ = 0, long /*mp2*/ = 0) {}
    // A WM_COMMAND to the main window, posted or sent.
    virtual void post_command(int /*cmd*/, long /*mp2*/ = 0) {}
    virtual void send_command(int /*cmd*/, long /*mp2*/ = 0) {}
    // A control message (check a box, select an item, ...) to a control id.
    virtual void post_control(int /*control*/, ControlAction /*action*/, long /*value*/ = 0, std::string /*text*/ = {})
    {}
    // A tone of the given pitch and length, on the desktop's bell.
    virtual void beep(int /*hz*/, int /*ms*/) {}
    // A modal box; window thread, or before any window exists.
    virtual void message_box(const std::string& /*text*/, const std::string& /*title*/, MessageBoxStyle /*style*/) {}
};

// The port in use; a port that drops everything until a window installs one.
WindowPort& window_port();
// Installs a port (nullptr restores the dropping one). Not owned.
void set_window_port(WindowPort* port);

// A notification without parameters (and with its text, if any) to the main
// window.
void post_main(int msg, std::string text = {});

// How long a worker waits for the window to draw the signal meter, ms.
constexpr int SIGNAL_DRAW_MS = 50;
// Posts UM_SHOW_SIGNAL and waits until the window has drawn the meter
// (signal_dply_complete), SIGNAL_DRAW_MS at the most.
void show_signal();

// The message line: "<24-character local date>:<text>", posted with its own
// copy of the text so concurrent callers never tear each other's lines.
void display_message(const std::string& text);
// The standard 24-character local date text of calendar time `t`,
// "Mon Dec 15 04:29:01 1997", in every locale.
std::string date_text(long t);
// The line display_message would post for `text` at calendar time `t`.
std::string message_line_text(const std::string& text, long t);
