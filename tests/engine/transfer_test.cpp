// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/transfer.h"

#include "core/messages.h"
#include "engine/manual.h"
#include "engine/modes.h"
#include "engine_fixture.h"
#include "os/thread.h"

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace {

// The part of a channel that the radio and the program's table have in common. read_radio() fills
// it from the VFO variables and entry() from the table arrays, so one EXPECT_EQ compares the two
// sides. Flags other than CF_ANTEN are not part of it and need checks of their own.
struct Channel {
    uint32_t freq;
    uint8_t mode;
    int32_t ant;
    bool operator==(const Channel&) const = default;
};

// The LOCAL radio with channels 0 to 5; the transfers cover channels 1 to 5.
class Transfer : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        radio_chan[SLOT] = 5;
        start_radio();
        radio_memory_min = 1;
        radio_memory_max = 5;
        die_flag[MODE_LOAD] = 0;
        die_flag[MODE_SET] = 0;
    }
    // Goes through the engine's own globals, so memory_channel and the VFO are overwritten. A test
    // that checks them afterwards must set them after this call.
    static void write_radio(int ch, Channel c)
    {
        memory_channel = ch;
        vfo_freq = c.freq;
        vfo_mode = c.mode;
        vfo_ant = c.ant;
        store_memory();
    }
    // Also overwrites memory_channel and the VFO, so a test must check what a transfer left in
    // them before it reads the radio back.
    static Channel read_radio(int ch)
    {
        memory_channel = ch;
        get_mem_info();
        return {vfo_freq, vfo_mode, vfo_ant};
    }
    static Channel entry(int ch) { return {frequency[ch], modulation[ch], (c_flags[ch] & CF_ANTEN) ? 1 : 0}; }
    // Message-line texts without their date.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        // Drops the first 25 characters. A line shorter than that makes substr throw
        // std::out_of_range and so fails the test.
        for (const std::string& line : rec.texts(UM_SHOW_MESSAGE)) out.push_back(line.substr(25));
        return out;
    }
    int spectrum_redraws() const
    {
        int n = 0;
        // The comparison adds 1 or 0. Both the window and the id must match, so the same id sent
        // to another window is not counted.
        for (const Recorded& r : rec.all()) n += r.to == Window::Spectrum && r.id == UM_SPECTRUM_REDRAW;
        return n;
    }
};

// The index is the channel number. Channels 0 and 2 are empty, and only channel 3 uses antenna 1,
// which must show up as CF_ANTEN in its entry.
const Channel radio_channels[] = {{0, 0, 0},       {14652000, 0, 0}, {0, 0, 0},
                                  {4400000, 3, 1}, {12000, 5, 0},    {99000, 1, 0}};

// Leaves memory_channel at 5 and the VFO with the values of channel 5.
void fill_radio()
{
    for (int ch = 0; ch <= 5; ++ch) {
        memory_channel = ch;
        vfo_freq = radio_channels[ch].freq;
        vfo_mode = radio_channels[ch].mode;
        vfo_ant = radio_channels[ch].ant;
        store_memory();
    }
}

} // namespace

TEST_F(Transfer, LoadAllCopiesTheRadioChannelsIntoTheirEntries)
{
    fill_radio();
    set_channel(0, 777000, CF_VALID | CF_DELAY);
    set_channel(2, 888000, CF_VALID | CF_RESUME); // the radio's channel 2 is empty
    set_channel(6, 999000, CF_VALID);
    // A number outside 1 to 5, so the check for 42 below can pass only if the load puts the old
    // channel back after its walk.
    memory_channel = 42;
    load_mode();
    for (int ch = 1; ch <= 5; ++ch) EXPECT_EQ(entry(ch), radio_channels[ch]) << ch;
    EXPECT_EQ(c_flags[2], 0);
    EXPECT_EQ(c_flags[3], CF_VALID | CF_ANTEN);
    EXPECT_EQ(entry(0), (Channel{777000, 0, 0})); // outside the radio's range: untouched
    EXPECT_EQ(c_flags[0], CF_VALID | CF_DELAY);
    EXPECT_EQ(frequency[6], 999000u);
    EXPECT_EQ(memory_channel, 42);
    EXPECT_EQ(vfo_freq, radio_channels[5].freq); // as the last channel left it
    EXPECT_NE(data_changed, 0);
    EXPECT_EQ(messages(), (std::vector<std::string>{"Load all started.", "Load all completed."}));
    EXPECT_EQ(rec.commands(CMD_LOAD_ALL), 1);
    EXPECT_EQ(rec.all().back().mp2, TRANSFER_DONE); // the window tells it from a press of the button
    // One table update for each of the channels 1 to 5, but a single spectrum redraw for the whole
    // load.
    EXPECT_EQ(rec.count(UM_SHOW_TABLES), 5);
    EXPECT_EQ(spectrum_redraws(), 1);
}

