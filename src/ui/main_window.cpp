// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window.h"

#include "core/messages.h"
#include "core/state.h"
#include "program/commands.h"
#include "program/startup.h"
#include "ui/control_ids.h"
#include "ui/displays.h"
#include "ui/views/table_views.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

namespace {

// The menu of the frame. A tilde marks the mnemonic; a submenu's items
// follow it and name it as their parent.
struct MenuEntry {
    // A separator uses neither id nor text but needs a parent, since build_menu adds it to that
    // submenu.
    enum Kind { Submenu, Item, Separator } kind;
    // Becomes the object name "cmd<id>" and the command sent to wm_command, so it must be unique
    // in the table.
    int id;
    const char* text;
    int parent; // 0: the menu bar
};

// clang-format off
const MenuEntry menu_entries[] = {
    {MenuEntry::Submenu,   291, "~File",                 0},
    {MenuEntry::Item,      292, "~Recall",               291},
    {MenuEntry::Item,      293, "~Save",                 291},
    {MenuEntry::Item,      391, "~Import channels...",   291},
    {MenuEntry::Item,      392, "~Export channels...",   291},
    {MenuEntry::Item,      308, "~New DBASE file",       291},
    {MenuEntry::Item,      315, "~Logging file",         291},
    {MenuEntry::Item,      294, "~Quit",                 291},
    {MenuEntry::Submenu,   307, "~Database",             0},
    {MenuEntry::Item,      304, "~Sort",                 307},
    {MenuEntry::Item,      309, "Ser~vice Search",       307},
    {MenuEntry::Submenu,   296, "~Clear  ",              307},
    {MenuEntry::Item,      310, "~Service",              296},
    {MenuEntry::Item,      311, "~Counts",               296},
    {MenuEntry::Item,      312, "~Times",                296},
    {MenuEntry::Item,      313, "S~ignal",               296},
    {MenuEntry::Item,      314, "~All data",             296},
    {MenuEntry::Submenu,   316, "~Mode",                 0},
    {MenuEntry::Item,      100, "~Manual",               316},
    {MenuEntry::Item,      101, "~Scan",                 316},
    {MenuEntry::Item,      102, "Sea~rch\tCtrl+C, Ctrl+F", 316},
    {MenuEntry::Submenu,   317, "~View",                 0},
    {MenuEntry::Item,      385, "~Previous channel",     317},
    {MenuEntry::Item,      386, "~Next channel",         317},
    {MenuEntry::Item,      387, "Previous scan ~bank",   317},
    {MenuEntry::Item,      388, "Next scan b~ank",       317},
    {MenuEntry::Item,      389, "Previous sea~rch bank", 317},
    {MenuEntry::Item,      390, "Next searc~h bank",     317},
    {MenuEntry::Item,      295, "~Parms",                0},
    {MenuEntry::Submenu,   297, "~Help ",                0},
    {MenuEntry::Item,      298, "~Using Help",           297},
    {MenuEntry::Item,      399, "~General help",         297},
    {MenuEntry::Item,      318, "~First steps",          297},
    {MenuEntry::Item,      300, "~Keys help...",         297},
    {MenuEntry::Item,      301, "Help ~Index...",        297},
    {MenuEntry::Separator, 0,   nullptr,                 297},
    {MenuEntry::Item,      302, "~Product information",  297},
};

// The accelerator table, shown beside the menu items of its commands (the
// first key of each). Ctrl with Shift stands for the capital letter; Ctrl+F
// is SEARCH also where a text field takes Ctrl+C to copy.
struct Accelerator {
    const char* keys;
    // Must be the id of an entry in menu_entries, because the keys are attached to that entry's
    // action.
    int command;
};
// Where a command has several keys their order here counts, as the menu shows the first one.
const Accelerator accelerators[] = {
    {"F3",              CMD_QUIT},
    {"PgUp",            CMD_CHANNEL_BACK},
    {"PgDown",          CMD_CHANNEL_ON},
    {"Shift+PgUp",      CMD_SCAN_BANK_BACK},
    {"Shift+PgDown",    CMD_SCAN_BANK_ON},
    {"Ctrl+PgUp",       CMD_SEARCH_BANK_BACK},
    {"Ctrl+PgDown",     CMD_SEARCH_BANK_ON},
    {"Esc",             CMD_MANUAL},
    {"Ctrl+S",          CMD_SCAN},
    {"Ctrl+Shift+S",    CMD_SCAN},
    {"Ctrl+C",          CMD_SEARCH},
    {"Ctrl+F",          CMD_SEARCH},
    {"Ctrl+Shift+C",    CMD_SEARCH},
};
// clang-format on

constexpr int MENU_BAR = 290;

// Qt marks the mnemonic with an ampersand: "~File" becomes "&File". What follows a tab, as in the
// Search item, Qt shows in the shortcut column.
QString menu_text(const char* text)
{
    return QString::fromLatin1(text).replace(QLatin1Char('~'), QLatin1Char('&'));
}

// At its first show the window takes the size of the panel, as far as the
// screen allows; what does not fit scrolls.
class FitOnFirstShow : public QObject {
public:
    // A child of the window, which therefore deletes it; the caller keeps no pointer.
    FitOnFirstShow(QMainWindow* window, QScrollArea* area) : QObject(window), window_(window), area_(area)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched != window_ || e->type() != QEvent::Show) return false;
        // Removed at the first show, so a size the user chooses later survives hiding and showing
        // the window.
        window_->removeEventFilter(this);
        // The layout has to run first, or the area would still have its size from before the show.
        // The difference between window and area is what menu and status bar take: a window of 800
        // x 600 with an area of 800 x 550 and a panel of 900 x 700 is resized to 900 x 750.
        window_->layout()->activate();
        // The area has no frame, and no scroll bars once the panel fits.
        QSize wanted = window_->size() + area_->widget()->minimumSize() - area_->size();
        // The available geometry leaves out space the desktop keeps for itself, such as a task
        // bar.
        if (QScreen* s = window_->screen()) wanted = wanted.boundedTo(s->availableGeometry().size());
        window_->resize(wanted);
        // The show event goes on to the window as usual.
        return false;
    }

