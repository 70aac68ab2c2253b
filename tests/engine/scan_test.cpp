#include "engine/scan.h"

#include "core/messages.h"
#include "engine_fixture.h"
#include "os/timer.h"

#include <vector>

namespace {

using ScanChannelValid = EngineTest;
using EngineTimers = EngineTest;

struct RangeCase {
    const char* name;
    int min, max, dir, start;
    std::vector<int> valid;
    int result, channel;
};

} // namespace

TEST_F(ScanChannelValid, WithoutBanks)
{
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
        EXPECT_GE(memory_channel, c.min);
        EXPECT_LE(memory_channel, scan_top());
    }
}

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
    EXPECT_EQ(rec.count(UM_SHOW_BANK), 2);
}

TEST_F(ScanChannelValid, DownwardBankAndOneChannelBank)
{
    bankmode = 1;
    scan_bank_range(0, 20, 10);
    make_valid({12, 18, 30});
    memory_channel = 20;
    EXPECT_NE(scan_channel_valid(), -1);
    EXPECT_EQ(memory_channel, 18);
    EXPECT_EQ(direction, 0);

    SetUp();
    bankmode = 1;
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
    scan_bank_range(0, 200, 300); // beyond the radio's channels
    scan_bank_range(1, 20000, 20010); // beyond the tables
    scan_bank_range(2, -10, -1);
    scan_bank_range(3, 5, 10);
    make_valid({250, 7});
    memory_channel = 200;
    EXPECT_EQ(scan_channel_valid(), 1);
    EXPECT_EQ(bankndx, 3);
    EXPECT_EQ(memory_channel, 7);
}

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
    EXPECT_EQ(rec.count(UM_SHOW_BANK), 3);
}

TEST_F(EngineTimers, DelayTimerPostsOnceAndRestarts)
{
    init_delay_timer(10);
    EXPECT_NE(delay_handle, 0u);
    EXPECT_TRUE(delay_timeout.wait(2000));

    init_delay_timer(10);
    init_delay_timer(60000); // the first timer is stopped, so nothing posts
    EXPECT_FALSE(delay_timeout.wait(40));
    os_timer_stop(delay_handle);
}

TEST_F(EngineTimers, DwellOfZeroOrLessHasRunOutAtOnce)
{
    for (int ms : {0, -20}) {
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

    priority_handle = 0;
    priority_interval = -1; // a negative interval is due at once
    init_prior_timer();
    EXPECT_TRUE(priority_timeout.wait(2000));
    priority_handle = 0;
}