TEST_F(Transfer, LoadAllLeavesTheEntryOfAnUnansweredReadEmpty)
{
    fill_radio();
    // Channel 6 is read straight after channel 5, when the VFO variables still hold 99000. Copying
    // them unchecked would give entry 6 that frequency.
    radio_memory_max = 6; // one more than the radio answers for
    set_channel(6, 999000, CF_VALID);
    load_mode();
    EXPECT_EQ(entry(5), radio_channels[5]);
    EXPECT_EQ(entry(6), (Channel{0, 0, 0})); // not a copy of channel 5
    EXPECT_EQ(c_flags[6], 0);
}

TEST_F(Transfer, LoadAllCanceledAfterTheChannelInHand)
{
    fill_radio();
    set_channel(3, 888000, CF_VALID);
    // Raises the stop when the table update for channel 2 is posted. Channel 3 is then never read
    // and keeps 888000, and memory_channel stays at 2 instead of being put back.
    rec.on_post = [](int msg) {
        if (msg == UM_SHOW_TABLES && memory_channel == 2) die_flag[MODE_LOAD] = 1;
    };
    load_mode();
    EXPECT_EQ(entry(1), radio_channels[1]);
    EXPECT_EQ(frequency[3], 888000u);
    EXPECT_EQ(memory_channel, 2);
    EXPECT_EQ(messages(), (std::vector<std::string>{"Load all started.", "Load all canceled."}));
    EXPECT_EQ(rec.commands(CMD_LOAD_ALL), 0);
    EXPECT_EQ(spectrum_redraws(), 1);
}

TEST_F(Transfer, SetAllWritesEveryEntryAndRestoresTheVfo)
{
    fill_radio();
    set_channel(1, 5000000, CF_VALID | CF_ANTEN, 4);
    set_channel(2, 0, 0); // empty: clears the radio's channel
    set_channel(3, 6000000, 0, 2);
    set_channel(4, 0, 0);
    set_channel(5, 7000000, CF_VALID | CF_ANTEN, 1);
    // Gives the radio's channel 4 a frequency while its entry is empty, so the comparison at the
    // end shows that an empty entry really overwrites the channel.
    write_radio(4, {123000, 1, 0});
    vfo_freq = 10000;
    vfo_mode = 7;
    set_mode();
    // One past radio_memory_max: unlike a load, a completed set does not put the old channel
    // number back.
    EXPECT_EQ(memory_channel, 6);
    EXPECT_EQ(vfo_freq, 10000u);
    EXPECT_EQ(vfo_mode, 7);
    EXPECT_EQ(vfo_ant, 1); // as the last channel set it
    EXPECT_EQ(messages(), (std::vector<std::string>{"Set all started.", "Set all completed."}));
    EXPECT_EQ(rec.commands(CMD_SET_ALL), 1);
    EXPECT_EQ(rec.all().back().mp2, TRANSFER_DONE);
    for (int ch = 1; ch <= 5; ++ch) EXPECT_EQ(read_radio(ch), entry(ch)) << ch;
    EXPECT_EQ(read_radio(0), radio_channels[0]);
}

TEST_F(Transfer, SetAllCanceledAfterWritingTheChannelInHand)
{
    fill_radio();
    // The entries become 3000001 to 3000005, so each frequency tells which channel it came from.
    for (int ch = 1; ch <= 5; ++ch) set_channel(ch, 3000000u + uint32_t(ch));
    // The stop comes while channel 2 is shown. That channel is still written, channel 3 keeps its
    // old content, and the VFO stays at 3000002 because a canceled set does not restore it.
    rec.on_post = [](int msg) {
        if (msg == UM_SHOW_VFO && memory_channel == 2) die_flag[MODE_SET] = 1;
    };
    set_mode();
    EXPECT_EQ(memory_channel, 2);
    EXPECT_EQ(vfo_freq, 3000002u);
    EXPECT_EQ(messages(), (std::vector<std::string>{"Set all started.", "Set all canceled."}));
    EXPECT_EQ(rec.commands(CMD_SET_ALL), 0);
    EXPECT_EQ(read_radio(2).freq, 3000002u);
    EXPECT_EQ(read_radio(3), radio_channels[3]);
}

