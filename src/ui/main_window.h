// The main window: the frame of the program and the receiving end of the
// window port. Notifications from worker threads arrive as queued events and
// are handled in one dispatch function, in the order they were posted.
#pragma once

#include "core/window_port.h"

#include <QEvent>
#include <QMainWindow>
#include <array>
#include <map>

class QAction;
class QLabel;

class MainWindow : public QMainWindow, public WindowPort {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Makes `slot` the radio in use, as the radio list and the settings do.
    void select_radio(int slot);

    // How often each notification number was handled (for tracing and tests).
    int handled(int msg) const;
    QString message_line() const;
    QString field_text(int control) const;

    // WindowPort
    void post(Window to, int msg, long mp1, long mp2, std::string text) override;
    void send(Window to, int msg, long mp1, long mp2) override;
    void post_command(int cmd, long mp2) override;
    void send_command(int cmd, long mp2) override;
    void post_control(int control, ControlAction action, long value, std::string text) override;
    void beep(int hz, int ms) override;
    void message_box(const std::string& text, const std::string& title, MessageBoxStyle style) override;

protected:
    bool event(QEvent* e) override;

private:
    struct Message {
        enum Kind { Notify, Command, Control } kind;
        Window to;
        int id;
        long mp1, mp2;
        ControlAction action;
        std::string text;
    };
    void dispatch(const Message& m);
    void notify(const Message& m);
    void command(int cmd);
    void control(const Message& m);
    bool on_window_thread() const;
    void build_radio_menu();
    void show_vfo();
    void show_signal();

    QLabel* message_line_;
    QLabel* vfo_display_;
    QLabel* memory_display_;
    QLabel* signal_display_;
    std::array<QAction*, 8> radio_actions_{};
    std::map<int, QLabel*> fields_;
    std::map<int, int> handled_;
};
