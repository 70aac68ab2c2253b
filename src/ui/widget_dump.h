// SPDX-License-Identifier: GPL-3.0-or-later
// What the windows show, written now and then to a file for a program that
// drives Kestravo from outside (its end-to-end tests) and cannot read the
// screen: every visible window, and in it every control with its text,
// check state and place on the screen. Off unless KESTRAVO_WIDGET_DUMP
// names the file.
#pragma once

#include <QByteArray>

class QObject;

// The dump as JSON: {"seq": n, "windows": [...]}. Each window has its class,
// objectName, title, X window id, screen rectangle, whether it is active and
// modal, and its "widgets": class, objectName, rectangle, enabled, text,
// checked where it applies, and "items" (text and rectangle of each row) for
// lists and menus.
QByteArray widget_dump(long seq);

// Writes widget_dump to `path` every `interval_ms` (by a rename, so a reader
// never sees half a file), for as long as `owner` lives.
void start_widget_dump(QObject* owner, const QByteArray& path, int interval_ms);
