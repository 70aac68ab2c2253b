// SPDX-License-Identifier: GPL-3.0-or-later
// The frequency file's keywords read by the program, whose window runs the
// commands they post, and read by the logger, whose port runs them once the
// radio is up, leave the same state.
#include "core/messages.h"
#include "files/freqfile.h"
#include "program/commands.h"
#include "program/startup.h"
#include "radio/radio.h"
#include "support/temp_dir.h"
#include "ui/ui_fixture.h"

#include <functional>
#include <vector>

namespace {

using State = std::vector<long>;

// What the keywords may change.
State state()
{
    return {long(priority),  long(memory_channel), long(vfo_freq),     long(vfo_mode),      long(vfo_ant),
            long(memory_select), long(minmemory),  long(maxmemory),    long(count[42]),     long(frequency[1]), long(frequency[7]),
            long(frequency[42]), long(data_changed), long(ack),        long(bankmode),      long(priority_on)};
}

struct Case {
    const char* lines;
    std::function<bool()> acted; // the keyword did what it says
};

const Case cases[] = {
    {"PRIORITY 0123\n", [] { return priority == 123; }},
    {"CHANNEL 42\n", [] { return memory_channel == 42 && vfo_freq == 14550000u && vfo_mode == 3; }},
    {"MEMORY\nCHANNEL 150\n", [] { return memory_select == 0 && memory_channel != 150; }}, // above the radio's 99
    {"F 0146.52\n", [] { return vfo_freq == 14652000u; }},
    {"M am\n", [] { return vfo_mode == 3; }},
    {"VFO\n", [] { return memory_select == 1 && maxmemory == CHANNEL_COUNT; }},
    {"CLEAR COUNTS\n", [] { return count[42] == 0 && data_changed != 0; }},
    {"CLEAR\n", [] { return frequency[42] == 0 && data_changed == 0; }},
    {"SORT\n", [] { return frequency[1] == 14550000u; }}, // 10, 145.5 and 147 MHz from channel 0 on
    {"ACK\nBANK ON\nPRIORITY ON\n", [] { return ack == 1 && bankmode != 0 && priority_on == 1; }},
};

class FileCommands : public WindowTest {
protected:
    // The same tables and radio before each read.
    void fresh()
    {
        TearDown();
        SetUp();
        frequency[7] = 14700000;
        frequency[42] = 14550000;
        modulation[42] = 3;
        count[42] = 5;
        c_flags[7] = c_flags[42] = CF_VALID;
        frequency[0] = 10000000;
        c_flags[0] = CF_VALID;
    }

    // The VFO once the radio is up, before the file is read.
    static void tuned()
    {
        vfo_freq = 10000000;
        vfo_mode = 0;
    }

    TempDir dir;
};

TEST_F(FileCommands, TheLoggerEndsInTheStateTheProgramDoes)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        const std::string file = dir.path("k.frq");
        write_whole_file(file, c.lines);

        fresh();
        MainWindow& win = window();
        stop_mode_thread(); // MANUAL would follow the radio meanwhile; the logger's mode starts later
        tuned();
        ASSERT_EQ(readfile(file.c_str()), READ_OK);
        ASSERT_TRUE(wait_until([&] { return win.port().waiting() == 0; }));
        const State program = state();
        EXPECT_TRUE(c.acted());

        fresh();
        CommandPort port;
        set_window_port(&port);
        set_memory_select(1);
        init_radio(SLOT);
        tuned();
        ASSERT_EQ(readfile(file.c_str()), READ_OK);
        port.run_posted();
        const State logger = state();
        set_window_port(nullptr);
        EXPECT_TRUE(c.acted());
        EXPECT_EQ(logger, program);
    }
}

} // namespace
