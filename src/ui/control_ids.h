// SPDX-License-Identifier: GPL-3.0-or-later
// Every control and menu item of the main window is named after its id, so
// the window, tests and the help find it by number.
#pragma once

#include <QString>
#include <QWidget>

// "ctl100" for control 100; menu items are "cmd292" and the like.
inline QString control_name(int id)
{
    return QStringLiteral("ctl%1").arg(id);
}
inline QString command_name(int id)
{
    return QStringLiteral("cmd%1").arg(id);
}

template <class T = QWidget>
T* find_control(const QObject* root, int id)
{
    return root->findChild<T*>(control_name(id));
}

// Notification codes a control sends with its id.
constexpr int BN_CLICKED = 1;  // a button was pressed
constexpr int EN_CHANGE = 4;   // an entry field's text was changed by the user
constexpr int LN_SELECTED = 4; // a list entry was chosen by the user
// Scroll bar commands.
constexpr int SB_LINEUP = 1;
constexpr int SB_LINEDOWN = 2;
constexpr int SB_PAGEUP = 3;
constexpr int SB_PAGEDOWN = 4;
constexpr int SB_SLIDERPOSITION = 6; // the slider was moved to a position
constexpr int EN_ENTER = 0x100;      // Enter in an entry field (the keyboard entry's action)
