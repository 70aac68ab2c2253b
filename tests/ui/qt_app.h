// The one QApplication of the window tests, made on first use.
#pragma once

#include <QApplication>
#include <QCoreApplication>

inline QApplication& qt_app()
{
    if (auto* running = qobject_cast<QApplication*>(QCoreApplication::instance())) return *running;
    static int argc = 1;
    static char name[] = "kestravo_ui_tests";
    static char* argv[] = {name, nullptr};
    return *new QApplication(argc, argv);
}

inline void process_qt_events()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// First base of a fixture whose members are widgets.
struct WithQtApp {
    WithQtApp() { qt_app(); }
};
