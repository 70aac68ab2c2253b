// SPDX-License-Identifier: GPL-3.0-or-later
// kestravo-channels: channel lists of other programs into a frequency file,
// and the frequency file's channels out to them, without a window. The same
// import and export as the program's File menu.
#include "app/tool_args.h"
#include "core/freqtext.h"
#include "core/state.h"
#include "core/window_port.h"
#include "files/channel_mapping.h"
#include "files/freqfile.h"

#include <cstdio>
#include <filesystem>
#include <string>

using namespace tool_args;

namespace {

// The work goes through one set of shared channel tables, which run prepares before it calls
// import or export_channels. Import reads the frequency file into the tables, adds the channels of
// the list and writes the frequency file back; export reads the same file and writes only the
// list. A wrong command line leaves parse as a UsageError before a table or file is touched, while
// file trouble comes back as a return code.
constexpr int EXIT_FILE = 1; // a file cannot be read or written

const char* const usage_text =
    "Usage: kestravo-channels import FORMAT FILE --frq FREQUENCY-FILE [--start CHANNEL] [--replace]\n"
    "       kestravo-channels export FORMAT FILE --frq FREQUENCY-FILE\n"
    "\n"
    "Imports the channels of FILE into FREQUENCY-FILE (made when it does not exist),\n"
    "or exports the channels of FREQUENCY-FILE to FILE.\n"
    "\n"
    "FORMAT is one of:\n"
    "  chirp            CHIRP's generic CSV (import and export)\n"
    "  radioreference   RadioReference's conventional-frequency CSV (import)\n"
    "  gqrx             gqrx's bookmarks.csv (import and export)\n"
    "\n"
    "Import puts the channels into the first free channels, never over a channel\n"
    "that holds a frequency, and makes a scan bank for each file (or each Tag of a\n"
    "RadioReference file, each tag of gqrx bookmarks). A summary goes to standard\n"
    "output.\n"
    "  --start CHANNEL  the first channel to use (0 to 9999, default 0)\n"
    "  --replace        overwrite the channels from --start on\n"
    "\n"
    "Exit status: 0 done, 1 a file cannot be read or written, 2 the command line is\n"
    "wrong.\n";

struct Options {
    bool import = true;
    ListFormat format = ListFormat::Chirp;
    std::string file;
    std::string frq;
    ImportOptions import_options;
};

Options parse(int argc, char** argv)
{
    Options o;
    std::vector<std::string> words;
    // Kept apart from the value, because "--start 0" equals the default and export must still
    // refuse it.
    bool start_given = false;
    for (ArgReader args(argc, argv); args.next();) {
        const std::string arg = args.word();
        if (arg == "--frq") {
            o.frq = args.value();
        } else if (arg == "--start") {
            std::string n = args.value();
            // Tested before stoi, which would read "12x" as 12 and throw its own exception on "x".
            if (!all_digits(n, 4)) throw UsageError{"\"" + n + "\" is not a channel (0 to 9999)"};
            o.import_options.start = std::stoi(n);
            start_given = true;
        } else if (arg == "--replace") {
            o.import_options.replace = true;
        } else if (arg.rfind("--", 0) == 0) {
            // rfind from position 0 can match only at the start, so "my--list.csv" still counts as
            // a word.
            throw UsageError{"unknown option " + arg};
        } else {
            words.push_back(arg);
        }
    }
    if (words.size() != 3) throw UsageError{"give import or export, a FORMAT and a FILE"};
    if (words[0] != "import" && words[0] != "export") throw UsageError{"unknown action \"" + words[0] + "\""};
    o.import = words[0] == "import";
    if (!list_format_from_key(words[1], o.format)) throw UsageError{"unknown format \"" + words[1] + "\""};
    o.file = words[2];
    if (o.frq.empty()) throw UsageError{"--frq FREQUENCY-FILE is missing"};
    if (!o.import && (start_given || o.import_options.replace))
        throw UsageError{"--start and --replace go with import"};
    if (!o.import && !list_format_writable(o.format))
        throw UsageError{std::string(list_format_title(o.format)) + " files can only be imported"};
    return o;
}

// The frequency file reader's boxes become lines on standard error.
class ToolPort final : public WindowPort {
public:
    void message_box(const std::string& text, const std::string& title, MessageBoxStyle) override
    {
        std::fprintf(stderr, "kestravo-channels: %s: %s\n", title.c_str(), text.c_str());
    }
};

int import(const Options& o)
{
    std::error_code ec;
    // A missing file is no error: the tables keep the starting values from run, and writefile
    // makes the file later. A file that is there but cannot be read ends the import here, so it is
    // not overwritten.
    if (std::filesystem::exists(o.frq, ec) && readfile(o.frq.c_str()) != READ_OK) return EXIT_FILE;
    ImportSummary s = import_channel_file(o.format, o.file, o.import_options);
    std::fputs(import_summary_text(s).c_str(), stdout);
    if (s.priority >= 0)
        std::puts("(The priority channel is a setting of the program: the frequency file keeps no mark.)");
    // Returning before writefile keeps a failed import out of the frequency file, whatever has
    // reached the tables by then.
    if (!s.error.empty()) return EXIT_FILE;
    // With nothing imported the file is neither rewritten nor made, and the status is still 0.
    if (s.imported == 0) return 0;
    if (writefile(o.frq.c_str()) != WRITE_OK) {
        std::fprintf(stderr, "kestravo-channels: cannot save %s; it is left as it was\n", o.frq.c_str());
        return EXIT_FILE;
    }
    return 0;
}

int export_channels(const Options& o)
{
    // Export has no use for a missing file, so unlike import it does not test for one first.
    if (readfile(o.frq.c_str()) != READ_OK) return EXIT_FILE;
    unsigned written = 0;
    std::string error;
    if (!export_channel_file(o.format, o.file, written, error)) {
        std::fprintf(stderr, "kestravo-channels: %s\n", error.c_str());
        return EXIT_FILE;
    }
    std::printf("Export to %s (%s): %u channels written.\n", o.file.c_str(), list_format_title(o.format), written);
    return 0;
}

int run(const Options& o)
{
    if (!svc_heap_create()) return EXIT_FILE;
    ToolPort port;
    // Set before a file is read, so that the reader's boxes have a place to go. The port lives on
    // this stack, so the pointer must be cleared before run returns.
    set_window_port(&port);
    // Import may find no file to read and then saves what these calls left plus the new channels,
    // so they must come before the action.
    init_state_values();
    init_scan_data(CHANNEL_COUNT);
    clear_banks();
    int rc = o.import ? import(o) : export_channels(o);
    set_window_port(nullptr);
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    // parse is called inside the callback so that its UsageError is thrown within run_tool.
    return run_tool("kestravo-channels", usage_text, argc, argv, [&] { return run(parse(argc, argv)); });
}
