// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tool_args.h"

#include "core/freqtext.h"
#include "core/radio_slot.h"
#include "core/state.h"
#include "core/version.h"
#include "radio/drivers.h"
#include "radio/hamlib_rig.h"

#include <cstdio>
#include <cstring>

namespace tool_args {

namespace {

// True when the command line asks for the usage text (--help or -h).
bool help_asked(int argc, char** argv)
{
    // Starts after the program name and looks at every word, even one in the place of a value:
    // "--port --help" prints the usage.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    return false;
}

bool version_asked(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) return true;
    return false;
}

} // namespace

// Help wins over version when both are given, and neither runs the body. Only UsageError is
// caught; other exceptions pass through to the caller.
int run_tool(const char* name, const std::string& usage, int argc, char** argv, const std::function<int()>& body)
{
    if (help_asked(argc, argv)) {
        std::fputs(usage.c_str(), stdout);
        return 0;
    }
    if (version_asked(argc, argv)) {
        std::fputs(version_text(name).c_str(), stdout);
        return 0;
    }
    try {
        return body();
    } catch (const UsageError& e) {
        std::fprintf(stderr, "%s: %s\nTry %s --help.\n", name, e.text.c_str(), name);
        return EXIT_USAGE;
    }
}

const char* const signal_detect_usage =
    "  --signal-detect HOW hardware (the carrier-detect line), software (the level\n"
    "                      the radio reports) or both (default: the slot's; for a\n"
    "                      radio named here, its protocol's)\n";

const char* const settle_usage = "  --settle MS         at the fast pace, the time a retuned radio's squelch needs\n"
                                 "                      to tell of the new frequency, 0 to 1000 (default: the\n"
                                 "                      slot's; for a radio named here, its protocol's)\n";

uint16_t parse_settle(const std::string& text)
{
    // all_digits must come first: it stops std::stoi from seeing text that is empty, not a number
    // or too long. Leading zeros are fine, so "0250" is 250 ms.
    if (!all_digits(text, 4) || std::stoi(text) > SETTLE_MAX_MS)
        throw UsageError{"the settle time must be 0 to " + std::to_string(SETTLE_MAX_MS) + " ms, not \"" + text + "\""};
    return uint16_t(std::stoi(text));
}

int parse_model(const std::string& text)
{
    // Six digits stay within the range of int and fit the number column of model_list. An empty
    // description means that Hamlib does not have the number.
    if (!all_digits(text, 6) || hamlib_model_text(std::stoi(text)).empty())
        throw UsageError{"Hamlib has no radio model \"" + text + "\" (kestravo-radio --list-models lists them)"};
    return std::stoi(text);
}

std::string model_list(const std::string& text)
{
    std::string out;
    char line[160];
    for (const hamlib_model& m : hamlib_models(text)) {
        std::snprintf(line, sizeof line, "%6d  %s %s\n", m.number, m.maker.c_str(), m.name.c_str());
        out += line;
    }
    return out;
}

// Refuses empty text, signs and blanks. Callers rely on max_len to keep std::stoi within range, so
// choose it with the target type in mind.
bool all_digits(const std::string& s, size_t max_len)
{
    return !s.empty() && s.size() <= max_len && s.find_first_not_of("0123456789") == std::string::npos;
}

int parse_protocol(const std::string& name)
{
    int p = protocol_by_command_name(name.c_str());
    if (p < 0) throw UsageError{"unknown protocol \"" + name + "\""};
    return p;
}

int parse_baud(const std::string& text)
{
    // Returns the position in baud_rates, not the rate itself.
    for (int i = 0; i < BAUD_COUNT; ++i)
        if (all_digits(text, 5) && std::stoi(text) == baud_rates[i]) return i;
    throw UsageError{"the baud rate must be 300, 1200, 2400, 4800, 9600 or 19200, not \"" + text + "\""};
}

