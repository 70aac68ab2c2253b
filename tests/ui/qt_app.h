// SPDX-License-Identifier: GPL-3.0-or-later
// The one QApplication of the window tests, for tests of single widgets.
#pragma once

#include "ui/ui_fixture.h"

#include <QApplication>

inline QApplication& qt_app()
{
    return test_app();
}

// First base of a fixture whose members are widgets.
struct WithQtApp {
    WithQtApp() { qt_app(); }
};
