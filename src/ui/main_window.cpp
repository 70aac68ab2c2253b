#include "ui/main_window.h"

#include "core/freqtext.h"
#include "core/messages.h"
#include "core/state.h"
#include "program/startup.h"

#include <QActionGroup>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QThread>
#include <cstdio>

namespace {

const QEvent::Type PortEventType = QEvent::Type(QEvent::registerEventType());

struct PortEvent : QEvent {
    explicit PortEvent(std::function<void()> f) : QEvent(PortEventType), run(std::move(f)) {}
    std::function<void()> run;
};

} // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle("Kestravo");
    auto* file_menu = menuBar()->addMenu("&File");
    file_menu->addAction("E&xit", QKeySequence::Quit, this, &QWidget::close);
    build_radio_menu();

    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    auto add_field = [&](int control, const QString& caption, int row) {
        grid->addWidget(new QLabel(caption, panel), row, 0);
        auto* field = new QLabel(panel);
        grid->addWidget(field, row, 1);
        fields_[control] = field;
    };
    add_field(CTL_PORT, "Port", 0);
    add_field(CTL_BAUD, "Speed", 1);
    add_field(CTL_PRIORITY_MARK, "Priority", 2);
    auto add_display = [&](const QString& caption, int row) {
        grid->addWidget(new QLabel(caption, panel), row, 0);
        auto* display = new QLabel(panel);
        grid->addWidget(display, row, 1);
        return display;
    };
    vfo_display_ = add_display("Frequency", 3);
    memory_display_ = add_display("Channel", 4);
    signal_display_ = add_display("Signal", 5);
    message_line_ = new QLabel(panel);
    message_line_->setMinimumWidth(480);
    grid->addWidget(message_line_, 6, 0, 1, 2);
    fields_[CTL_MESSAGE_LINE] = message_line_;
    setCentralWidget(panel);

    set_window_port(this);
}

MainWindow::~MainWindow()
{
    if (&window_port() == this) set_window_port(nullptr);
}

// The radio slots of the profile; picking one makes it the radio in use.
void MainWindow::build_radio_menu()
{
    auto* menu = menuBar()->addMenu("&Radio");
    auto* group = new QActionGroup(this);
    for (int slot = 0; slot < RADIO_SLOTS; ++slot) {
        QAction* action = menu->addAction(QString::fromLatin1(radio_name[slot]).trimmed());
        action->setCheckable(true);
        group->addAction(action);
        radio_actions_[size_t(slot)] = action;
        connect(action, &QAction::triggered, this, [this, slot] { select_radio(slot); });
    }
    connect(menu, &QMenu::aboutToShow, this, [this] {
        for (int slot = 0; slot < RADIO_SLOTS; ++slot)
            radio_actions_[size_t(slot)]->setText(QString::fromLatin1(radio_name[slot]).trimmed());
    });
}

void MainWindow::select_radio(int slot)
{
    init_radio(slot);
    radio_actions_[radio_select]->setChecked(true);
}

void MainWindow::show_vfo()
{
    int mode = vfo_mode;
    vfo_display_->setText(QString::fromStdString(freq_text(vfo_freq)) + "  " +
                          modulation_text[mode < MODULATION_COUNT ? mode : MODE_UNKNOWN]);
}

void MainWindow::show_signal()
{
    signal_display_->setText(QString::number(int(signal_strength)));
}

int MainWindow::handled(int msg) const
{
    auto it = handled_.find(msg);
    return it == handled_.end() ? 0 : it->second;
}

QString MainWindow::message_line() const
{
    return message_line_->text();
}

QString MainWindow::field_text(int control) const
{
    auto it = fields_.find(control);
    return it == fields_.end() ? QString() : it->second->text();
}

bool MainWindow::on_window_thread() const
{
    return QThread::currentThread() == thread();
}

void MainWindow::post(Window to, int msg, long mp1, long mp2, std::string text)
{
    Message m{Message::Notify, to, msg, mp1, mp2, ControlAction::Check, std::move(text)};
    QCoreApplication::postEvent(this, new PortEvent([this, m] { dispatch(m); }));
}

void MainWindow::send(Window to, int msg, long mp1, long mp2)
{
    Message m{Message::Notify, to, msg, mp1, mp2, ControlAction::Check, {}};
    if (on_window_thread())
        dispatch(m);
    else
        post(to, msg, mp1, mp2, {});
}

