// SPDX-License-Identifier: GPL-3.0-or-later
// kestravo-logger: SCAN or SEARCH without a window, for a receiver left
// logging for days. The same engines, profile settings and activity log as
// the program; the message line goes to standard error, one time-stamped
// line each; the counts and times go back into the frequency file every few
// minutes and at the end; each logged signal is also a row of the activity
// store.
#include "app/tool_args.h"
#include "core/freqtext.h"
#include "core/messages.h"
#include "core/profile.h"
#include "core/recording.h"
#include "core/state.h"
#include "core/window_port.h"
#include "engine/scan.h"
#include "files/activity_outbox.h"
#include "files/activity_writer.h"
#include "files/actlog.h"
#include "files/audio_recorder.h"
#include "files/dbase.h"
#include "files/freqfile.h"
#include "os/profile_store.h"
#include "os/thread.h"
#include "program/commands.h"
#include "program/session.h"
#include "program/startup.h"
#include "radio/radio.h"
#include "web/web_server.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace tool_args;

namespace {

constexpr int EXIT_PORT = 1;        // the port cannot be opened
constexpr int EXIT_FILE = 3;        // the frequency file cannot be read or saved
constexpr int EXIT_NOTHING = 4;     // no valid channels or banks
constexpr int EXIT_WEB = 5;         // the web page cannot be served
constexpr int STORE_WAIT_MS = 5000; // how long the end waits for the store

const std::string usage_text =
    std::string("Usage: kestravo-logger [RADIO] [OPTIONS] --mode scan|search FREQUENCY-FILE\n"
                "\n"
                "Scans the channels, or searches the banks, of FREQUENCY-FILE without a window\n"
                "and logs every signal heard, until SIGTERM or SIGINT (Ctrl+C).\n"
                "\n"
                "RADIO is a slot of the profile, whose settings (speed, delays, log file...)\n"
                "the logger uses as the program does:\n"
                "  --profile FILE      the profile (default $XDG_CONFIG_HOME/kestravo/KESTRAVO.INI)\n"
                "  --slot N            radio slot 1 to 8 (default: the slot used last)\n"
                "and, in place of the slot's radio:\n"
                "  --protocol NAME     icom, optoscan, kenwood, aor8000, aor2500, aor3000, hamlib\n"
                "                      or none\n"
                "  --port DEVICE       its serial port, for example /dev/ttyUSB0; with hamlib\n"
                "                      model 2, HOST:PORT of a rigctl server\n"
                "  --model N           the Hamlib model of a hamlib radio (kestravo-radio\n"
                "                      --list-models lists them)\n"
                "  --baud N            300, 1200, 2400, 4800, 9600 or 19200\n"
                "  --address HEX       CI-V address of an ICOM or OptoScan radio\n"
                "and for either:\n") +
    signal_detect_usage +
    "  --pace PACE         fast: go on as soon as the radio answers; fixed: the fixed\n"
    "                      pauses of 32 ms after every command (design is another\n"
    "                      name for fixed; default: the slot's pace in the\n"
    "                      settings, fast unless changed there)\n" +
    std::string(settle_usage) +
    "\n"
    "OPTIONS:\n"
    "  --log FILE          the activity log (default: the profile's, kestravo.log)\n"
    "  --save-every MIN    minutes between saves of the frequency file (default 10;\n"
    "                      0: only at the end)\n"
    "  --store STORE       the activity store: an SQLite file, or a PostgreSQL\n"
    "                      connection string postgresql://USER@HOST/DATABASE\n"
    "                      (default: the profile's ACTSTORE, or\n"
    "                      $XDG_STATE_HOME/kestravo/activity.sqlite)\n"
    "  --no-store          log to the text log only\n"
    "  --station NAME      the station name of the store's rows (default: host name)\n"
    "  --dbase FILE        the service database (dBASE) whose descriptions the\n"
    "                      channels get (default: the profile's DBNAME; none\n"
    "                      when the profile names none)\n"
    "  --record            keep the sound of every signal in a file of its own, as\n"
    "                      the profile's recording settings say\n"
    "  --audio-source NAME the sound server's source to record (default: the\n"
    "                      profile's, else the server's default source)\n"
    "  --http [ADDRESS:]PORT  serve a live web page of the station (address\n"
    "                      default 127.0.0.1); read-only\n"
    "  --http-token-file FILE  the token a browser must show when ADDRESS is not\n"
    "                      loopback (default $XDG_CONFIG_HOME/kestravo/http-token,\n"
    "                      made with a random token, mode 0600, when missing)\n"
    "\n"
    "SIGHUP reopens the activity log (after log rotation). On a terminal a status\n"
    "line shows the frequency, channel, service, signal and hits of the last minute.\n"
    "\n"
    "Exit status: 0 ended by a signal, 1 the port cannot be opened, 2 wrong command\n"
    "line, 3 the frequency file cannot be read or saved, 4 no valid channels or banks,\n"
    "5 the web page cannot be served.\n"
    "\n"
    "--help prints this text, --version the version.\n";

struct Options {
    radio_options radio;
    int16_t mode = -1;
    std::string file;
    std::string log;
    double save_minutes = 10;
    std::string store;
    bool no_store = false;
    std::string station;
    bool record = false;
    std::string audio_source;
    std::string dbase;
    std::optional<http_endpoint> http;
    std::string token_file;
};

double parse_minutes(const std::string& text)
{
    char* end = nullptr;
    double m = std::strtod(text.c_str(), &end);
    if (text.empty() || *end || !(m >= 0 && m <= 10080))
        throw UsageError{"\"" + text + "\" is not a number of minutes (0 to 10080)"};
    return m;
}

Options parse(int argc, char** argv)
{
    Options o;
    for (ArgReader args(argc, argv); args.next();) {
        const std::string arg = args.word();
        if (read_radio_option(args, o.radio)) continue;
        if (arg == "--mode") {
            std::string m = args.value();
            if (m != "scan" && m != "search") throw UsageError{"the mode is scan or search, not \"" + m + "\""};
            o.mode = m == "scan" ? MODE_SCAN : MODE_SEARCH;
        } else if (arg == "--log")
            o.log = args.value();
        else if (arg == "--save-every")
            o.save_minutes = parse_minutes(args.value());
        else if (arg == "--store")
            o.store = args.value();
        else if (arg == "--no-store")
            o.no_store = true;
        else if (arg == "--station")
            o.station = args.value();
        else if (arg == "--record")
            o.record = true;
        else if (arg == "--audio-source")
            o.audio_source = args.value();
        else if (arg == "--dbase")
            o.dbase = args.value();
        else if (arg == "--http") {
            http_endpoint e;
            std::string error;
            if (!parse_http_endpoint(args.value(), e, error)) throw UsageError{error};
            o.http = e;
        } else if (arg == "--http-token-file")
            o.token_file = args.value();
        else if (arg.rfind("--", 0) == 0)
            throw UsageError{"unknown option " + arg};
        else if (o.file.empty())
            o.file = arg;
        else
            throw UsageError{"only one frequency file may be named"};
    }
    if (o.mode < 0) throw UsageError{"--mode scan or --mode search is needed"};
    if (o.file.empty()) throw UsageError{"no frequency file given"};
    if (o.log.size() >= size_t(FILE_NAME_LEN)) throw UsageError{"the log file name is too long"};
    if (o.dbase.size() >= size_t(FILE_NAME_LEN)) throw UsageError{"the service database name is too long"};
    check_radio_options(o.radio);
    if (o.no_store && !o.store.empty()) throw UsageError{"--store and --no-store exclude each other"};
    if (!o.audio_source.empty() && !o.record) throw UsageError{"--audio-source goes with --record"};
    if (o.audio_source.size() >= size_t(AUDIO_SOURCE_LEN)) throw UsageError{"the audio source name is too long"};
    if (!o.token_file.empty() && !o.http) throw UsageError{"--http-token-file goes with --http"};
    std::error_code ec;
    if (!o.radio.profile.empty() && !std::filesystem::exists(o.radio.profile, ec))
        throw UsageError{"there is no profile " + o.radio.profile};
    return o;
}

// ---- the console in place of the windows ----

// One place writes to standard error, so message lines and the status line
// never cut into each other.
class Console {
public:
    explicit Console(bool status_line) : status_line_(status_line) {}