// A stop given while a mode thread waits at the pause gate: the thread ends
// without tuning, reading or writing anything more.
TEST_F(Transfer, StopWhilePausedEndsEveryModeWithoutAnotherStep)
{
    manual_pauses kept = manual_timing;
    manual_timing = {1, 1, 1};
    const int modes[] = {MODE_MANUAL, MODE_SCAN, MODE_SEARCH, MODE_LOAD, MODE_SET};
    for (int mode : modes) {
        SCOPED_TRACE(mode);
        SetUp();
        fill_radio();
        make_valid({1, 2, 3, 4, 5});
        scan_speed = 0;
        vfo_freq = 14652000;
        vfo_step = 500;
        min_freq = 14000000;
        max_freq = 15000000;
        // Atomic because the hook counts in the mode thread while the test thread polls.
        std::atomic<int> steps{0};
        // Every tuned channel or frequency shows the memory channel or the
        // VFO; the first pauses the engine.
        rec.on_post = [&steps](int msg) {
            if (msg != UM_SHOW_MEMORY && msg != UM_SHOW_VFO) return;
            // fetch_add returns the old count, so only the first step closes the gate. A later
            // step is just counted.
            if (steps.fetch_add(1) == 0) scan_suspend.reset();
        };
        scan_mode_ndx = int16_t(mode);
        die_flag[mode] = 0;
        ThreadId thread = os_start_thread(mode_routines[mode]);
        // Waits at most 400 times 5 ms, about two seconds, for the first step.
        for (int i = 0; i < 400 && steps == 0; ++i) os_sleep(5);
        os_sleep(300); // the thread finishes its step and waits at the gate
        const int before = steps;
        // The stop must be set before the gate opens, or the thread could run on and take another
        // step.
        die_flag[mode] = 1;
        scan_suspend.post();
        os_wait_thread(thread);
        // Without this a thread that never took a step would pass the next check with 0 equal to
        // 0.
        EXPECT_GT(before, 0);
        EXPECT_EQ(steps, before);
        // The hook refers to the local steps, so it is removed before that goes out of scope, and
        // only once the thread has ended.
        rec.on_post = nullptr;
    }
    manual_timing = kept;
}

// The program starts the radio in a thread of its own and then MANUAL: the
// mode's first step waits until the start has finished.
TEST_F(Transfer, ModeThreadWaitsForTheRadioStart)
{
    // Static, so that the lambda below can use them without a capture. They outlive one run of the
    // test and are therefore reset first.
    static EventSem start_entered, start_release;
    start_entered.reset();
    start_release.reset();
    const start_routine kept_start = radio_drivers[PROT_LOCAL].start;
    radio_drivers[PROT_LOCAL].start = [] {
        start_entered.post();
        // The limit lets the start thread end even if the release never comes.
        start_release.wait(5000);
    };
    manual_pauses kept = manual_timing;
    manual_timing = {1, 1, 1};
    std::atomic<bool> manual_began{false};
    rec.on_post = [&manual_began](int msg) {
        if (msg == UM_PRIORITY_CLEAR) manual_began = true;
    };
    ThreadId start = start_radio_thread();
    ASSERT_TRUE(start_entered.wait(2000));
    scan_mode_ndx = MODE_MANUAL;
    die_flag[MODE_MANUAL] = 0;
    ThreadId manual = os_start_thread(mode_routines[MODE_MANUAL]);
    // Time enough for a mode thread that did not wait to post its first message and fail the next
    // check.
    os_sleep(200);
    EXPECT_FALSE(manual_began);
    start_release.post();
    os_wait_thread(start);
    for (int i = 0; i < 400 && !manual_began; ++i) os_sleep(5);
    EXPECT_TRUE(manual_began);
    die_flag[MODE_MANUAL] = 1;
    os_wait_thread(manual);
    rec.on_post = nullptr;
    radio_drivers[PROT_LOCAL].start = kept_start;
    manual_timing = kept;
}
