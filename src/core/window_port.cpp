// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/window_port.h"

#include "core/messages.h"
#include "core/state.h"

#include <atomic>
#include <ctime>
#include <utility>

namespace {

// Routes notifications to the installed port, or to this base port, whose empty methods drop them.
// Message lines are dated in the caller's thread before they are posted.
WindowPort dropping_port;
std::atomic<WindowPort*> current_port{&dropping_port};

} // namespace

WindowPort& window_port()
{
    return *current_port.load(std::memory_order_acquire);
}

void set_window_port(WindowPort* port)
{
    // Never stores null, so window_port() can dereference unchecked; release pairs with its
    // acquire, so a thread that sees the port sees it constructed.
    current_port.store(port ? port : &dropping_port, std::memory_order_release);
}

void post_main(int msg, std::string text)
{
    window_port().post(Window::Main, msg, 0, 0, std::move(text));
}

void show_signal()
{
    // Reset after the post could erase a draw already reported, and the wait would then last its
    // full 50 ms.
    signal_dply_complete.reset();
    post_main(UM_SHOW_SIGNAL);
    signal_dply_complete.wait(SIGNAL_DRAW_MS);
}

std::string date_text(long t)
{
    std::time_t tt = t;
    std::tm tm{};
    localtime_r(&tt, &tm);
    // asctime_r is independent of the locale the window system sets.
    char date[64];
    if (!asctime_r(&tm, date)) return {};
    std::string line(date);
    // asctime_r ends its 25 characters with a newline; 24 remain.
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

std::string message_line_text(const std::string& text, long t)
{
    std::string date = date_text(t);
    return date.empty() ? text : date + ":" + text;
}

void display_message(const std::string& text)
{
    window_port().post(Window::Main, UM_SHOW_MESSAGE, 0, 0, message_line_text(text, long(std::time(nullptr))));
}