    void line(const std::string& text)
    {
        std::lock_guard lock(mutex_);
        if (status_line_ && !status_.empty()) std::fputs("\r\033[K", stderr);
        std::fprintf(stderr, "%s\n", text.c_str());
        if (status_line_ && !status_.empty()) std::fputs(status_.c_str(), stderr);
        std::fflush(stderr);
    }

    void status(const std::string& text)
    {
        if (!status_line_) return;
        std::lock_guard lock(mutex_);
        status_ = text;
        std::fprintf(stderr, "\r\033[K%s", status_.c_str());
        std::fflush(stderr);
    }

    void clear_status()
    {
        if (!status_line_) return;
        std::lock_guard lock(mutex_);
        if (!status_.empty()) std::fputs("\r\033[K", stderr);
        status_.clear();
        std::fflush(stderr);
    }

private:
    std::mutex mutex_;
    bool status_line_;
    std::string status_;
};

// The window port of the logger: message lines and boxes become lines on
// standard error; the signal meter counts as drawn at once; what would send
// the program back to MANUAL ends the logger; the frequency file's commands
// wait until the radio is up.
class ConsolePort final : public CommandPort {
public:
    explicit ConsolePort(Console& console) : console_(console) {}

    std::atomic<int> end_code{-1}; // set: the logger ends with this status

