#include "ui/application.h"

#include "core/startup.h"
#include "core/state.h"
#include "core/window_port.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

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
