// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/application.h"

#include "core/profile.h"
#include "core/state.h"
#include "core/window_port.h"
#include "program/startup.h"
#include "ui/help/about_box.h"
#include "ui/main_window.h"
#include "ui/run_marks.h"
#include "ui/widget_dump.h"
#include "ui/window_parts.h"

#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

int signal_pipe[2] = {-1, -1};
volatile std::sig_atomic_t terminate_requested = 0;

// Seconds an orderly end may take after SIGTERM or SIGINT before the alarm's
// default action ends the process anyway.
constexpr unsigned END_DEADLINE_S = 10;

void on_terminate(int)
{
    terminate_requested = 1;
    alarm(END_DEADLINE_S);
    char c = 1;
    [[maybe_unused]] ssize_t n = write(signal_pipe[1], &c, 1);
}

// SIGTERM and SIGINT (a desktop logout, Ctrl+C in the terminal) end the
// program the normal way, so the profile is written as on any other end.
// The handlers are in place before start-up begins; a signal is taken up by
// whichever event loop runs, the program's own or a box's, and ends every
// loop running at that moment. One that came before the program's loop
// started is seen by run_kestravo, which then does not start it.
void install_terminate_handlers()
{
    if (pipe2(signal_pipe, O_CLOEXEC) != 0) return;
    struct sigaction sa {};
    sa.sa_handler = on_terminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

void quit_on_terminate_signals(QCoreApplication& app)
{
    if (signal_pipe[0] < 0) return;
    auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        char c;
        [[maybe_unused]] ssize_t n = read(signal_pipe[0], &c, 1);
        notifier->setEnabled(false);
        // Every running loop ends (open boxes and dialogs included), and
        // any loop started afterwards returns at once.
        QCoreApplication::exit(0);
    });
}

} // namespace

int run_kestravo(int argc, char** argv)
{
    install_terminate_handlers();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kestravo");
    // The installed desktop entry and icon, so the desktop shows the window
    // under the program's own name and picture.
    QGuiApplication::setDesktopFileName("org.kestravo.Kestravo");
    QApplication::setWindowIcon(QIcon::fromTheme("org.kestravo.Kestravo"));
    quit_on_terminate_signals(app);
    // For programs that drive the windows from outside (the end-to-end tests).
    if (const char* dump = std::getenv("KESTRAVO_WIDGET_DUMP"); dump && *dump) start_widget_dump(&app, dump, 150);

    command_line cl = parse_command_line(argc, argv);
    if (!cl.error.empty()) {
        std::fprintf(stderr, "kestravo: %s\nusage: kestravo [--profile FILE] [FREQUENCY-FILE]\n", cl.error.c_str());
        return 2;
    }

    init_pgm(cl.profile);
    // The profile is written at the end of every run: none yet, a first start.
    const bool first_start = access(ini_filename.c_str(), F_OK) != 0;

    int code = 0;
    {
        MainWindow window;
        if (!window.isWindow()) std::exit(990);
        WindowParts parts(window);
        new RunMarks(window);
        window.show();
        if (first_start) show_startup_notice(&window);
        window.start();
        parts.init_help();
        read_start_file(cl.frequency_file);
        if (!terminate_requested) code = app.exec();
        shutdown_program();
        set_window_port(nullptr);
    }
    // The serial, database and timer threads end with the process; leave
    // without running destructors under their feet.
    std::fflush(nullptr);
    std::_Exit(code);
}
