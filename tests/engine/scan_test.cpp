// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/scan.h"

#include "core/messages.h"
#include "engine/modes.h"
#include "engine_fixture.h"
#include "os/thread.h"
#include "os/timer.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using ScanChannelValid = EngineTest;
using EngineTimers = EngineTest;

// One case: the channel range, the direction (1 up, 0 down), the starting channel and the valid
// channels, then the expected outcome. A result of 0 means the current channel is kept, 1 that the
// scan moved, and -1 that nothing is valid; with -1 the expected channel is not compared.
struct RangeCase {
    const char* name;
    int min, max, dir, start;
    std::vector<int> valid;
    int result, channel;
};

} // namespace

TEST_F(ScanChannelValid, WithoutBanks)
{
    // Two cases worth tracing: from 150 in the range 1 to 99 the scan restarts at 1 and climbs to
    // 50. From -3 downward in the range -5 to 20 it passes -5, wraps to 20 and comes down to 10.
    const RangeCase cases[] = {
        {"current channel valid", 0, 10000, 1, 7, {7}, 0, 7},
        {"steps up to the next valid", 0, 10000, 1, 7, {3, 9}, 1, 9},
        {"downward from 0 wraps to scan_top 9999", 0, 10000, 0, 0, {5, 9999}, 1, 9999},
        {"upward from 9999 wraps to 0", 0, 10000, 1, 9999, {3}, 1, 3},
        {"radio memory from 1: channel 0 moves to 1", 1, 99, 1, 0, {0, 1}, 1, 1},
        {"above the radio's last channel restarts at its first", 1, 99, 1, 150, {0, 50, 150}, 1, 50},
        {"valid channels beyond the radio's range are not scanned", 1, 99, 1, 1, {0, 100}, -1, -1},
        {"no valid channel", 0, 10000, 1, 0, {}, -1, -1},
        {"a negative first channel reads as empty", -5, 20, 0, -3, {10}, 1, 10},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts over with empty tables, or valid channels from the case before would be
        // found.
        SetUp();
        minmemory = c.min;
        maxmemory = c.max;
        direction = c.dir;
        memory_channel = c.start;
        for (int ch : c.valid) make_valid({ch});
        EXPECT_EQ(scan_channel_valid(), c.result);
        if (c.result != -1) {
            EXPECT_EQ(memory_channel, c.channel);
        }
        // Even when nothing is valid, memory_channel must be left inside the scanned range.
        EXPECT_GE(memory_channel, c.min);
        EXPECT_LE(memory_channel, scan_top());
    }
}

// maxmemory may be the table size, 10000, which is no index, so it is capped at 9999. A smaller
// value such as 399 is itself the last channel scanned.
TEST_F(ScanChannelValid, ScanTopIsTheLastTableEntryAtMost)
{
    maxmemory = CHANNEL_COUNT;
    EXPECT_EQ(scan_top(), 9999);
    maxmemory = 399;
    EXPECT_EQ(scan_top(), 399);
}

TEST_F(ScanChannelValid, BanksAreTakenInOrderFromTheirFirstChannel)
{
    bankmode = 1;
    scan_bank_range(0, 0, 5, false);
    scan_bank_range(3, 10, 20);
    // Channel 4 is valid but lies in disabled bank 0. Bank 3 is entered at 10 and its first valid
    // channel is 15; channel 25 lies beyond its end.
    make_valid({4, 15, 25});
    memory_channel = 0;
    EXPECT_EQ(scan_channel_valid(), 1);
    EXPECT_EQ(bankndx, 3);
    EXPECT_EQ(memory_channel, 15);
    EXPECT_EQ(direction, 1);
    EXPECT_EQ(rec.count(UM_SHOW_BANK), 1); // only enabled banks are shown

    // Past the bank's last channel the next enabled bank (wrapping) follows.
    memory_channel = 16;
    EXPECT_EQ(scan_channel_valid(), 1);
    EXPECT_EQ(bankndx, 3);
    EXPECT_EQ(memory_channel, 15);
    // The second post shows that bank 3 was entered anew: from 16 up to its end at 20 it has no
    // valid channel.
    EXPECT_EQ(rec.count(UM_SHOW_BANK), 2);
}