private:
    QMainWindow* window_;
    QScrollArea* area_;
};

// The format must take exactly one long. Output beyond 31 characters is cut off, not written past
// the buffer.
QString formatted(const char* format, long value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return QString::fromLatin1(text);
}

} // namespace

// The order of the steps matters: the menu exists before the accelerators that look up its
// actions, the panel before the status area that uses its metrics, and the lists are filled before
// an entry is selected in them.
MainWindow::MainWindow(QWidget* parent, UserDialogs* dialogs, std::optional<PanelMetrics> metrics)
    : QMainWindow(parent), dialogs_(dialogs ? dialogs : &desktop_dialogs_)
{
    setWindowTitle(QStringLiteral("Kestravo"));
    // The adapter hands port messages to handle_port and message boxes to show_box, both of them
    // members of this window.
    port_ = std::make_unique<PortAdapter>([this](const PortMessage& m) { handle_port(m); },
                                          [this](const std::string& text, const std::string& title,
                                                 MessageBoxStyle style) { show_box(text, title, style); });
    build_menu();
    build_accelerators();

    // The panel keeps its place at the top left; a window smaller than it
    // scrolls, a larger one gives the room to the spectrum (place_spectrum).
    client_ = new QWidget;
    client_->setObjectName(QStringLiteral("client"));
    panel_ = new Panel(metrics ? *metrics : panel_metrics(font()), client_);
    panel_->move(0, 0);
    // The panel is placed by hand, without a layout, so the client needs this minimum for the
    // scroll area to know when to scroll.
    client_->setMinimumSize(panel_->size());
    client_->installEventFilter(this);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("client_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the client grow with the window beyond its minimum; place_spectrum measures that extra
    // room.
    scroll->setWidgetResizable(true);
    scroll->setWidget(client_);
    setCentralWidget(scroll);
    new FitOnFirstShow(this, scroll);
    build_status_area();

    connect(panel_, &Panel::notified, this, [this](int id, int code) { wm_command(id, code); });
    connect(panel_, &Panel::scrolled, this, [this](int id, int action) {
        // Line and page up and down and the slider's place, as the scroll
        // bar's commands 1 to 4 and 6. The top arrow is "line up".
        int command = 0;
        // Dragging and the jumps to either end all count as a new position; the place itself is
        // read from the slider below.
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            command = SB_LINEUP;
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            command = SB_LINEDOWN;
            break;
        case QAbstractSlider::SliderPageStepSub:
            command = SB_PAGEUP;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            command = SB_PAGEDOWN;
            break;
        case QAbstractSlider::SliderMove:
        case QAbstractSlider::SliderToMinimum:
        case QAbstractSlider::SliderToMaximum:
            command = SB_SLIDERPOSITION;
            break;
        default:
            return;
        }
        // The two arrow pairs know single steps only, so paging and positions are dropped. The
        // display is refreshed here because they do not go through scroll_view.
        if (id == CTL_VFO_ARROWS || id == CTL_CHANNEL_ARROWS) {
            if (command != SB_LINEUP && command != SB_LINEDOWN) return;
            if (id == CTL_VFO_ARROWS) {
                vfo_arrow(command == SB_LINEUP);
                freqdply(*panel_);
            } else {
                channel_arrow(command == SB_LINEUP);
                show_channel_tuned();
            }
            return;
        }
        auto* bar = panel_->control_as<QAbstractSlider>(id);
        // During a slider action Qt updates sliderPosition() first and value() afterwards, so
        // value() could still be the old place. A control that is no slider passes 0.
        scroll_view(id, command, bar ? bar->sliderPosition() : 0);
    });
    // Comes before the first signal_dply, so that one also notifies the spectrum.
    signal_dply_start();
    set_initial_states();
    build_controls();
    freq_to_dply(*panel_);
    scan_to_dply(*panel_);
    search_to_dply(*panel_);
    // The list got its names in set_initial_states; before that there would be no entry to select.
    if (auto* list = panel_->control_as<QComboBox>(CTL_RADIO_LIST)) list->setCurrentIndex(radio_select);
    // Posted once here without a drawing; later each UM_SHOW_SIGNAL posts it after drawing.
    signal_dply_complete.post();
}

