// SPDX-License-Identifier: GPL-3.0-or-later
// kestravo-radio: one radio operation from the command line, for checking a
// radio connection and for scripts. It drives the radio through the same
// operations and serial link as the program.
#include "app/tool_args.h"
#include "core/freqtext.h"
#include "core/messages.h"
#include "core/profile.h"
#include "core/state.h"
#include "core/window_port.h"
#include "program/session.h"
#include "radio/radio.h"
#include "radio/serial.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace tool_args;

namespace {

// Status 2 is missing from this group because it is EXIT_USAGE in tool_args.h, which run_tool
// returns for a UsageError.
constexpr int EXIT_PORT = 1;      // the port cannot be opened
constexpr int EXIT_NO_ANSWER = 3; // the radio does not answer
constexpr int EXIT_REFUSED = 4;   // the radio answered but refused, or did something else

// Joined at start-up from literals and from signal_detect_usage and settle_usage of tool_args.cpp.
// Those two are constant pointers to literals, set before any dynamic initialisation, so the order
// of the two source files does not matter.
const std::string usage_text =
    std::string("Usage: kestravo-radio [RADIO] ACTION\n"
                "\n"
                "Runs one radio operation and prints its result.\n"
                "\n"
                "RADIO is a slot of the profile:\n"
                "  --profile FILE     the profile (default $XDG_CONFIG_HOME/kestravo/KESTRAVO.INI)\n"
                "  --slot N           radio slot 1 to 8 (default: the slot used last)\n"
                "or a radio named here:\n"
                "  --protocol NAME    icom, optoscan, kenwood, aor8000, aor2500, aor3000, hamlib\n"
                "                     or none (none simulates a radio)\n"
                "  --port DEVICE      its serial port, for example /dev/ttyUSB0 (optional with none);\n"
                "                     with hamlib model 2, HOST:PORT of a rigctl server\n"
                "  --model N          the Hamlib model of a hamlib radio (see --list-models)\n"
                "  --baud N           300, 1200, 2400, 4800, 9600 or 19200\n"
                "  --address HEX      CI-V address of an ICOM or OptoScan radio, for example 54\n"
                "and for either:\n") +
    signal_detect_usage +
    "  --pace PACE        fast: go on as soon as the radio answers; fixed: the fixed\n"
    "                     pauses of 32 ms after every command (design is another\n"
    "                     name for fixed; default: the slot's pace in the settings,\n"
    "                     fast for a radio named here)\n" +
    std::string(settle_usage) +
    "\n"
    "ACTION is one of:\n"
    "  get-freq                print the VFO frequency and mode, like 0146.52000 FM\n"
    "  set-freq MHZ [MODE]     tune the VFO (default mode FM) and print it\n"
    "  read-mem N              print memory channel N: 0005 0146.52000 FM, or 0005 empty\n"
    "  store-mem N MHZ MODE    write memory channel N and print it\n"
    "  signal                  check the signal once and print its level, 0 to 12\n"
    "  listen SECONDS          print what the radio reports by itself\n"
    "\n"
    "kestravo-radio --list-models [TEXT] lists Hamlib's models (those whose number,\n"
    "maker or name holds TEXT).\n"
    "\n"
    "Modes: FM, FMn, FMw, AM, LSB, USB, SSB, CW, FSK. Channels and frequencies are\n"
    "those of the radio. The variables KESTRAVO_COM1 to KESTRAVO_COM4 name the\n"
    "devices of the profile's ports 1 to 4.\n"
    "\n"
    "A result is printed only when the radio confirmed it. Radios that do not\n"
    "acknowledge a command (Kenwood and AR8000 tuning; Kenwood, AR8000 and AR2500\n"
    "memory writes; ICOM, OptoScan and AR3000 tuning with acknowledgement off) are\n"
    "read back afterwards; signal first reads the VFO, so a silent radio fails.\n"
    "\n"
    "Exit status: 0 done, 1 the port cannot be opened, 2 wrong command line,\n"
    "3 the radio does not answer, 4 the radio answered but refused the command\n"
    "(or read back something else).\n"
    "\n"
    "--help prints this text, --version the version.\n";

struct Options {
    radio_options radio;
    std::string action;
    std::vector<std::string> args;
};

// ---- reading the command line ----

Options parse(int argc, char** argv)
{
    Options o;
    // The reader starts on word 0, the program name, and next() moves before the first read, so
    // parsing begins at word 1.
    for (ArgReader args(argc, argv); args.next();) {
        const std::string arg = args.word();
        // Radio options are tried first and take their value with them, so they may stand before
        // or after the action and a value is not mistaken for the action.
        if (read_radio_option(args, o.radio)) continue;
        // Only two leading dashes mark an option. A word like "-5" passes as the action or one of
        // its values and is judged later by that value's parser.
        if (arg.rfind("--", 0) == 0)
            throw UsageError{"unknown option " + arg};
        else if (o.action.empty())
            o.action = arg;
        else
            o.args.push_back(arg);
    }
    if (o.action.empty()) throw UsageError{"no action given"};
    const radio_options& r = o.radio;
    // parse_slot gives 0 to 7, so a slot of 0 or more counts as given.
    if (r.protocol && (!r.profile.empty() || r.slot >= 0))
        throw UsageError{"--protocol names a radio of its own; it does not go with --profile or --slot"};
    check_radio_options(r);
    return o;
}

// Letter case does not matter, as mode_from_str ignores it. The result is an index into
// modulation_text.
uint8_t parse_mode(const std::string& text)
{
    int mode = mode_from_str(text.c_str());
    if (mode == MODE_UNKNOWN) throw UsageError{"unknown mode \"" + text + "\""};
    return uint8_t(mode);
}

// Reads the protocol, origin and channel count of slot s, so choose_radio must have run before.
int parse_channel(const std::string& text, int s)
{
    const radio_driver& driver = protocol_driver(radio_protocol[s]);
    if (!driver.memory_commands) throw UsageError{"the OptoScan has no memory channels"};
    // The limit of four digits also keeps std::stoi from throwing on a number too large, and signs
    // or blanks are refused.
    if (!all_digits(text, 4)) throw UsageError{"\"" + text + "\" is not a channel number"};
    int ch = std::stoi(text);
    // The lower of the slot's channel setting and the driver's limit holds: with 500 and 999,
    // channel 500 is the last one accepted.
    const int last = std::min(int(radio_chan[s]), driver.last_channel);
    if (ch < radio_origin[s] || ch > last)
        throw UsageError{"channel " + text + " is not one of the radio's channels " +
                         std::to_string(int(radio_origin[s])) + " to " + std::to_string(last)};
    return ch;
}

double parse_seconds(const std::string& text)
{
    char* end = nullptr;
    double s = std::strtod(text.c_str(), &end);
    // Empty text needs its own test because strtod then leaves *end at the terminator. A non-zero
    // *end means trailing text, as in "5s". The range is written as a negated condition so that
    // NaN, which fails every comparison, is refused too.
    if (text.empty() || *end || !(s > 0 && s <= 86400))
        throw UsageError{"\"" + text + "\" is not a number of seconds (up to 86400)"};
    return s;
}

// Both limits are inclusive. prepare_action calls this before it indexes the values, so v[0] to
// v[2] exist when they are read.
void expect_args(const Options& o, size_t least, size_t most)
{
    if (o.args.size() < least || o.args.size() > most) throw UsageError{"wrong number of values for " + o.action};
}

// ---- the radio ----

// The window port of the tool: messages go to standard error, the signal
// meter counts as drawn at once.
class ToolPort final : public WindowPort {
public:
    void post(Window, int msg, long, long, std::string text) override
    {
        // There is no window here to draw the level, so the completion is posted directly from the
        // notification. Without it, code waiting for the meter would get no post from this tool.
        if (msg == UM_SHOW_SIGNAL) signal_dply_complete.post();
        if (msg == UM_SHOW_MESSAGE) {
            // "<24-character date>:<text>": the text is what matters here
            size_t colon = text.size() > 24 && text[24] == ':' ? 25 : 0;
            // The offset is 25 when character 24 is a colon and 0 otherwise, so a text without the
            // date prefix is printed whole.
            std::fprintf(stderr, "kestravo-radio: %s\n", text.c_str() + colon);
        }
    }
};

// The slot of the radio the options name: a slot of the profile, or a
// radio of its protocol's own defaults.
int choose_radio(const Options& o, Session& session)
{
    // The defaults must be set before read_profile and choose_slot; set afterwards, they would act
    // on tables that are already filled.
    init_state_values();
    init_radio_slots();
    if (!o.radio.protocol) {
        std::error_code ec;
        // The overload with an error code does not throw: a path that cannot be examined counts as
        // absent and ends in the same usage error.
        if (!o.radio.profile.empty() && !std::filesystem::exists(o.radio.profile, ec))
            throw UsageError{"there is no profile " + o.radio.profile};
        session.name_profile();
        if (!session.read_profile()) throw UsageError{"cannot read the profile " + ini_filename};
    }
    std::string fault;
    const int slot = session.choose_slot(fault);
    if (slot < 0) throw UsageError{fault};
    return slot;
}

// Formats the shared VFO variables as they are at the moment of the call: 14652000 in mode FM
// gives "0146.52000 FM". Callers must therefore call it at the right point, after a read or before
// a read-back overwrites the values.
std::string vfo_text()
{
    return freq_text(vfo_freq) + " " + modulation_text[mode_index(vfo_mode)];
}

// The channel's contents are also taken from the VFO variables, where get_mem_info leaves them. A
// frequency of 0 means an empty channel.
std::string channel_text(int ch)
{
    char number[16];
    std::snprintf(number, sizeof number, "%04d", ch);
    return std::string(number) + " " + (vfo_freq == 0 ? std::string("empty") : vfo_text());
}

// What to do, read and checked before the port is opened.
struct Action {
    // prepare_action fills this struct by position, so the order of the fields must not change
    // without changing its return statements.
    enum Kind { GetFreq, SetFreq, ReadMem, StoreMem, Signal, Listen } kind;
    // In steps of 10 Hz.
    uint32_t freq = 0;
    // 0 also stands for the mode of a set-freq without MODE, which the usage text gives as FM.
    uint8_t mode = 0;
    int channel = 0;
    double seconds = 0;
};

// Turns the words into an Action and throws UsageError for a wrong count or value. The slot is
// needed because the channel limits differ from radio to radio.
Action prepare_action(const Options& o, int slot)
{
    const std::string& a = o.action;
    const std::vector<std::string>& v = o.args;
    if (a == "get-freq" || a == "signal") {
        expect_args(o, 0, 0);
        return {a == "signal" ? Action::Signal : Action::GetFreq};
    }
    if (a == "set-freq") {
        expect_args(o, 1, 2);
        // "146.52" becomes 14652000 here.
        return {Action::SetFreq, parse_frequency(v[0]), v.size() > 1 ? parse_mode(v[1]) : uint8_t(0)};
    }
    if (a == "read-mem") {
        expect_args(o, 1, 1);
        return {Action::ReadMem, 0, 0, parse_channel(v[0], slot)};
    }
    if (a == "store-mem") {
        expect_args(o, 3, 3);
        // The command line has channel, frequency, mode, while the struct has frequency, mode,
        // channel. Braced initialisers are evaluated from left to right, so a bad frequency is
        // reported before a bad mode or channel.
        return {Action::StoreMem, parse_frequency(v[1]), parse_mode(v[2]), parse_channel(v[0], slot)};
    }
    if (a == "listen") {
        expect_args(o, 1, 1);
        return {Action::Listen, 0, 0, 0, parse_seconds(v[0])};
    }
    throw UsageError{"unknown action \"" + a + "\""};
}

// The flag alone is not enough: a value counts only when the radio delivered it and the link is
// not marked as lost.
bool reported(uint8_t flag)
{
    return (radio_return_data.flags & flag) != 0 && comm_lost == 0;
}

int print_or_fail(bool answered, const std::string& text, const char* what)
{
    // Refusal is tested first because a radio that refuses has answered; it must end with status 4
    // even when the caller passes answered as false.
    if (comm_refused) {
        std::fprintf(stderr, "kestravo-radio: the radio refused the command (%s)\n", what);
        return EXIT_REFUSED;
    }
    if (!answered) {
        std::fprintf(stderr, "kestravo-radio: the radio does not answer (%s)\n", what);
        return EXIT_NO_ANSWER;
    }
    std::printf("%s\n", text.c_str());
    return 0;
}

// The radio's value read back after a command it does not acknowledge: the
// exit status, 0 when it holds the frequency sent; `text` is what was sent.
int check_read_back(bool answered, uint32_t sent, const std::string& text, const char* what)
{
    // Both failures go through print_or_fail, which keeps their messages and statuses in one
    // place. vfo_freq is compared only after a real answer.
    if (comm_refused || !answered) return print_or_fail(answered, text, what);
    // The comparison is exact to 10 Hz, so a radio that rounds the last digit ends with
    // EXIT_REFUSED.
    if (vfo_freq != sent) {
        std::fprintf(stderr, "kestravo-radio: the radio reads back %s, not %s (%s)\n", freq_text(vfo_freq).c_str(),
                     freq_text(sent).c_str(), what);
        return EXIT_REFUSED;
    }
    return print_or_fail(true, text, what);
}

// Tuning that the radio does not acknowledge.
bool tuning_unacknowledged()
{
    // Tells run_action whether tuning must be confirmed by a read-back. For TuneAck::WhenAckOn
    // this depends on the ack setting, where 0 is off.
    switch (selected_driver().tune_ack) {
    case TuneAck::Never:
        return true;
    case TuneAck::WhenAckOn:
        return ack == 0;
    case TuneAck::Always:
        break;
    }
    return false;
}

void listen(double seconds)
{
    // The steady clock keeps the duration right when the system time is changed meanwhile. The end
    // is tested only between calls of unsolicited, so the last call may run past it.
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        unsolicited(1);
        uint8_t flags = radio_return_data.flags;
        // A report of either value prints both, since vfo_text takes the other one from the
        // current VFO state. One pass can print up to three lines.
        if (flags & (RR_FREQ | RR_MODE)) std::printf("%s\n", vfo_text().c_str());
        if (flags & RR_CHANNEL) std::printf("channel %04d\n", int(radio_return_data.channel));
        if (flags & RR_SIGNAL) std::printf("signal %d\n", int(radio_return_data.signal));
        // Flushed on each pass so that a script reading through a pipe gets reports as they arrive
        // and not when the buffer fills.
        std::fflush(stdout);
    }
}

