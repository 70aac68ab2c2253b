// The window port of the Qt program: every message from below the window
// layer is queued as an event into the window thread's loop and handed, in
// the order it was posted, to one handler. Sends from the window thread are
// handled at once.
#pragma once

#include "core/window_port.h"

#include <QObject>
#include <functional>
#include <string>

struct PortMessage {
    enum Kind { Notify, Command, Control } kind;
    Window to;
    int id;   // notification number, command id (code in the high half) or control id
    long mp1; // Control: the value
    long mp2;
    ControlAction action; // Control only
    std::string text;
};

class PortAdapter : public QObject, public WindowPort {
    Q_OBJECT
public:
    using Handler = std::function<void(const PortMessage&)>;
    // Boxes asked for from below the window layer, on the window thread.
    using BoxHandler = std::function<void(const std::string& text, const std::string& title, MessageBoxStyle)>;

    // Installs itself as the window port until destroyed.
    PortAdapter(Handler handler, BoxHandler boxes, QObject* parent = nullptr);
    ~PortAdapter() override;

    void post(Window to, int msg, long mp1, long mp2, std::string text) override;
    void send(Window to, int msg, long mp1, long mp2) override;
    void post_command(int cmd, long mp2) override;
    void send_command(int cmd, long mp2) override;
    void post_control(int control, ControlAction action, long value, std::string text) override;
    void beep(int hz, int ms) override;
    void message_box(const std::string& text, const std::string& title, MessageBoxStyle style) override;

    bool on_window_thread() const;

protected:
    bool event(QEvent* e) override;

private:
    void queue(PortMessage m);
    Handler handler_;
    BoxHandler boxes_;
};