TEST_F(ScanChannelValid, DownwardBankAndOneChannelBank)
{
    bankmode = 1;
    // A first channel above the last makes the bank run downward, so from 20 the scan meets 18
    // before 12, and direction is set to 0.
    scan_bank_range(0, 20, 10);
    make_valid({12, 18, 30});
    memory_channel = 20;
    EXPECT_NE(scan_channel_valid(), -1);
    EXPECT_EQ(memory_channel, 18);
    EXPECT_EQ(direction, 0);

    SetUp();
    bankmode = 1;
    // With equal ends the bank holds one channel. The scan keeps it with result 0, and direction
    // comes out as 0, as for a downward bank.
    scan_bank_range(0, 40, 40);
    make_valid({40});
    memory_channel = 40;
    EXPECT_EQ(scan_channel_valid(), 0);
    EXPECT_EQ(memory_channel, 40);
    EXPECT_EQ(direction, 0);
}

TEST_F(ScanChannelValid, BanksOutsideTheMemoryRangeArePassedOver)
{
    bankmode = 1;
    minmemory = 1;
    maxmemory = 99;
    scan_bank_range(0, 200, 300);     // beyond the radio's channels
    scan_bank_range(1, 20000, 20010); // beyond the tables
    scan_bank_range(2, -10, -1);
    scan_bank_range(3, 5, 10);
    // Channel 250 is valid and lies in bank 0, but the radio ends at 99, so the whole bank is
    // skipped. Bank 3 is the only one inside the range, and it yields channel 7.
    make_valid({250, 7});
    memory_channel = 200;
    EXPECT_EQ(scan_channel_valid(), 1);
    EXPECT_EQ(bankndx, 3);
    EXPECT_EQ(memory_channel, 7);
}

// Channel 21 is valid and current, yet it lies past bank 0, which ends at 20. It must not be
// accepted as the current channel; the scan goes on to bank 1 and finds 35.
TEST_F(ScanChannelValid, AValidChannelOutsideItsBankEndsTheBank)
{
    bankmode = 1;
    scan_bank_range(0, 10, 20);
    scan_bank_range(1, 30, 40);
    make_valid({21, 35});
    memory_channel = 21;
    EXPECT_EQ(scan_channel_valid(), 1);
    EXPECT_EQ(bankndx, 1);
    EXPECT_EQ(memory_channel, 35);
}

TEST_F(ScanChannelValid, NoValidBankAfterThreePasses)
{
    bankmode = 1;
    make_valid({1, 2, 3});
    EXPECT_EQ(scan_channel_valid(), -1); // all banks disabled
    EXPECT_EQ(rec.count(UM_SHOW_BANK), 0);

    scan_bank_range(50, 100, 110); // enabled, but without a valid channel
    EXPECT_EQ(scan_channel_valid(), -1);
    // The bank is shown once in each of the three passes before the search gives up. Disabled
    // banks are not shown, hence the 0 above.
    EXPECT_EQ(rec.count(UM_SHOW_BANK), 3);
}

TEST_F(EngineTimers, DelayTimerPostsOnceAndRestarts)
{
    init_delay_timer(10);
    EXPECT_NE(delay_handle, 0u);
    EXPECT_TRUE(delay_timeout.wait(2000));

    init_delay_timer(10);
    init_delay_timer(60000); // the first timer is stopped, so nothing posts
    // Waiting 40 ms outlasts the first timer's 10 ms, so a timer left running would show up here.
    EXPECT_FALSE(delay_timeout.wait(40));
    os_timer_stop(delay_handle);
}

TEST_F(EngineTimers, DwellOfZeroOrLessHasRunOutAtOnce)
{
    for (int ms : {0, -20}) {
        // A long timer is started first so that the handle is set. The zero handle afterwards
        // shows that the old timer is no longer held, and the event is posted without any timer.
        init_delay_timer(60000);
        init_delay_timer(ms);
        EXPECT_EQ(delay_handle, 0u);
        EXPECT_TRUE(delay_timeout.wait(0));
    }
}

TEST_F(EngineTimers, PriorityTimerStartsOnlyWhenNoneIsKnown)
{
    priority_interval = 10;
    priority_handle = 0;
    init_prior_timer();
    TimerHandle first = priority_handle;
    EXPECT_NE(first, 0u);
    EXPECT_TRUE(priority_timeout.wait(2000));
    init_prior_timer(); // the handle is still set: stays posted
    EXPECT_EQ(priority_handle, first);
    EXPECT_TRUE(priority_timeout.wait(0));

    // A set handle keeps the function from starting a timer, so it is zeroed by hand to allow
    // another start.
    priority_handle = 0;
    priority_interval = -1; // a negative interval is due at once
    init_prior_timer();
    EXPECT_TRUE(priority_timeout.wait(2000));
    priority_handle = 0;
}

