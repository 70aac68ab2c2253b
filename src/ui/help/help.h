// SPDX-License-Identifier: GPL-3.0-or-later
// Help for the program: the help library (the panels built into the
// program), the help window, F1 on a control through the help tables, and
// the Help menu's commands.
#pragma once

#include "ui/help/help_window.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QWidget;

constexpr const char* HELP_LIBRARY = ":/help";

class HelpManager : public QObject {
    Q_OBJECT
public:
    explicit HelpManager(const QString& library = HELP_LIBRARY, QObject* parent = nullptr);
    ~HelpManager() override;

    // Connects help to the main frame: F1 anywhere in the program then shows
    // the panel of the control with the focus. When the library cannot be
    // found it says "Help Create Failed", without a frame "Help Asscociate
    // Failed"; help then stays off and every help command does nothing.
    bool init_help(QWidget* frame);
    bool enabled() const { return enabled_; }

    // The Help menu: help on using help, extended help of the active window,
    // the keys, the index.
    void help_using_help();
    void help_general();
    void help_keys();
    void help_index();
    // A help command by its menu id (298, 399, 300, 301).
    void help_command(int cmd);
    // Shows a panel; "Help Display Error" when the library lacks it.
    bool display_panel(int panel);
    // Takes help down: the window closes and F1 does nothing.
    void destroy_help_instance();

    // The panel F1 shows for a widget: the entry of its control in the
    // subtable of its window, else the window's extended help.
    static int panel_for(const QWidget* focus);
    // The panel F1 shows on a highlighted menu item.
    static int panel_for_menu_item(const QAction* item);
    // The id in a widget's object name ("ctl101" is 101); 0 for none.
    static int widget_id(const QObject* w);
    HelpWindow* window() const { return window_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool show_page(const QString& page);

    QString library_;
    bool enabled_ = false;
    QPointer<HelpWindow> window_;
};
