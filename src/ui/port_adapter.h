// SPDX-License-Identifier: GPL-3.0-or-later
// The window port of the Qt program: every message from below the window
// layer is queued as an event into the window thread's loop and handed, in
// the order it was posted, to one handler. Sends from the window thread are
// handled at once.
//
// Notifications that only ask for a redraw from the shared state (the VFO,
// the channel, the step, the bank, the tables, the channel's statistics, the
// resume count, the signal bar, the spectrum) are coalesced: while one of a
// kind waits in the queue, another of the same kind adds nothing, and the
// one waiting draws the latest state when it runs. Everything that carries
// data or must not be lost (messages, errors, commands, control messages,
// the priority mark, the signal reset) is queued and handled in order. So
// however fast the engines post, the queue holds at most one redraw of each
// kind besides the messages that matter.
#pragma once

#include "core/window_port.h"

#include <QObject>
#include <array>
#include <atomic>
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
    // Messages waiting in the window's queue, and the most there were since
    // the last reset.
    int waiting() const { return waiting_.load(); }
    int most_waiting() const { return most_waiting_.load(); }
    void reset_most_waiting() { most_waiting_.store(waiting_.load()); }
    // Channels the engines tuned and showed so far (every UM_SHOW_MEMORY
    // posted, coalesced or not).
    long channels_shown() const { return channels_shown_.load(std::memory_order_relaxed); }
    // The beeps asked for so far.
    int beeps() const { return beeps_.load(); }
    // Whether notification `msg` to `to` is a redraw that may be coalesced.
    static bool coalesced(Window to, int msg);

protected:
    bool event(QEvent* e) override;

private:
    void queue(PortMessage m);
    static int redraw_slot(Window to, int msg);
    Handler handler_;
    BoxHandler boxes_;
    std::atomic<int> waiting_{0}, most_waiting_{0};
    std::atomic<long> channels_shown_{0};
    std::atomic<int> beeps_{0};
    // One flag per redraw kind: set while one waits in the queue.
    std::array<std::atomic<bool>, 64> redraw_waiting_{};
};