// The AR8000 and AR2500 write a channel from the computer's channel table,
// the other radios from the VFO: the table entry gets the channel too.
void put_in_table(const Action& a)
{
    // Must come before the three assignments, which write into the table it prepares.
    init_scan_data(CHANNEL_COUNT);
    frequency[a.channel] = a.freq;
    modulation[a.channel] = a.mode;
    // Frequency 0 marks the entry as not valid, in line with channel_text, which shows 0 as empty.
    c_flags[a.channel] = a.freq != 0 ? CF_VALID : 0;
}

int run_action(const Action& a)
{
    // A refusal left over from starting the radio must not be taken for the result of this action.
    comm_refused = 0;
    switch (a.kind) {
    case Action::GetFreq:
        get_vfo_freq();
        return print_or_fail(reported(RR_FREQ), vfo_text(), "frequency");
    case Action::SetFreq:
        // set_vfo_freq has no parameters: the request is passed in these shared variables.
        vfo_freq = a.freq;
        vfo_mode = a.mode;
        set_vfo_freq();
        // With a refusal, a lost link or a radio that acknowledges tuning, the outcome is already
        // known and no read-back is needed.
        if (comm_refused || comm_lost || !tuning_unacknowledged())
            return print_or_fail(comm_lost == 0, vfo_text(), "tuning");
        {
            // Taken before get_vfo_freq, which replaces the VFO variables with the radio's own
            // values.
            const std::string tuned = vfo_text();
            get_vfo_freq();
            return check_read_back(reported(RR_FREQ), a.freq, tuned, "tuning");
        }
    case Action::ReadMem:
        memory_channel = a.channel;
        get_mem_info();
        return print_or_fail(reported(RR_FREQ), channel_text(a.channel), "memory channel");
    case Action::StoreMem:
        memory_channel = a.channel;
        vfo_freq = a.freq;
        vfo_mode = a.mode;
        vfo_ant = 0;
        // Both the table and the VFO variables must hold the channel before store_memory, since
        // the source depends on the radio.
        put_in_table(a);
        store_memory();
        if (comm_refused || comm_lost || selected_driver().store_ack)
            return print_or_fail(comm_lost == 0, channel_text(a.channel), "store");
        {
            // The same order as for tuning: keep the text sent, then read back. memory_channel
            // still names the channel written. Storing frequency 0 succeeds when 0 is read back,
            // and prints as "0005 empty" for channel 5.
            const std::string stored = channel_text(a.channel);
            get_mem_info();
            return check_read_back(reported(RR_FREQ), a.freq, stored, "store");
        }
    case Action::Signal:
        // The level may come from the carrier-detect line alone: the VFO is
        // read first so that a silent radio does not pass for a quiet one.
        get_vfo_freq();
        // The empty text is never printed, because print_or_fail is reached here only with a
        // refusal or without an answer.
        if (comm_refused || !reported(RR_FREQ)) return print_or_fail(reported(RR_FREQ), "", "signal");
        signal_check();
        return print_or_fail(comm_lost == 0, std::to_string(int(signal_strength)), "signal");
    case Action::Listen:
        // Silence is not an error while listening, so the status is 0 even if nothing was
        // reported.
        listen(a.seconds);
        return 0;
    }
    return 0;
}

