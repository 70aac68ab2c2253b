// SPDX-License-Identifier: GPL-3.0-or-later
#include "options.h"

#include "core/freqtext.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Turns the command line into a sim_options and looks up signal levels in its plan. parse_options
// walks argv and hands each argument to parse_one, which takes any value through the shared parser
// cursor, checks it and stores it. The first failure ends the walk, with earlier options already
// stored in the result and the usage text added after the message. A repeated option overwrites
// its earlier value, except --signal, which appends to the plan.
const char usage[] = R"(Usage: kestravo-radiosim [OPTION]...
A simulated receiver on a pseudo-terminal. Prints the terminal's path on the
first line of its output, then what happens to the radio.

  --protocol NAME           command set: icom (the default), optoscan, kenwood,
                            aor8000, aor2500 or aor3000
  --address HEX             CI-V bus address (default 08, OptoScan 88)
  --channels N              memory channels 0..N-1 (default 100, at most 10000)
  --memory FILE             preload memory from the channel lines of a
                            frequency file ("005 0145.50000 FM ...")
  --signal MHZ[-MHZ]=LEVEL  a signal of LEVEL (1..12) on a frequency or range;
                            repeat for more
  --link PATH               make PATH a symbolic link to the terminal
  --no-echo                 CI-V: do not repeat received frames
  --drop PERCENT            leave this share of commands unanswered
  --seed N                  seed for --drop (default 1)
  --ng COUNT|all            answer the next COUNT commands, or all, with the
                            radio's error (CI-V NG, Kenwood "?;", AOR "?")
  --silent                  answer nothing, not even the echo
  --verbose                 print every frame received and sent
  --wire-pace               hold each byte for its time on a wire at the
                            baud rate the program set on the terminal, in
                            both directions, as a real cable does
  --answer-delay MS         the radio starts answering MS milliseconds after
                            a command has reached it (0 to 10000)
  --squelch-lag MS          the squelch and the signal level follow the
                            frequency tuned MS milliseconds ago (0 to 10000),
                            as a real receiver's squelch trails its tuning

Lines on standard input: "tune MHZ" retunes the radio as its knob would (a
CI-V radio reports the new frequency on the bus); "unplug" pulls the cable
(nothing answers) until "plug"; "span" prints the time from the first byte on
the line to the last, and their number, since the previous "span" ("span 3:
35.2 ms, 31 bytes" for the third); "quit" ends the simulator.
)";

// Accepts the text only if a number within low..high reaches up to its end, and leaves the result
// untouched otherwise. In base 10, "12x" fails because end stops at the x, and an empty text fails
// because end never moves.
bool to_long(const char* text, int base, long low, long high, long& out)
{
    // strtol sets errno on overflow but does not clear it on success, so an old error would make a
    // good number fail.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, base);
    if (errno != 0 || end == text || *end != '\0' || v < low || v > high) return false;
    out = v;
    return true;
}