void MainWindow::post_command(int cmd, long mp2)
{
    Message m{Message::Command, Window::Main, cmd, 0, mp2, ControlAction::Check, {}};
    QCoreApplication::postEvent(this, new PortEvent([this, m] { dispatch(m); }));
}

void MainWindow::send_command(int cmd, long mp2)
{
    if (on_window_thread())
        command(cmd);
    else
        post_command(cmd, mp2);
}

void MainWindow::post_control(int control_id, ControlAction action, long value, std::string text)
{
    Message m{Message::Control, Window::Main, control_id, value, 0, action, std::move(text)};
    QCoreApplication::postEvent(this, new PortEvent([this, m] { dispatch(m); }));
}

void MainWindow::beep(int, int)
{
    QApplication::beep();
}

void MainWindow::message_box(const std::string& text, const std::string& title, MessageBoxStyle style)
{
    if (!on_window_thread()) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        return;
    }
    QMessageBox::Icon icon = style == MessageBoxStyle::Critical  ? QMessageBox::Critical
                             : style == MessageBoxStyle::Warning ? QMessageBox::Warning
                                                                 : QMessageBox::NoIcon;
    QMessageBox box(icon, QString::fromStdString(title), QString::fromStdString(text), QMessageBox::Ok, this);
    box.exec();
}

bool MainWindow::event(QEvent* e)
{
    if (e->type() == PortEventType) {
        static_cast<PortEvent*>(e)->run();
        return true;
    }
    return QMainWindow::event(e);
}

void MainWindow::dispatch(const Message& m)
{
    switch (m.kind) {
    case Message::Notify:
        notify(m);
        break;
    case Message::Command:
        command(m.id);
        break;
    case Message::Control:
        control(m);
        break;
    }
}

void MainWindow::notify(const Message& m)
{
    ++handled_[m.id];
    if (m.to == Window::Spectrum) return;
    switch (m.id) {
    case UM_SHOW_MESSAGE:
        message_line_->setText(QString::fromStdString(m.text));
        break;
    case UM_SHOW_VFO:
        show_vfo();
        break;
    case UM_SHOW_MEMORY:
        memory_display_->setText(QString::asprintf("%04d", int(memory_channel)));
        break;
    case UM_SHOW_SIGNAL:
        show_signal();
        signal_dply_complete.post();
        break;
    case UM_SIGNAL_RESET:
        signal_strength = 0;
        vfo_tone = 0;
        show_signal();
        break;
    case UM_PRIORITY_MARK:
        fields_[CTL_PRIORITY_MARK]->setText("P");
        break;
    case UM_PRIORITY_CLEAR:
        fields_[CTL_PRIORITY_MARK]->setText(" ");
        break;
    case UM_SHOW_ERROR:
        message_box(m.text, "ERROR!", MessageBoxStyle::Plain);
        break;
    case UM_PORT_OPEN_FAILED:
        message_box("Cannot open the selected Serial port!", "ERROR!", MessageBoxStyle::Warning);
        break;
    case UM_SERIAL_QUEUE_FAILED:
        message_box("Cannot create serial port queue! Program will terminate!", "ERROR!", MessageBoxStyle::Critical);
        close();
        break;
    case UM_NO_VALID_CHANNELS:
        command(CMD_MANUAL);
        message_box("No valid channels or banks!", "Manual Mode Entered", MessageBoxStyle::Plain);
        break;
    case UM_NO_VALID_SEARCH_BANKS:
        command(CMD_MANUAL);
        message_box("No valid search banks!", "Manual Mode Entered", MessageBoxStyle::Plain);
        break;
    default:
        break; // redrawn by the panel once it exists
    }
}

void MainWindow::command(int cmd)
{
    switch (cmd) {
    case CMD_MANUAL:
        stop_mode_thread();
        start_mode_thread(MODE_MANUAL);
        last_scan_mode = MODE_MANUAL;
        break;
    case CMD_MEMORY_SOURCE:
        memory_select = 1;
        minmemory = 0;
        maxmemory = CHANNEL_COUNT;
        break;
    default:
        break;
    }
}

void MainWindow::control(const Message& m)
{
    auto it = fields_.find(m.id);
    if (it == fields_.end()) return;
    if (m.action == ControlAction::SetText) it->second->setText(QString::fromStdString(m.text));
}