// Opens the port, starts the driver, runs the action, stops the driver and
// closes the port again.
int run(const Options& o)
{
    Session session(o.radio);
    const int slot = choose_radio(o, session);
    // Needs the slot from choose_radio, and comes before the serial thread starts, so a UsageError
    // leaves no thread or open port behind.
    Action action = prepare_action(o, slot);
    if (start_serial_port_thread() == 0) {
        std::fprintf(stderr, "kestravo-radio: the serial link cannot be started\n");
        return EXIT_PORT;
    }
    const bool port_open = session.radio_up(slot);
    wait_radio_started();
    if (!port_open) return EXIT_PORT; // the reason is on standard error
    // The status is kept rather than returned at once, so a failed action also stops the driver
    // and closes the port. The driver is stopped first, while it still has the link.
    int rc = run_action(action);
    session.radio_down();
    session.close_port();
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    // Handled before run_tool and only as the first word, so no action or radio is needed. With
    // more than one word after it, the line goes to parse, which reports an unknown option.
    if (argc >= 2 && argc <= 3 && std::string(argv[1]) == "--list-models") {
        std::fputs(model_list(argc == 3 ? argv[2] : "").c_str(), stdout);
        return 0;
    }
    ToolPort port;
    set_window_port(&port);
    // parse runs inside the body so that run_tool catches its UsageError, and so that --help works
    // on an otherwise wrong line.
    const int rc = run_tool("kestravo-radio", usage_text, argc, argv, [&] { return run(parse(argc, argv)); });
    // The registered port is a local object, so it is taken out before main returns. This is also
    // reached after a usage error, which run_tool turns into a status.
    set_window_port(nullptr);
    return rc;
}