MainWindow::~MainWindow() = default;

void MainWindow::start()
{
    select_radio(radio_select);
}

// The list is set from radio_select after init_radio, not from slot, so it shows the selection the
// shared state holds.
void MainWindow::select_radio(int slot)
{
    panel_->show_no_radio({}); // until the new radio's port fails
    init_radio(slot);
    if (auto* list = panel_->control_as<QComboBox>(CTL_RADIO_LIST)) list->setCurrentIndex(radio_select);
}

void MainWindow::attach_spectrum(QWidget* spectrum)
{
    // Stored first, since place_spectrum does nothing while spectrum_ is null.
    spectrum_ = spectrum;
    spectrum->setParent(client_);
    place_spectrum();
    spectrum->raise();
    // Qt hides a widget when it gets a new parent, so it has to be shown again; raise() puts it
    // above the panel, its sibling in the client.
    spectrum->show();
}

// The spectrum starts at its place along the bottom of the panel and takes
// the room the window has beyond the panel, to the right and below.
void MainWindow::place_spectrum()
{
    if (!spectrum_) return;
    const PanelMetrics m = panel_->metrics();
    const QSize least = spectrum_->minimumSize();
    // The top edge depends on the panel and the spectrum's minimum height, not on the window, so
    // the spectrum grows downwards. With a panel 600 high and a minimum of 200 the top is 400; a
    // client 700 high and cy 16 then give a height of 700 - 400 - 8 = 292. At a client height of
    // 600 the sum is 192 and the minimum of 200 holds.
    const int top = panel_->height() - least.height();
    spectrum_->setGeometry(m.cx, top, std::max(least.width(), client_->width() - 3 * m.cx),
                           std::max(least.height(), client_->height() - top - m.cy / 2));
}