namespace {

// SCAN run in the test's own thread: the hook notes every tuned channel and
// asks the scan to stop after `tunings` of them.
class ScanMode : public EngineTest {
protected:
    // Adds to the base state what a scan needs: its stop flag cleared and no dwell on quiet
    // channels. The long priority interval keeps a priority visit from coming due unless a test
    // shortens it.
    void SetUp() override
    {
        EngineTest::SetUp();
        scan_mode_ndx = MODE_SCAN;
        die_flag[MODE_SCAN] = 0;
        scan_speed = 0;
        priority_interval = 60000;
    }
    // Runs scan_mode() until the given number of channels has been tuned and returns them in
    // order. The stop flag stays set afterwards, so another run in the same test needs SetUp()
    // first.
    std::vector<int> run_scan(size_t tunings)
    {
        std::vector<int> tuned;
        auto outer = rec.on_post;
        // The test's own hook is called first, so it can act even on the post that ends the run.
        // This lambda holds references to locals, so the outer hook is put back before returning.
        rec.on_post = [&](int msg) {
            if (outer) outer(msg);
            if (msg != UM_SHOW_MEMORY) return;
            tuned.push_back(memory_channel);
            if (tuned.size() >= tunings) die_flag[MODE_SCAN] = 1;
        };
        scan_mode();
        rec.on_post = outer;
        return tuned;
    }
};

} // namespace

TEST_F(ScanMode, EndsWhenNoChannelIsValid)
{
    set_channel(4, 14652000, CF_DELAY | CF_RESUME); // a frequency without CF_VALID
    // The hook cannot set the stop flag here, because nothing is tuned. The scan has to end by
    // itself.
    EXPECT_TRUE(run_scan(1).empty());
    EXPECT_EQ(rec.count(UM_NO_VALID_CHANNELS), 1);
    EXPECT_EQ(rec.count(UM_PRIORITY_CLEAR), 1);
    EXPECT_EQ(rec.count(UM_SHOW_RESUME_COUNT), 1);
}

TEST_F(ScanMode, VisitsValidChannelsInOrderAndSkipsEmptyOnes)
{
    make_valid({2, 5, 9});
    set_channel(7, 0, CF_VALID); // valid without a frequency: never tuned
    EXPECT_EQ(run_scan(7), (std::vector<int>{2, 5, 9, 2, 5, 9, 2}));
    EXPECT_EQ(vfo_freq, frequency[2]);
    EXPECT_EQ(rec.count(UM_SHOW_VFO), 7);

    // The first run left its stop flag set, so the downward run needs a new set-up. Starting at 0,
    // which is not valid, it wraps to the top and reaches 9 first.
    SetUp();
    make_valid({2, 5, 9});
    direction = 0;
    memory_channel = 0;
    EXPECT_EQ(run_scan(4), (std::vector<int>{9, 5, 2, 9}));
}

