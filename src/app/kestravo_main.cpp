// SPDX-License-Identifier: GPL-3.0-or-later
// The program: the Qt main window over the Kestravo core.
#include "core/version.h"
#include "ui/application.h"

#include <cstdio>
#include <cstring>

namespace {

// Answers the help and version options on standard output with status 0 and leaves every other
// start to run_kestravo, whose result becomes the exit status.
const char usage_text[] = "Usage: kestravo [--profile FILE] [FREQUENCY-FILE]\n"
                          "\n"
                          "Controls a communications receiver on a serial port: scans its channels,\n"
                          "searches frequency ranges, counts and logs every signal it hears.\n"
                          "\n"
                          "  FREQUENCY-FILE   a frequency file to read at start\n"
                          "  --profile FILE   the settings file (default\n"
                          "                   $XDG_CONFIG_HOME/kestravo/KESTRAVO.INI)\n"
                          "  --help           print this text and end\n"
                          "  --version        print the version and end\n"
                          "\n"
                          "The activity log and the program's other run-time files are kept in\n"
                          "$XDG_STATE_HOME/kestravo (~/.local/state/kestravo). The variables\n"
                          "KESTRAVO_COM1 to KESTRAVO_COM4 name the devices of serial ports 1 to 4.\n"
                          "Qt's own options, such as -platform offscreen, are accepted too.\n";

} // namespace

int main(int argc, char** argv)
{
    // Answered before the window system starts, so they work without a display.
    for (int i = 1; i < argc; ++i) {
        // Every position is searched, so "kestravo --profile a.ini --help" prints the text and
        // opens no window. The first match wins: "--version --help" prints only the version.
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage_text, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs(version_text("kestravo").c_str(), stdout);
            return 0;
        }
    }
    // The arguments go on as they came, with none checked or taken out: an unknown option, the
    // frequency file's name and Qt's own options are all left for run_kestravo to deal with.
    return run_kestravo(argc, argv);
}