// "MHZ[-MHZ]=LEVEL"
bool parse_signal(const char* text, signal_entry& out)
{
    const char* eq = std::strchr(text, '=');
    long level;
    if (eq == nullptr || !to_long(eq + 1, 10, 1, 12, level)) return false;
    const std::string range(text, eq);
    // Without a dash, substr(0, npos) takes the whole text and the range is a single frequency.
    // "145.5-146=5" gives low "145.5", high "146" and level 5.
    const auto dash = range.find('-');
    const std::string low = range.substr(0, dash);
    const std::string high = dash == std::string::npos ? low : range.substr(dash + 1);
    // The split is at the first dash, so a second one, as in "145-146-147", ends up in the upper
    // text and is refused here, as are signs and spaces.
    if (low.empty() || high.empty() || low.find_first_not_of("0123456789.") != std::string::npos ||
        high.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    out.low = str_to_freq(low.c_str());
    out.high = str_to_freq(high.c_str());
    out.level = int(level);
    // A reversed range could match no frequency. The caller drops the entry on false, so the
    // fields already filled in do no harm.
    return out.low <= out.high;
}

bool parse_protocol(const char* name, sim_protocol& out)
{
    static const struct {
        const char* name;
        sim_protocol protocol;
    } names[] = {{"icom", sim_protocol::icom},       {"optoscan", sim_protocol::optoscan},
                 {"kenwood", sim_protocol::kenwood}, {"aor8000", sim_protocol::aor8000},
                 {"aor2500", sim_protocol::aor2500}, {"aor3000", sim_protocol::aor3000}};
    for (const auto& n : names) {
        if (std::strcmp(name, n.name) != 0) continue;
        out = n.protocol;
        return true;
    }
    return false;
}

// The cursor over argv. The error is the caller's own string, so a message written here needs no
// passing back.
struct parser {
    int argc;
    char** argv;
    int i = 1;
    std::string& error;

    const char* value()
    {
        if (i + 1 >= argc) {
            error = std::string(argv[i]) + " needs a value";
            return nullptr;
        }
        return argv[++i];
    }
    // Call only after value() has succeeded: it has moved the cursor onto the value, which puts
    // the option's name at i - 1.
    bool bad(const char* v)
    {
        error = std::string("bad value for ") + argv[i - 1] + ": " + v;
        return false;
    }
};

bool parse_one(parser& p, sim_options& out)
{
    const std::string opt = p.argv[p.i];
    long n;
    if (opt == "--no-echo")
        out.echo = false;
    else if (opt == "--silent")
        out.silent = true;
    else if (opt == "--verbose")
        out.verbose = true;
    else if (opt == "--wire-pace")
        out.wire_pace = true;
    else {
        // The flags above never get here, so the argument after a flag is still read as an option
        // of its own.
        const char* v = p.value();
        if (v == nullptr) return false;
        if (opt == "--protocol") {
            if (!parse_protocol(v, out.protocol)) return p.bad(v);
        } else if (opt == "--address") {
            // Read as hexadecimal, so "88" means 136. The lower bound of 1 keeps an address from
            // colliding with the -1 that marks it as not given.
            if (!to_long(v, 16, 1, 0xFB, n)) return p.bad(v);
            out.address = int(n);
        } else if (opt == "--channels") {
            if (!to_long(v, 10, 1, 10000, n)) return p.bad(v);
            out.channels = int(n);
        } else if (opt == "--drop") {
            if (!to_long(v, 10, 0, 100, n)) return p.bad(v);
            out.drop_percent = int(n);
        } else if (opt == "--answer-delay") {
            if (!to_long(v, 10, 0, 10000, n)) return p.bad(v);
            out.answer_delay_ms = int(n);
        } else if (opt == "--squelch-lag") {
            if (!to_long(v, 10, 0, 10000, n)) return p.bad(v);
            out.squelch_lag_ms = int(n);
        } else if (opt == "--seed") {
            if (!to_long(v, 10, 0, 0x7FFFFFFF, n)) return p.bad(v);
            out.seed = unsigned(n);
        } else if (opt == "--ng") {
            // "all" is stored as -1, which no typed number can produce because the range starts at
            // 0; fault_plan never counts it down.
            if (std::strcmp(v, "all") == 0)
                out.ng_count = -1;
            else if (!to_long(v, 10, 0, 0x7FFFFFFF, out.ng_count))
                return p.bad(v);
        } else if (opt == "--signal") {
            signal_entry e;
            if (!parse_signal(v, e)) return p.bad(v);
            out.plan.push_back(e);
        } else if (opt == "--memory")
            out.memory_file = v;
        else if (opt == "--link")
            out.link = v;
        else {
            p.error = "unknown option " + opt;
            return false;
        }
    }
    return true;
}

} // namespace

bool parse_options(int argc, char** argv, sim_options& out, std::string& error, bool& help)
{
    help = false;
    parser p{argc, argv, 1, error};
    // value() leaves the cursor on the value it returned, so this step lands on the next option in
    // either case.
    for (; p.i < argc; ++p.i) {
        // Options are handled in order, so a bad one before --help is reported instead of the
        // help. Both return false; only the help flag tells them apart.
        if (std::strcmp(argv[p.i], "--help") == 0) {
            help = true;
            error = usage;
            return false;
        }
        if (!parse_one(p, out)) {
            error += "\n" + std::string(usage);
            return false;
        }
    }
    // Chosen after the loop, when the protocol is final, so --protocol and --address may come in
    // either order.
    if (out.address < 0) out.address = out.protocol == sim_protocol::optoscan ? 0x88 : 0x08;
    return true;
}

// The first entry that covers the frequency wins, in command-line order. With 145-146=3 given
// before 145.5=9, 145.5 MHz has level 3, so a narrow signal must precede the wide one around it.
int plan_level(const std::vector<signal_entry>& plan, uint32_t freq)
{
    for (const auto& e : plan)
        if (freq >= e.low && freq <= e.high) return e.level;
    return 0;
}
