#include "ui/port_adapter.h"

#include <QApplication>
#include <QEvent>
#include <QThread>
#include <cstdio>

namespace {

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
    if (&window_port() == this) set_window_port(nullptr);
}

bool PortAdapter::on_window_thread() const
{
    return QThread::currentThread() == thread();
}

void PortAdapter::queue(PortMessage m)
{
    QCoreApplication::postEvent(this, new PortEvent(std::move(m)));
}

void PortAdapter::post(Window to, int msg, long mp1, long mp2, std::string text)
{
    queue({PortMessage::Notify, to, msg, mp1, mp2, ControlAction::Check, std::move(text)});
}

void PortAdapter::send(Window to, int msg, long mp1, long mp2)
{
    PortMessage m{PortMessage::Notify, to, msg, mp1, mp2, ControlAction::Check, {}};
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
    QApplication::beep();
}

void PortAdapter::message_box(const std::string& text, const std::string& title, MessageBoxStyle style)
{
    if (!on_window_thread()) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        return;
    }
    boxes_(text, title, style);
}

bool PortAdapter::event(QEvent* e)
{
    if (e->type() == PortEventType) {
        handler_(static_cast<PortEvent*>(e)->message);
        return true;
    }
    return QObject::event(e);
}
