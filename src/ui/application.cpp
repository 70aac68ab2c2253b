#include "ui/application.h"

#include "core/state.h"
#include "core/window_port.h"
#include "program/startup.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

int signal_pipe[2] = {-1, -1};

void on_terminate(int)
{
    char c = 1;
    [[maybe_unused]] ssize_t n = write(signal_pipe[1], &c, 1);
}

// SIGTERM and SIGINT (a desktop logout, Ctrl+C in the terminal) close the
// main window the normal way, so the profile is written as on any other end.
void close_on_terminate_signals(MainWindow& window)
{
    if (pipe(signal_pipe) != 0) return;
    auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, notifier] {
        char c;
        [[maybe_unused]] ssize_t n = read(signal_pipe[0], &c, 1);
        notifier->setEnabled(false);
        window.close();
    });
    struct sigaction sa {};
    sa.sa_handler = on_terminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

} // namespace

int run_kestravo(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kestravo");

    command_line cl = parse_command_line(argc, argv);
    if (!cl.error.empty()) {
        std::fprintf(stderr, "kestravo: %s\nusage: kestravo [--profile FILE] [FREQUENCY-FILE]\n", cl.error.c_str());
        return 2;
    }

    init_pgm(cl.profile);

    int code = 0;
    {
        MainWindow window;
        if (!window.isWindow()) std::exit(990);
        close_on_terminate_signals(window);
        window.show();
        window.select_radio(radio_select);
        read_start_file(cl.frequency_file);
        code = app.exec();
        shutdown_program();
        set_window_port(nullptr);
    }
    // The serial, database and timer threads end with the process; leave
    // without running destructors under their feet.
    std::fflush(nullptr);
    std::_Exit(code);
}
