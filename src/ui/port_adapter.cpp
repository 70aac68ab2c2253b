// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/port_adapter.h"

#include "core/messages.h"

#include <QApplication>
#include <QEvent>
#include <QThread>
#include <cstdio>

namespace {

// Registered at run time so that the number cannot collide with Qt's own events or another
// registered type; event() recognises its messages by it.
const QEvent::Type PortEventType = QEvent::Type(QEvent::registerEventType());

struct PortEvent : QEvent {
    explicit PortEvent(PortMessage m) : QEvent(PortEventType), message(std::move(m)) {}
    PortMessage message;
};

} // namespace

PortAdapter::PortAdapter(Handler handler, BoxHandler boxes, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), boxes_(std::move(boxes))
{
    set_window_port(this);
}

PortAdapter::~PortAdapter()
{
    // Another port may have been installed since, and that one must stay in place.
    if (&window_port() == this) set_window_port(nullptr);
}

bool PortAdapter::on_window_thread() const
{
    return QThread::currentThread() == thread();
}

bool PortAdapter::coalesced(Window to, int msg)
{
    if (to == Window::Spectrum) return msg == UM_SPECTRUM_SIGNAL || msg == UM_SPECTRUM_REDRAW;
    switch (msg) {
    case UM_SHOW_VFO:
    case UM_SHOW_MEMORY:
    case UM_SHOW_TABLES:
    case UM_SHOW_STEP:
    case UM_SHOW_BANK:
    case UM_SHOW_CHANNEL_STATS:
    case UM_SHOW_SIGNAL:
    case UM_SHOW_RESUME_COUNT:
        return true;
    default:
        return false;
    }
}

// Gives the index of the redraw flag, or -1 for a message that must always be queued. Main uses 0
// to 31 and the spectrum 32 to 63, so WM_USER + 5 maps to 5 or 37.
int PortAdapter::redraw_slot(Window to, int msg)
{
    if (!coalesced(to, msg)) return -1;
    const int slot = (to == Window::Spectrum ? 32 : 0) + (msg - WM_USER);
    return slot >= 0 && slot < 64 ? slot : -1;
}

void PortAdapter::queue(PortMessage m)
{
    // Counted before posting, because the window thread may handle the event and count it down at
    // once.
    const int now = ++waiting_;
    int most = most_waiting_.load();
    // Raises the maximum without a lock. A failed exchange reloads most, so the loop ends when
    // this thread's value is stored or a larger one is found.
    while (now > most && !most_waiting_.compare_exchange_weak(most, now)) {
    }
    QCoreApplication::postEvent(this, new PortEvent(std::move(m)));
}

void PortAdapter::post(Window to, int msg, long mp1, long mp2, std::string text)
{
    if (to == Window::Main && msg == UM_SHOW_MEMORY) channels_shown_.fetch_add(1, std::memory_order_relaxed);
    const int slot = redraw_slot(to, msg);
    // The exchange tests and sets in one step, so of two threads posting together just one queues
    // the redraw. The dropped post's arguments and text are lost with it.
    if (slot >= 0 && redraw_waiting_[size_t(slot)].exchange(true)) return; // one already waits
    queue({PortMessage::Notify, to, msg, mp1, mp2, ControlAction::Check, std::move(text)});
}

void PortAdapter::send(Window to, int msg, long mp1, long mp2)
{
    PortMessage m{PortMessage::Notify, to, msg, mp1, mp2, ControlAction::Check, {}};
    // A direct call overtakes messages still in the queue. From another thread the message is
    // queued, and send returns before it is handled.
    if (on_window_thread())
        handler_(m);
    else
        queue(std::move(m));
}

void PortAdapter::post_command(int cmd, long mp2)
{
    queue({PortMessage::Command, Window::Main, cmd, 0, mp2, ControlAction::Check, {}});
}

void PortAdapter::send_command(int cmd, long mp2)
{
    PortMessage m{PortMessage::Command, Window::Main, cmd, 0, mp2, ControlAction::Check, {}};
    if (on_window_thread())
        handler_(m);
    else
        queue(std::move(m));
}

void PortAdapter::post_control(int control, ControlAction action, long value, std::string text)
{
    queue({PortMessage::Control, Window::Main, control, value, 0, action, std::move(text)});
}

void PortAdapter::beep(int, int)
{
    ++beeps_;
    QApplication::beep();
}

void PortAdapter::message_box(const std::string& text, const std::string& title, MessageBoxStyle style)
{
    if (!on_window_thread()) {
        // Widgets may be used on the window thread alone, so elsewhere the text goes to stderr and
        // the caller does not wait.
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        return;
    }
    boxes_(text, title, style);
}

bool PortAdapter::event(QEvent* e)
{
    if (e->type() == PortEventType) {
        const PortMessage& m = static_cast<PortEvent*>(e)->message;
        --waiting_;
        // Cleared before the redraw, so a post during it queues another.
        if (m.kind == PortMessage::Notify)
            if (int slot = redraw_slot(m.to, m.id); slot >= 0) redraw_waiting_[size_t(slot)].store(false);
        handler_(m);
        return true;
    }
    return QObject::event(e);
}
