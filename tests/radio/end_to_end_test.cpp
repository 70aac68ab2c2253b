// SPDX-License-Identifier: GPL-3.0-or-later
// Each protocol end to end: kestravo-radio run as a program against
// kestravo-radiosim playing that radio. Tunes and reads back, reads the
// signal level where the radio reports one, stores, reads and clears a
// memory channel, and checks what the simulated radio says it did.
#include "core/state.h"
#include "support/end_to_end.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One run of kestravo-radio and its output. The arguments follow
// "--protocol <name> --port <simulator>", or with `with_profile` the
// profile of the case's slot.
struct ToolRun {
    const char* args;
    const char* expect;
    bool with_profile = false;
};

struct ProtocolCase {
    const char* name; // --protocol
    std::vector<std::string> sim_options;
    // The profile: radio slot (0..7), its last channel, its signal detection.
    int slot;
    int last_channel;
    int detection;
    std::vector<ToolRun> runs;
    std::vector<const char*> sim_lines; // what the simulator then has written
};

const ProtocolCase protocol_cases[] = {
    {"icom",
     {"--channels", "2000"},
     0,
     1999,
     0,
     {
         {"set-freq 162.55 AM", "0162.55000 AM\n"},
         {"get-freq", "0162.55000 AM\n"},
         {"set-freq 145.5 FM", "0145.50000 FM\n"},
         {"get-freq", "0145.50000 FMn\n"}, // FM goes out as 05 02, which reads back as FMn
         {"store-mem 5 433.925 USB", "0005 0433.92500 USB\n"},
         {"store-mem 42 146.52 AM", "0042 0146.52000 AM\n"},
         {"read-mem 5", "0005 0433.92500 USB\n"},
         {"store-mem 5 0 FM", "0005 empty\n"},
         {"read-mem 5", "0005 empty\n"},
         {"read-mem 42", "0042 0146.52000 AM\n"},
         // Past channel 99 the number goes high pair first: 1234 is 12 34,
         // not 34 12 (channel 3412, outside this radio's 2000).
         {"store-mem 1234 118.1 AM", "1234 0118.10000 AM\n", true},
         {"read-mem 1234", "1234 0118.10000 AM\n", true},
     },
     {"memory 5 cleared", "memory 1234 written: 118.10000 MHz mode 02"}},
    {"kenwood",
     {"--protocol", "kenwood", "--signal", "146.52=7"},
     PROT_KENWOOD,
     99,
     1,
     {
         {"set-freq 162.55 AM", "0162.55000 AM\n"},
         {"get-freq", "0162.55000 AM\n"},
         {"set-freq 146.52 FM", "0146.52000 FM\n"},
         {"get-freq", "0146.52000 FMn\n"}, // mode 4 reads back as FMn
         {"signal", "7\n", true},
         {"--signal-detect software signal", "7\n"},
         {"store-mem 7 433.925 USB", "0007 0433.92500 USB\n"},
         {"read-mem 7", "0007 0433.92500 USB\n"},
         {"store-mem 7 0 FM", "0007 empty\n"},
         {"read-mem 7", "0007 empty\n"},
     },
     {"memory 7 written: 433.92500 MHz mode 2", "memory 7 cleared"}},
    {"aor3000",
     {"--protocol", "aor3000", "--channels", "400", "--signal", "146.52=7"},
     PROT_AOR3000,
     399,
     1,
     {
         {"set-freq 162.55 AM", "0162.55000 AM\n"},
         {"get-freq", "0162.55000 AM\n"},
         {"set-freq 146.52 FMw", "0146.52000 FMw\n"},
         {"get-freq", "0146.52000 FMw\n"},
         {"signal", "7\n", true},
         // The radio cannot empty a channel.
         {"store-mem 123 433.925 USB", "0123 0433.92500 USB\n"},
         {"read-mem 123", "0123 0433.92500 USB\n"},
         {"read-mem 124", "0124 empty\n"},
     },
     {"memory 123 written: 433.92500 MHz mode U"}},
    {"aor8000",
     {"--protocol", "aor8000", "--channels", "1000", "--signal", "146.52=7"},
     PROT_AOR8000,
     999,
     1,
     {
         {"set-freq 162.55 AM", "0162.55000 AM\n"},
         {"get-freq", "0162.55000 AM\n"},
         {"set-freq 146.52 FM", "0146.52000 FM\n"},
         {"get-freq", "0146.52000 FMw\n"}, // FM goes out as MD0, the radio's wide FM
         {"signal", "7\n", true},
         {"store-mem 175 433.925 USB", "0175 0433.92500 USB\n"},
         {"read-mem 175", "0175 0433.92500 USB\n"},
         {"store-mem 175 0 FM", "0175 empty\n"},
         {"read-mem 175", "0175 empty\n"},
     },
     {"memory 175 written: 433.92500 MHz mode 3", "memory 175 cleared"}},
    {"aor2500",
     {"--protocol", "aor2500", "--channels", "2016", "--signal", "146.52=7"},
     PROT_AOR2500,
     1984,
     1,
     {
         {"set-freq 146.5125 FM", "0146.51250 FM\n"},
         {"get-freq", "0146.51250 FMn\n"},
         {"set-freq 1146.25 FMw", "1146.25000 FMw\n"},
         {"get-freq", "1146.25000 FMw\n"},
         {"set-freq 146.52 AM", "0146.52000 AM\n"},
         {"signal", "7\n", true},
         {"store-mem 40 433.925 AM", "0040 0433.92500 AM\n"},
         {"read-mem 40", "0040 0433.92500 AM\n"},
         {"read-mem 41", "0041 empty\n"},
         {"store-mem 40 0 FM", "0040 empty\n"},
         {"read-mem 40", "0040 empty\n"},
     },
     {"memory 40 written: 433.92500 MHz mode A", "memory 40 cleared"}},
};

void PrintTo(const ProtocolCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProtocolEndToEnd : public EndToEnd, public ::testing::WithParamInterface<ProtocolCase> {};

} // namespace

TEST_P(ProtocolEndToEnd, TuneReadSignalAndMemory)
{
    const ProtocolCase& c = GetParam();
    start(c.sim_options);
    const std::string on_port = std::string("--protocol ") + c.name + " --port " + sim.path() + " ";
    const std::string on_slot =
        "--profile " + profile(c.slot, c.last_channel, c.detection) + " --slot " + std::to_string(c.slot + 1) + " ";
    for (const ToolRun& run : c.runs)
        EXPECT_EQ(radio((run.with_profile ? on_slot : on_port) + run.args), run.expect) << run.args;
    for (const char* line : c.sim_lines) EXPECT_TRUE(sim.wait_for_line(line)) << line;
}

INSTANTIATE_TEST_SUITE_P(Protocols, ProtocolEndToEnd, ::testing::ValuesIn(protocol_cases),
                         [](const ::testing::TestParamInfo<ProtocolCase>& info) {
                             return std::string(info.param.name);
                         });