// Null goes back to the desktop's dialogs. The pointer is not owned, so the object must stay alive
// while it is set.
void MainWindow::set_dialogs(UserDialogs* dialogs)
{
    dialogs_ = dialogs ? dialogs : &desktop_dialogs_;
}

// Runs through the table once and records every submenu and item in menu_items_, which menu_item,
// set_menu_enabled and the accelerators rely on.
void MainWindow::build_menu()
{
    // The number in this name equals HELP_MAIN_WINDOW, the id under which help keeps the main
    // window's table.
    menuBar()->setObjectName(command_name(MENU_BAR));
    std::map<int, QMenu*> submenus;
    for (const MenuEntry& e : menu_entries) {
        // at() throws for an unknown id, so a submenu must stand in the table before the entries
        // that name it as parent.
        QMenu* parent = e.parent ? submenus.at(e.parent) : nullptr;
        if (e.kind == MenuEntry::Separator) {
            parent->addSeparator();
            continue;
        }
        if (e.kind == MenuEntry::Submenu) {
            QMenu* menu = parent ? parent->addMenu(menu_text(e.text)) : menuBar()->addMenu(menu_text(e.text));
            menu->setObjectName(command_name(e.id));
            // Menu and action both carry the name: help reads the action when a submenu is
            // highlighted and the menu when it climbs from an item.
            menu->menuAction()->setObjectName(command_name(e.id));
            submenus[e.id] = menu;
            menu_items_[e.id] = menu->menuAction();
            continue;
        }
        QAction* action = parent ? parent->addAction(menu_text(e.text)) : menuBar()->addAction(menu_text(e.text));
        action->setObjectName(command_name(e.id));
        // A copy for the lambda, which runs long after this loop has ended.
        const int id = e.id;
        connect(action, &QAction::triggered, this, [this, id] { wm_command(id); });
        menu_items_[e.id] = action;
    }
    // Grey until UM_SERVICE_SEARCH_ON arrives; UM_DBASE_MENUS_OFF greys it again.
    set_menu_enabled(CMD_SERVICE_SEARCH, false);
}

void MainWindow::build_accelerators()
{
    // Keys are collected per command first because setShortcuts() replaces the whole list; setting
    // them one by one would leave just the last. CMD_SEARCH gets Ctrl+C, Ctrl+F and Ctrl+Shift+C,
    // in that order.
    std::map<int, QList<QKeySequence>> keys;
    for (const Accelerator& a : accelerators) keys[a.command].append(QKeySequence(QString::fromLatin1(a.keys)));
    for (const auto& [command, sequences] : keys) {
        // Not checked for null, so a command without a menu item must not appear among the
        // accelerators.
        QAction* action = menu_item(command);
        action->setShortcuts(sequences);
        // The keys work while this window is the active one, whichever of its controls has the
        // focus.
        action->setShortcutContext(Qt::WindowShortcut);
    }
}

void MainWindow::build_status_area()
{
    progress_label_ = new QLabel(this);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setTextVisible(true);
    progress_->setMaximumWidth(40 * panel_->metrics().cx);
    progress_stop_ = new QPushButton(QStringLiteral("Stop"), this);
    progress_stop_->setObjectName(QStringLiteral("progress_stop"));
    // "Stop" alone tells a screen reader's user little, so the button is announced with what it
    // stops.
    progress_stop_->setAccessibleName(QStringLiteral("Stop the transfer"));
    statusBar()->addWidget(progress_label_);
    statusBar()->addWidget(progress_, 1);
    statusBar()->addWidget(progress_stop_);
    search_poll_ = new QTimer(this);
    // Four polls a second while the timer runs; setting the interval does not start it.
    search_poll_->setInterval(250);
    connect(search_poll_, &QTimer::timeout, this, &MainWindow::poll_service_search);
    end_progress();
}