int parse_address(const std::string& text)
{
    // At most two digits keep the result within 0 to 255: "54" gives 0x54, which is 84. A "0x"
    // prefix is refused, since x is not a hexadecimal digit.
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw UsageError{"the address must be one or two hexadecimal digits, not \"" + text + "\""};
    return int(std::stoul(text, nullptr, 16));
}

int parse_slot(const std::string& text)
{
    // The user counts slots from 1 and the program from 0, so "3" gives 2. all_digits also
    // guarantees that text[0] is a digit of a one-character text.
    if (!all_digits(text, 1) || text[0] < '1' || text[0] > '8')
        throw UsageError{"the slot must be 1 to 8, not \"" + text + "\""};
    return text[0] - '1';
}

uint16_t parse_pace(const std::string& text)
{
    if (text == "fast") return PACE_FAST;
    if (text == "fixed" || text == "design") return PACE_FIXED;
    throw UsageError{"the pace must be fast or fixed, not \"" + text + "\""};
}

int parse_signal_detect(const std::string& text)
{
    // The position of the name is the value returned, so signal_names must keep the order of the
    // SIGNAL_* constants.
    for (int s = 0; s < SIGNAL_CHOICES; ++s)
        if (text == signal_names[s]) return s;
    throw UsageError{"the signal detection must be hardware, software or both, not \"" + text + "\""};
}

uint32_t parse_frequency(const std::string& text)
{
    // Needs no initial value: parse_mhz sets it whenever it returns true, and the other path
    // throws. "146.52" gives 14652000.
    uint32_t freq;
    if (!parse_mhz(text, freq)) throw UsageError{"\"" + text + "\" is not a frequency in MHz (up to 9999.99999)"};
    return freq;
}

std::string ArgReader::value()
{
    // Tested before the position moves, so word() still names the option that lacks its value.
    if (at_ + 1 >= argc_) throw UsageError{word() + " needs a value"};
    // Moves onto the value, so the caller's next() continues after it. The value is taken as it
    // stands, even if it begins with dashes.
    return argv_[++at_];
}

bool read_radio_option(ArgReader& args, radio_options& radio)
{
    // Copied before value() moves the reader on. The branches only record what was given, and a
    // repeated option replaces the earlier value. Combinations are left to check_radio_options, so
    // options can come in any order.
    const std::string option = args.word();
    if (option == "--profile")
        radio.profile = args.value();
    else if (option == "--slot")
        radio.slot = parse_slot(args.value());
    else if (option == "--protocol")
        radio.protocol = parse_protocol(args.value());
    else if (option == "--port")
        radio.port = args.value();
    else if (option == "--baud")
        radio.baud_ndx = parse_baud(args.value());
    else if (option == "--address")
        radio.address = parse_address(args.value());
    else if (option == "--signal-detect")
        radio.signal = parse_signal_detect(args.value());
    else if (option == "--pace")
        radio.pace = parse_pace(args.value());
    else if (option == "--settle")
        radio.settle = parse_settle(args.value());
    else if (option == "--model")
        radio.model = parse_model(args.value());
    else
        return false;
    return true;
}

void check_radio_options(const radio_options& radio)
{
    // The protocol is tested for presence, not for its number, so protocol 0 counts as given.
    // Signal detection, pace and settle time are not tested, as they go with a profile slot too.
    if (!radio.protocol && (!radio.port.empty() || radio.baud_ndx || radio.address))
        throw UsageError{"--port, --baud and --address go with --protocol"};
    // The presence test must stay in front, because an absent protocol must not be dereferenced.
    const bool hamlib = radio.protocol && *radio.protocol == PROT_HAMLIB;
    if (radio.model && !hamlib) throw UsageError{"--model goes with --protocol hamlib"};
    if (hamlib && !radio.model) throw UsageError{"--protocol hamlib needs --model (kestravo-radio --list-models)"};
    // Hamlib's dummy radios and a few others need no port.
    if (radio.protocol && *radio.protocol != PROT_LOCAL && radio.port.empty() && !hamlib)
        throw UsageError{std::string("--protocol ") + protocol_driver(*radio.protocol).command_name + " needs --port"};
}

} // namespace tool_args