TEST_F(ScanMode, DownwardScanWrapsFromTheLowestValidChannelToTheTop)
{
    struct Case {
        const char* name;
        int memory, min, max, bankmode;
        std::vector<int> valid, tuned;
    };
    // In the first case 0 is followed by 9999, the top of the table. With the bank, 9999 lies
    // outside it, so 0 is followed by 5 again. In the last case the bank ends at 0, below the
    // radio's first channel, and the scan turns back after channel 1.
    const Case cases[] = {
        {"computer memory", 1, 0, CHANNEL_COUNT, 0, {0, 5, 9999}, {0, 9999, 5, 0, 9999}},
        {"radio memory from 1", 0, 1, 99, 0, {1, 50}, {1, 50, 1, 50}},
        {"computer memory, a downward bank down to 0", 1, 0, CHANNEL_COUNT, 1, {0, 5, 9999}, {5, 0, 5, 0}},
        {"radio memory, a downward bank below the first channel", 0, 1, 99, 1, {1, 50}, {50, 1, 50, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        memory_select = c.memory;
        minmemory = c.min;
        maxmemory = c.max;
        direction = 0;
        bankmode = c.bankmode;
        if (c.bankmode) scan_bank_range(0, 60, 0);
        // make_valid() takes an initializer list, which a vector cannot become, so the channels
        // are passed one by one.
        for (int ch : c.valid) make_valid({ch});
        EXPECT_EQ(run_scan(c.tuned.size()), c.tuned);
    }
}

// Bank 0 runs downward and gives 28 then 22, bank 1 gives 45, and bank 0 follows again. Channel 10
// is valid but in neither bank, so it is left out.
TEST_F(ScanMode, BanksStartAtTheFirstChannelOfBankZero)
{
    bankmode = 1;
    scan_bank_range(0, 30, 20);
    scan_bank_range(1, 40, 50);
    make_valid({10, 22, 28, 45});
    EXPECT_EQ(run_scan(5), (std::vector<int>{28, 22, 45, 28, 22}));
}

TEST_F(ScanMode, PriorityOnLaterVisitsAtTheEndOfTheNextChannel)
{
    make_valid({1, 2, 3, 8});
    priority = 8;
    // An interval of 1 ms makes the visit due almost at once. The hook still waits for the post
    // before switching priority on, so the order does not depend on timing.
    priority_interval = 1;
    priority_on = 0;
    // The timer posts once and stays posted; switching priority on while
    // channel 2 is tuned sends the scan to channel 8 before it moves on.
    rec.on_post = [](int msg) {
        if (msg == UM_SHOW_MEMORY && memory_channel == 2 && !priority_on) {
            priority_timeout.wait(2000);
            priority_on = 1;
        }
        // The longer interval is set as the visit begins, so that no second visit falls within the
        // five tunings.
        if (msg == UM_PRIORITY_MARK) priority_interval = 60000;
    };
    std::vector<int> tuned = run_scan(5);
    ASSERT_EQ(tuned.size(), 5u);
    EXPECT_EQ(tuned[0], 1);
    EXPECT_EQ(tuned[1], 2);
    EXPECT_EQ(tuned[2], 8); // the visit
    EXPECT_EQ(tuned[3], 2); // back to the interrupted channel, not advanced
    EXPECT_EQ(tuned[4], 3);
    EXPECT_EQ(rec.count(UM_PRIORITY_MARK), 1);
    // A scan without a visit already posts this once, so the second post belongs to the end of the
    // visit.
    EXPECT_EQ(rec.count(UM_PRIORITY_CLEAR), 2);
    EXPECT_EQ(rec.count(UM_SIGNAL_RESET), 1);
    EXPECT_EQ(prior_flag, 0);
}

TEST_F(ScanMode, PriorityChannelOutsideTheTableIsNotListenedTo)
{
    make_valid({1, 2});
    priority = CHANNEL_COUNT;
    priority_interval = 1;
    priority_on = 1;
    rec.on_post = [](int msg) {
        // The wait applies only while the interval is still 1; once the visit is marked it is
        // 60000.
        if (msg == UM_SHOW_MEMORY && memory_channel == 1 && priority_interval == 1)
            priority_timeout.wait(2000); // the interval runs out
        if (msg == UM_PRIORITY_MARK) priority_interval = 60000;
    };
    std::vector<int> tuned = run_scan(3);
    // The visit is still marked when the priority number is one past the table, but that number
    // must not appear among the tuned channels.
    EXPECT_EQ(rec.count(UM_PRIORITY_MARK), 1);
    for (int ch : tuned) EXPECT_NE(ch, CHANNEL_COUNT);
}

TEST_F(ScanMode, SignalReturningWithinTheDelayIsASecondBreak)
{
    for (bool delay : {true, false}) {
        SCOPED_TRACE(delay ? "CF_DELAY" : "no CF_DELAY");
        // Clears the counts and drops the previous hook, which refers to the counter of the round
        // before.
        SetUp();
        make_valid({3, 4});
        if (delay) c_flags[3] |= CF_DELAY;
        // With CF_DELAY the scan stays on channel 3 for 30 ms after the signal drops, so the
        // returning signal is a second break there. Without the flag the scan has already moved,
        // and the same signal is counted on channel 4.
        scan_delay = 30;
        int breaks = 0;
        // The signal starts on channel 3, drops after each counted break
        // and returns at once after the first.
        rec.on_post = [&breaks](int msg) {
            if (msg == UM_SHOW_MEMORY && memory_channel == 3 && breaks == 0) signal_sim = 5;
            if (msg == UM_SHOW_TABLES && ++breaks <= 2) signal_sim = 0;
            // A strength of 0 after the first break means its end has been noticed. Raising the
            // signal sooner would only prolong that break.
            if (msg == UM_SHOW_SIGNAL && signal_strength == 0 && breaks == 1) signal_sim = 5;
        };
        EXPECT_EQ(run_scan(2), (std::vector<int>{3, 4}));
        if (delay) {
            EXPECT_EQ(count[3], 2u);
            EXPECT_EQ(count[4], 0u);
        } else { // scan_speed 0: the scan had moved on when it came back
            EXPECT_EQ(count[3], 1u);
            EXPECT_EQ(count[4], 1u);
        }
    }
}

TEST_F(ScanMode, PriorityVisitDuringABreakReturnsWithoutASecondCount)
{
    TempDir dir;
    std::snprintf(logfiledlg.name, FILE_NAME_LEN, "%s", dir.path("kestravo.log").c_str());
    logging = 1;
    make_valid({2, 8});
    priority = 8;
    priority_on = 1;
    // At 20 ms the visit falls due while the break on channel 2 is running. The hook then sets
    // 60000 so that the scan can come back and stay.
    priority_interval = 20;
    // A signal on channel 2 that the priority visit interrupts; channel 8 is
    // quiet; the signal is still there when the scan comes back.
    rec.on_post = [](int msg) {
        if (msg == UM_SHOW_MEMORY && memory_channel == 2 && count[2] == 0) signal_sim = 5;
        if (msg == UM_PRIORITY_MARK) {
            signal_sim = 0;
            priority_interval = 60000;
        }
        // The scan also posts this message at its start, when count[2] is still 0. Requiring a
        // count of 1 picks the post that ends the visit, so the signal is back when channel 2 is
        // tuned again.
        if (msg == UM_PRIORITY_CLEAR && prior_flag == 0 && count[2] == 1) signal_sim = 5;
    };
    // The stop comes while the break on channel 2 goes on.
    EXPECT_EQ(run_scan(3), (std::vector<int>{2, 8, 2}));
    // Channel 2 is tuned twice but counted once: the return continues the interrupted break.
    EXPECT_EQ(count[2], 1u);
    EXPECT_EQ(count[8], 0u);
    EXPECT_EQ(rec.count(UM_SHOW_TABLES), 1);
    EXPECT_EQ(rec.count(UM_PRIORITY_MARK), 1);
    EXPECT_EQ(signal_strength, 5); // stopped without a reset
    std::string log = read_whole_file(logfiledlg.name);
    EXPECT_NE(log.find("ch=0002"), std::string::npos); // written when the visit began
    EXPECT_EQ(log.find("ch=0008"), std::string::npos);
    // The single line is channel 2's record; the quiet visit to channel 8 adds none.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

TEST_F(ScanMode, BreakOnARadioChannelMirrorsItIntoItsEntry)
{
    memory_select = 0;
    minmemory = 1;
    maxmemory = 5;
    memory_channel = 3;
    vfo_freq = 14652000;
    vfo_mode = 3;
    // Puts the VFO values into the radio's own channel 3. The table entry below is given a
    // different frequency, mode and flags, so that the copy from the radio can be seen.
    store_memory(); // radio channel 3
    set_channel(3, 15000000, CF_VALID | CF_DELAY, 1);
    count[3] = 7;
    rec.on_post = [](int msg) {
        if (msg == UM_SHOW_MEMORY && memory_channel == 3) signal_sim = 5;
    };
    EXPECT_EQ(run_scan(1), (std::vector<int>{3}));
    EXPECT_EQ(frequency[3], 14652000u);
    EXPECT_EQ(modulation[3], 3);
    EXPECT_EQ(c_flags[3], CF_VALID);
    // The entry now describes another frequency, so the 7 old breaks do not carry over: the count
    // is 1, not 8. CF_DELAY is gone for the same reason.
    EXPECT_EQ(count[3], 1u);
    EXPECT_EQ(listen_freq, 14652000u);
}

// A break on a channel the radio does not report (here beyond the simulated
// radio's memory) leaves its entry as it was: nothing of the VFO is mirrored.
TEST_F(ScanMode, BreakOnARadioChannelNotReadLeavesItsEntry)
{
    memory_select = 0;
    minmemory = 1;
    maxmemory = 150; // the radio has channels 0 to 99
    set_channel(120, 15000000, CF_VALID | CF_DELAY, 1);
    // The VFO differs from the entry in both frequency and mode, so copying either one would show.
    vfo_freq = 14652000;
    vfo_mode = 3;
    rec.on_post = [](int msg) {
        if (msg == UM_SHOW_MEMORY && memory_channel == 120) signal_sim = 5;
    };
    EXPECT_EQ(run_scan(1), (std::vector<int>{120}));
    EXPECT_EQ(frequency[120], 15000000u);
    EXPECT_EQ(modulation[120], 1);
    EXPECT_EQ(c_flags[120], CF_VALID | CF_DELAY);
    // The break itself is still counted, although the radio gave no data for the channel.
    EXPECT_EQ(count[120], 1u);
}