// The controls' states at creation, from the shared state.
void MainWindow::set_initial_states()
{
    // The three lists get the same texts in the same order, so one index means the same modulation
    // in each of them.
    for (int id : {CTL_MODULATION_LIST, CTL_CHANNEL_MODULATION, CTL_SEARCH_BANK_MODULATION}) {
        auto* list = panel_->control_as<QComboBox>(id);
        for (const char* m : modulation_text) list->addItem(QString::fromLatin1(m));
    }
    // vfo_mode serves directly as the list index, so the order of modulation_text must match its
    // values.
    panel_->control_as<QComboBox>(CTL_MODULATION_LIST)->setCurrentIndex(vfo_mode);
    auto* radios = panel_->control_as<QComboBox>(CTL_RADIO_LIST);
    // Trimmed for the list only; radio_name keeps its blanks.
    for (const char* name : radio_name) radios->addItem(QString::fromLatin1(name).trimmed());
    // Padded with blanks to four places: 50 reads "  50".
    panel_->control_as<QLineEdit>(CTL_PRIORITY_CHANNEL)->setText(formatted("%4li", priority));
    panel_->control_as<QLabel>(CTL_RESUME_SECONDS)->setText(formatted("%4li", resume_interval));
    show_options();
    freqdply(*panel_);
    stepdply(*panel_);
    memdply(*panel_);
}

// Null for an id the menu does not have; callers other than set_menu_enabled have to allow for
// that.
QAction* MainWindow::menu_item(int id) const
{
    auto it = menu_items_.find(id);
    return it == menu_items_.end() ? nullptr : it->second;
}

void MainWindow::set_menu_enabled(int id, bool on)
{
    if (QAction* a = menu_item(id)) a->setEnabled(on);
}

int MainWindow::engine_holds() const
{
    // The leading colons pick the global function; without them this member would call itself
    // without end.
    return ::engine_holds();
}

int MainWindow::beeps() const
{
    return port_->beeps();
}

// How often notify has received this message, those meant for the spectrum included; 0 if it never
// came.
int MainWindow::handled(int msg) const
{
    auto it = handled_.find(msg);
    return it == handled_.end() ? 0 : it->second;
}

QString MainWindow::message_line() const
{
    return field_text(CTL_MESSAGE_LINE);
}

// Tries label, entry field and button in turn. A missing control or one of another kind, such as a
// list, gives an empty text, because qobject_cast passes null through.
QString MainWindow::field_text(int id) const
{
    QWidget* w = control(id);
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* f = qobject_cast<QLineEdit*>(w)) return f->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    return {};
}

// ---- the window port ----

void MainWindow::handle_port(const PortMessage& m)
{
    switch (m.kind) {
    case PortMessage::Notify:
        notify(m.to, m.id, m.mp1, m.mp2, m.text);
        break;
    case PortMessage::Command:
        // The id packs two numbers: the low 16 bits are the control or menu id, the bits above
        // them the notification code. 0x40064 is control 100 with code 4.
        wm_command(m.id & 0xFFFF, m.id >> 16, m.mp2);
        break;
    case PortMessage::Control:
        control_action(m);
        break;
    }
}

