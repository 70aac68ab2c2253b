// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/help/help.h"

#include "core/messages.h"
#include "core/window_port.h"
#include "ui/help/help_tables.h"
#include "ui/help/help_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>

namespace {

void help_box(const char* text)
{
    window_port().message_box(text, "", MessageBoxStyle::Plain);
}

} // namespace

HelpManager::HelpManager(const QString& library, QObject* parent) : QObject(parent), library_(library) {}

HelpManager::~HelpManager()
{
    destroy_help_instance();
}

// Help is switched on as the last step, so a failed check leaves enabled_ false and neither window
// nor event filter behind. The library counts as present when its index.html exists.
bool HelpManager::init_help(QWidget* frame)
{
    enabled_ = false;
    if (!QFileInfo::exists(library_ + "/index.html")) {
        help_box("Help Create Failed");
        return false;
    }
    if (!frame) {
        help_box("Help Asscociate Failed");
        return false;
    }
    window_ = new HelpWindow(library_);
    // A help window left open must not keep the program running after its other windows have
    // closed.
    window_->setAttribute(Qt::WA_QuitOnClose, false);
    // Installed on the application, so the filter sees key presses for every widget, in dialogs
    // too.
    qApp->installEventFilter(this);
    enabled_ = true;
    return true;
}

void HelpManager::destroy_help_instance()
{
    // qApp is null once the application object is gone, which can happen before this runs from the
    // destructor.
    if (qApp) qApp->removeEventFilter(this);
    enabled_ = false;
    // The window has no parent, so it is deleted here. The QPointer is null afterwards, which
    // makes a second call harmless.
    delete window_;
}

int HelpManager::widget_id(const QObject* w)
{
    // Letters and underscores, then digits up to the end: "cmd292" gives 292, while "help_browser"
    // has no number and gives 0.
    static const QRegularExpression trailing_number("^[A-Za-z_]*(\\d+)$");
    const QRegularExpressionMatch m = trailing_number.match(w->objectName());
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Two walks from the focus up through its parents: the first finds the nearest window that has a
// help table, the second the nearest control with an entry in that table. Focus on "ctl101" in the
// main window gives window 290 and panel 2046. With no focus both walks are empty and the result
// is 2100.
int HelpManager::panel_for(const QWidget* focus)
{
    int window = HELP_MAIN_WINDOW;
    for (const QWidget* a = focus; a; a = a->parentWidget())
        if (help_window(widget_id(a))) {
            window = widget_id(a);
            break;
        }
    for (const QWidget* a = focus; a; a = a->parentWidget()) {
        const int id = widget_id(a);
        if (int panel = help_panel(window, id)) return panel;
        // Stops at the window found above, so the controls around an embedded window are not
        // looked up in its subtable.
        if (id == window) break;
    }
    // Not null: window is either the main window's id or one that help_window has just found.
    return help_window(window)->extended_panel;
}

// A menu item of the main window ("cmd292"); an item without an entry
// shows the panel of its menu.
int HelpManager::panel_for_menu_item(const QAction* item)
{
    if (int panel = help_panel(HELP_MAIN_WINDOW, widget_id(item))) return panel;
    for (const QObject* menu = item->parent(); menu; menu = menu->parent())
        if (int panel = help_panel(HELP_MAIN_WINDOW, widget_id(menu))) return panel;
    return help_window(HELP_MAIN_WINDOW)->extended_panel;
}

bool HelpManager::show_page(const QString& page)
{
    // With help off this fails without a message, since init_help has already shown one.
    if (!enabled_) return false;
    // window_ is null if the help window was deleted elsewhere; that gets the same message as a
    // missing page.
    if (window_ && window_->show_page(page)) return true;
    help_box("Help Display Error");
    return false;
}

bool HelpManager::display_panel(int panel)
{
    return show_page(QString("%1.html").arg(panel));
}

void HelpManager::help_using_help()
{
    show_page("using.html");
}

void HelpManager::help_general()
{
    QWidget* active = QApplication::activeWindow();
    if (active == window_) return help_using_help();
    // An active window in which nothing has the focus stands in for the focus widget itself.
    QWidget* focus = active && active->focusWidget() ? active->focusWidget() : active;
    int window = HELP_MAIN_WINDOW;
    for (const QWidget* a = focus; a; a = a->parentWidget())
        if (help_window(widget_id(a))) {
            window = widget_id(a);
            break;
        }
    display_panel(help_window(window)->extended_panel);
}

void HelpManager::help_keys()
{
    if (enabled_) display_panel(HELP_KEYS_PANEL);
}

void HelpManager::help_index()
{
    if (enabled_) show_page("index.html");
}

void HelpManager::help_command(int cmd)
{
    switch (cmd) {
    case CMD_HELP_USING:
        return help_using_help();
    case CMD_HELP_GENERAL:
        return help_general();
    case CMD_HELP_KEYS:
        return help_keys();
    case CMD_HELP_INDEX:
        return help_index();
    default:
        return;
    }
}

// Returning true uses up the key press, so the focused widget does not act on F1 as well. Every
// other event, and F1 with a modifier, passes through unchanged.
bool HelpManager::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !enabled_) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
    // Key presses go to the widget with the focus; the window that carries
    // them first is no widget.
    QWidget* focus = qobject_cast<QWidget*>(watched);
    // For a press that arrives at the window object first, the widget that would get it next is
    // looked up here.
    if (!focus) focus = QApplication::focusWidget();
    // F1 inside the help window explains help itself; this is tested first because panel_for would
    // find no table there and show the main window's panel.
    if (window_ && focus && (focus == window_ || window_->isAncestorOf(focus)))
        help_using_help();
    else if (auto* menu = qobject_cast<QMenu*>(focus); menu && menu->activeAction())
        display_panel(panel_for_menu_item(menu->activeAction()));
    else
        display_panel(panel_for(focus));
    return true;
}