    void post(Window, int msg, long, long, std::string text) override
    {
        switch (msg) {
        case UM_SHOW_SIGNAL:
            signal_dply_complete.post();
            break;
        case UM_SHOW_MESSAGE:
            console_.line(text);
            break;
        case UM_SHOW_ERROR:
            break; // the same text follows as a message line, with its time

        case UM_NO_VALID_CHANNELS:
            end(EXIT_NOTHING, "No valid channels or banks!");
            break;
        case UM_NO_VALID_SEARCH_BANKS:
            end(EXIT_NOTHING, "No valid search banks!");
            break;
        case UM_PORT_OPEN_FAILED:
            end_code = EXIT_PORT;
            break;
        default:
            break;
        }
    }

    void send(Window to, int msg, long mp1, long mp2) override
    {
        if (msg == UM_SERIAL_QUEUE_FAILED) end(EXIT_PORT, "The serial link cannot be started");
        post(to, msg, mp1, mp2, {});
    }

    void message_box(const std::string& text, const std::string& title, MessageBoxStyle) override
    {
        console_.line(message_line_text(title + ": " + text, long(std::time(nullptr))));
    }

    void end(int code, const std::string& why)
    {
        console_.line(message_line_text(why, long(std::time(nullptr))));
        int expected = -1;
        end_code.compare_exchange_strong(expected, code);
    }

private:
    Console& console_;
};

void say(const std::string& text)
{
    display_message(text);
}

// ---- the radio and the tables ----

// Checked before any radio traffic: would the mode find anything to do?
bool something_to_do(int16_t mode)
{
    if (mode == MODE_SCAN) return scan_channel_valid() != -1;
    if (!bankmode) return true;
    for (const search_bank& b : searchlog)
        if (b.enabled && b.step != 0) return true;
    return false;
}

// Writes the counts, times and stamps back; the engine pauses between steps
// meanwhile.
bool save_tables(const std::string& file)
{
    scan_suspend.reset();
    int rc = writefile(file.c_str());
    scan_suspend.post();
    if (rc != WRITE_OK) say("Cannot save the frequency file " + file);
    return rc == WRITE_OK;
}

// ---- the status line ----

// Breaks of the last minute, from the growth of the channels' counts.
class HitCounter {
public:
    int per_minute(long now)
    {
        uint64_t total = 0;
        for (int ch = 0; ch < CHANNEL_COUNT; ++ch) total += count[ch];
        // The seconds since the last call start empty.
        for (long t = last_second_ + 1; t <= now && t <= last_second_ + 60; ++t) buckets_[t % 60] = 0;
        last_second_ = now;
        if (last_total_ && total > *last_total_) buckets_[now % 60] += int(total - *last_total_);
        last_total_ = total;
        int sum = 0;
        for (int b : buckets_) sum += b;
        return sum;
    }

private:
    std::optional<uint64_t> last_total_;
    long last_second_ = 0;
    int buckets_[60] = {};
};

std::string status_text(HitCounter& hits)
{
    int ch = memory_channel;
    std::string service;
    if (ch >= 0 && ch < CHANNEL_COUNT) service = svc_text(::service[ch]);
    int mod = vfo_mode < MODULATION_COUNT ? int(vfo_mode) : MODE_UNKNOWN;
    char text[200];
    std::snprintf(text, sizeof text, "%s %-3s ch=%04d s=%02u %3d hits/min  %s", freq_text(vfo_freq).c_str(),
                  modulation_text[mod], ch, unsigned(signal_strength), hits.per_minute(long(std::time(nullptr))),
                  service.c_str());
    std::string line = text;
    winsize ws{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 1 && line.size() >= ws.ws_col)
        line.resize(ws.ws_col - 1);
    return line;
}

// A terminal a person watches: not a pipe, not the journal.
bool on_terminal()
{
    const char* term = std::getenv("TERM");
    return isatty(STDERR_FILENO) && !(term && std::strcmp(term, "dumb") == 0);
}

// ---- running ----

// The command line's store, else the profile's, else the default file ("").
std::string store_name(const Options& o)
{
    std::string name = o.store.empty() ? std::string(activity_store_name) : o.store;
    return name == "default" ? "" : name;
}

// The writer of the store to use, not yet started: the store is opened
// (and its file made) only once the port has been had.
std::unique_ptr<ActivityWriter> make_store_writer(const Options& o)
{
    if (o.no_store) return nullptr;
    activity_writer_settings settings;
    settings.station = o.station;
    settings.outbox = outbox_path_for(logfiledlg.name);
    return std::make_unique<ActivityWriter>(make_activity_store(store_name(o)), settings);
}

// The web page, when asked for; a token is needed off loopback.
std::unique_ptr<WebServer> start_web(const Options& o, std::string& error)
{
    web_settings settings;
    settings.endpoint = *o.http;
    settings.store = !o.no_store;
    settings.store_name = store_name(o);
    settings.audio_folder = recording_folder(profile_recording_settings({}));
    const std::string token_file = o.token_file.empty() ? default_token_path() : o.token_file;
    if (!is_loopback_address(settings.endpoint.address)) {
        settings.token = load_or_make_token(token_file, error);
        if (settings.token.empty()) return nullptr;
    }
    auto web = std::make_unique<WebServer>(settings);
    if (!web->start(error)) return nullptr;
    say("Web page at " + web->url() + (settings.token.empty() ? "" : " (its token is in " + token_file + ")"));
    return web;
}

// Waits for SIGTERM, SIGINT or the end of the engine; SIGHUP and the timers
// are served on the way. Returns the exit status.
int watch(const Options& o, const sigset_t& signals, ConsolePort& port, Console& console)
{
    using Clock = std::chrono::steady_clock;
    const bool saving = o.save_minutes > 0;
    const auto save_period = std::chrono::milliseconds(long(std::llround(o.save_minutes * 60000)));
    auto next_save = Clock::now() + save_period;
    HitCounter hits;
    for (;;) {
        timespec tick{0, 250 * 1000 * 1000};
        int sig = sigtimedwait(&signals, nullptr, &tick);
        if (sig == SIGTERM || sig == SIGINT) return 0;
        if (sig == SIGHUP) say(std::string("Activity log reopened: ") + logfiledlg.name);
        if (port.end_code >= 0) return port.end_code;
        retry_log_lines();
        if (saving && Clock::now() >= next_save) {
            save_tables(o.file);
            next_save = Clock::now() + save_period;
        }
        console.status(status_text(hits));
    }
}

int run(const Options& o, ConsolePort& port, Console& console, const sigset_t& signals)
{
    // A service database only where the profile or the command line names one.
    init_pgm_state(o.radio.profile, "");
    if (!o.dbase.empty()) {
        std::snprintf(dbfiledlg.name, FILE_NAME_LEN, "%s", o.dbase.c_str());
        new_dbase_file(); // in place of the profile's, if it named one
    }
    Session session(o.radio);
    std::string fault;
    const int slot = session.choose_slot(fault);
    if (slot < 0) throw UsageError{fault};
    logging = 1;
    if (!o.log.empty()) std::snprintf(logfiledlg.name, FILE_NAME_LEN, "%s", o.log.c_str());
    if (readfile(o.file.c_str()) != READ_OK) return EXIT_FILE;
    set_memory_select(1); // the logger runs on the computer's channels
    if (!something_to_do(o.mode)) {
        port.end(EXIT_NOTHING, o.mode == MODE_SCAN ? "No valid channels or banks!" : "No valid search banks!");
        return EXIT_NOTHING;
    }
    std::unique_ptr<WebServer> web;
    if (o.http) {
        std::string error;
        web = start_web(o, error);
        if (!web) {
            port.end(EXIT_WEB, error);
            return EXIT_WEB;
        }
    }
    // Rows of breaks heard while the store opens wait for it.
    std::unique_ptr<ActivityWriter> writer = make_store_writer(o);
    set_activity_writer(writer.get());
    set_hit_listener(web.get());
    std::unique_ptr<AudioRecording> recording;
    if (o.record) {
        if (!o.audio_source.empty()) std::snprintf(audio_source, AUDIO_SOURCE_LEN, "%s", o.audio_source.c_str());
        recording = std::make_unique<AudioRecording>(
            profile_recording_settings(o.station.empty() ? host_station_name() : o.station));
    }

    int rc = session.radio_up(slot) ? int(port.end_code) : EXIT_PORT;
    std::string error;
    const bool storing = rc < 0 && writer && writer->start(error);
    if (rc < 0 && writer && !storing) {
        say("Activity store not used: " + error);
        set_activity_writer(nullptr);
    }
    if (rc < 0) {
        port.run_posted(); // the file's commands, as the window runs them after a read
        start_mode_thread(o.mode);
        say(std::string(o.mode == MODE_SCAN ? "Scanning " : "Searching ") + o.file + ", logging to " + logfiledlg.name +
            (storing ? ", storing in " + writer->store_name() : "") +
            (recording ? ", recording to " + recording_folder(profile_recording_settings({})) : ""));
        rc = watch(o, signals, port, console);
        stop_mode_thread();
        logout(); // a signal still heard is logged with the time it lasted so far
        if (!save_tables(o.file) && rc == 0) rc = EXIT_FILE;
    }
    recording.reset();
    if (size_t lost = retry_log_lines())
        say(std::to_string(lost) + " lines could not be written to the activity log " + logfiledlg.name);
    console.clear_status();
    session.radio_down();
    session.close_port();
    set_activity_writer(nullptr);
    set_hit_listener(nullptr);
    if (web) web->stop();
    if (storing) writer->stop(STORE_WAIT_MS);
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    Console console(on_terminal());
    ConsolePort port(console);
    const int rc = run_tool("kestravo-logger", usage_text, argc, argv, [&] {
        const Options options = parse(argc, argv);
        // Every thread started from here on leaves these to sigtimedwait.
        sigset_t signals;
        sigemptyset(&signals);
        for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, s);
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
        set_window_port(&port);
        return run(options, port, console, signals);
    });
    set_window_port(nullptr);
    // The serial, database and timer threads end with the process.
    std::fflush(nullptr);
    std::_Exit(rc);
}