// A control message to a control id; ids with no control are passed over.
void MainWindow::control_action(const PortMessage& m)
{
    QWidget* w = control(m.id);
    if (!w) return;
    const QString text = QString::fromStdString(m.text);
    switch (m.action) {
    case ControlAction::Check:
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setChecked(m.mp1 != 0);
        break;
    case ControlAction::Select:
        // The list is addressed by index, so mp1 counts from 0; -1 clears the selection.
        if (auto* list = qobject_cast<QComboBox*>(w)) list->setCurrentIndex(int(m.mp1));
        break;
    case ControlAction::Enable:
        w->setEnabled(m.mp1 != 0);
        break;
    case ControlAction::SetText:
        if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(text);
        else if (auto* f = qobject_cast<QLineEdit*>(w)) {
            f->setText(text);
            // Has to follow setText(), which resets the modified flag.
            f->setModified(true); // entered as if typed, so Enter stores it
        } else if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(text);
        break;
    case ControlAction::Enter:
        // Enter in a field: the field's own action, as the keyboard gives it.
        wm_command(m.id, EN_ENTER);
        break;
    }
}

// Any style other than Critical and Warning gets no icon. The box has just an OK button, so its
// answer is dropped.
void MainWindow::show_box(const std::string& text, const std::string& title, MessageBoxStyle style)
{
    BoxIcon icon = style == MessageBoxStyle::Critical  ? BoxIcon::Critical
                   : style == MessageBoxStyle::Warning ? BoxIcon::Warning
                                                       : BoxIcon::None;
    ask(QString::fromStdString(text), QString::fromStdString(title), BoxButtons::Ok, icon);
}

// Goes through dialogs_, so an object given to set_dialogs answers in place of the desktop's
// boxes.
BoxAnswer MainWindow::ask(const QString& text, const QString& title, BoxButtons buttons, BoxIcon icon)
{
    return dialogs_->message_box(this, text, title, buttons, icon);
}

void MainWindow::notify(Window to, int msg, long mp1, long mp2, const std::string& text)
{
    // Counted before the message is routed, so one for the spectrum counts even when no hook is
    // set.
    ++handled_[msg];
    if (to == Window::Spectrum) {
        // Messages to the spectrum end here: without a hook they are dropped, and the window's own
        // cases below do not see them.
        if (hooks_.spectrum) hooks_.spectrum(msg, mp1, mp2);
        return;
    }
    Panel& p = *panel_;
    switch (msg) {
    case UM_SHOW_VFO:
        show_vfo();
        break;
    case UM_SHOW_MEMORY:
        memdply(p);
        // Outside a transfer load_mode_save is 0 and the channel display alone is refreshed.
        if (load_mode_save != 0) show_transfer_progress();
        break;
    case UM_SHOW_TABLES:
        freq_to_dply(p);
        scan_to_dply(p);
        search_to_dply(p);
        break;
    case UM_PRIORITY_MARK:
        p.control_as<QLabel>(CTL_PRIORITY_MARK)->setText(QStringLiteral("P"));
        break;
    case UM_PRIORITY_CLEAR:
        p.control_as<QLabel>(CTL_PRIORITY_MARK)->setText(QStringLiteral(" "));
        break;
    case UM_SIGNAL_RESET:
        // Both values are cleared first because signal_dply reads them from the shared state. With
        // tone_enable set it then posts the text of tone 0.
        signal_strength = 0;
        vfo_tone = 0;
        signal_dply(p);
        break;
    case UM_SHOW_MESSAGE:
        p.control_as<QLabel>(CTL_MESSAGE_LINE)->setText(QString::fromStdString(text));
        break;
    case UM_SHOW_STEP:
        stepdply(p);
        break;
    case UM_SHOW_BANK:
        // Three digits with leading zeros, so bank 7 reads "007"; outside bank mode the old text
        // stays.
        if (bankmode) p.control_as<QLabel>(CTL_BANK)->setText(formatted("%03.3li", bankndx));
        break;
    case UM_SHOW_CHANNEL_STATS: {
        // Copied once, so the checks and the three lookups below use the same channel.
        const int c = memory_channel;
        // Skipped unless the tuned channel is the one in first_dply; the range check keeps the
        // index inside the arrays.
        if (first_dply != c || c < 0 || c >= CHANNEL_COUNT) break;
        // Precision fills with zeros: strength 7 reads "07", and a time of 12 below reads "0012".
        p.control_as<QAbstractButton>(CTL_CHANNEL_SIGNAL)->setText(formatted("%2.2li", strength[c]));
        p.control_as<QAbstractButton>(CTL_CHANNEL_TIME)->setText(formatted("%4.4li", long(duration[c])));
        p.control_as<QAbstractButton>(CTL_CHANNEL_COUNT)->setText(formatted("%4.4li", long(count[c])));
        break;
    }
    case UM_SHOW_SIGNAL:
        signal_dply(p);
        // Posted after the drawing, so whoever waits for it finds the bar up to date.
        signal_dply_complete.post();
        break;
    case UM_SHOW_ERROR:
        show_box(text, "ERROR!", MessageBoxStyle::Plain);
        break;
    case UM_SHOW_RESUME_COUNT:
        p.control_as<QLabel>(CTL_RESUME_SECONDS)->setText(formatted("%3.3li", resume_count));
        break;
    case UM_DBASE_MENU_ON:
        set_menu_enabled(CMD_NEW_DBASE, true);
        break;
    case UM_DBASE_MENUS_OFF:
        set_menu_enabled(CMD_NEW_DBASE, false);
        set_menu_enabled(CMD_SERVICE_SEARCH, false);
        break;
    case UM_SERVICE_SEARCH_ON:
        set_menu_enabled(CMD_SERVICE_SEARCH, true);
        break;
    case UM_SERIAL_QUEUE_FAILED:
        show_box("Cannot create serial port queue! Program will terminate!", "ERROR!", MessageBoxStyle::Critical);
        // close() goes through closeEvent, so close_sequence still runs and can hold the window
        // open.
        close();
        break;
    case UM_NO_VALID_CHANNELS:
        // The command goes out before the box opens, so the switch to manual does not wait for the
        // user's answer.
        wm_command(CMD_MANUAL);
        show_box("No valid channels or banks!", "Manual Mode Entered", MessageBoxStyle::Plain);
        break;
    case UM_NO_VALID_SEARCH_BANKS:
        wm_command(CMD_MANUAL);
        show_box("No valid search banks!", "Manual Mode Entered", MessageBoxStyle::Plain);
        break;
    case UM_SHOW_TONE: {
        // The tone display is made hidden; the first tone shows it.
        auto* tone = p.control_as<QLabel>(CTL_TONE);
        tone->setText(QString::fromStdString(text));
        tone->show();
        break;
    }
    case UM_SHOW_OPTIONS:
        show_options();
        break;
    case UM_SEARCH_BANK_OFF:
        // mp1 is the bank switched off; the check box shows the bank in search_dply, so another
        // bank's message must not change it.
        if (mp1 == search_dply) p.control_as<QAbstractButton>(CTL_SEARCH_BANK_VALID)->setChecked(false);
        break;
    case UM_PORT_OPEN_FAILED:
        // The panel says so at once; the port is tried again every second.
        p.show_no_radio(QString::fromStdString(text));
        // The reason, if there is one, goes between the two fixed sentences, set off by blank
        // lines; an empty text adds nothing.
        show_box("Cannot open the selected Serial port!" + (text.empty() ? std::string() : "\n\n" + text) +
                     "\n\nThe port is tried again every second; the message line says when it opens.",
                 "ERROR!", MessageBoxStyle::Warning);
        break;
    case UM_PORT_OPENED:
        // An empty text takes the notice from the failed opening off the panel.
        p.show_no_radio({});
        break;
    default: // UM_MODEM_STATUS and numbers the window has no use for
        break;
    }
}

void MainWindow::closeEvent(QCloseEvent* e)
{
    // close_sequence decides: when it returns false the event is ignored and the window stays open
    // with the program running.
    if (!close_sequence()) {
        e->ignore();
        return;
    }
    e->accept();
    quit_requested_ = true;
    // Asked for explicitly, since another top-level window still open would keep the event loop
    // running after this one has closed.
    QCoreApplication::quit();
}
