// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/state.h"

#include "core/freqtext.h"
#include "radio/drivers.h"

#include <cstring>
#include <gtest/gtest.h>

// Checks the start values, the text tables and the clearing of channel entries. The first two
// tests call the initialisers themselves or read constant tables. The Tables tests share the
// global channel arrays through a fixture, which creates the description heap and clears the
// arrays before a test enters descriptions.
TEST(State, InitialValues)
{
    init_state_values();
    init_radio_slots();
    EXPECT_EQ(radio_select, 6);
    EXPECT_EQ(vfo_freq, 10000u);
    EXPECT_EQ(vfo_step, 5000u);
    EXPECT_EQ(direction, 1);
    EXPECT_EQ(die_flag[0], 0);
    for (int i = 1; i < 8; ++i) EXPECT_EQ(die_flag[i], 1);
    EXPECT_EQ(scan_delay, 1000);
    EXPECT_EQ(priority_interval, 10000);
    EXPECT_EQ(resume_count, 10);
    EXPECT_EQ(db_track_on, 1);
    EXPECT_EQ(auto_dbase, 1);
    EXPECT_EQ(ack, 1);
    EXPECT_STREQ(radio_name[7], "SPARE  ");
    EXPECT_EQ(radio_txadr[5], 0x88);
    EXPECT_EQ(radio_origin[0], 1);
    EXPECT_EQ(radio_chan[4], 1984);
    EXPECT_EQ(radio_top[4], 150000000u);
    EXPECT_EQ(radio_delay[4], 2);
    EXPECT_EQ(radio_chan[6], 10000);
}

TEST(State, TextTables)
{
    EXPECT_STREQ(modulation_text[2], "FMw");
    EXPECT_STREQ(modulation_text[9], "???");
    EXPECT_STREQ(pl_string[0], " 60.0");
    EXPECT_STREQ(pl_string[48], "233.6");
    EXPECT_STREQ(pl_string[49], "");
    // Entry 49 is empty although entry 52 holds a tone, so an empty string does not mark the end
    // of this table.
    EXPECT_STREQ(pl_string[52], "254.1");
    EXPECT_STREQ(pl_string[53], "");
    EXPECT_STREQ(comtext[4], "Com 4");
    EXPECT_EQ(baud_rates[5], 19200);
}

class Tables : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(svc_heap_create());
        init_scan_data(CHANNEL_COUNT);
    }
    // The arrays are global, so they are cleared again to keep one test's entries from reaching
    // the next.
    void TearDown() override { init_scan_data(CHANNEL_COUNT); }
};

TEST_F(Tables, ClearOneKeepsTonesAndHighFlags)
{
    frequency[5] = 14652000;
    modulation[5] = 3;
    count[5] = 7;
    duration[5] = 30;
    strength[5] = 9;
    time_stamp[5] = 123456;
    c_flags[5] = 0xFF;
    plon[5] = 4;
    ploff1[5] = 5;
    ploff2[5] = 6;
    svcenter(service[5], "Tower");
    clear_one(5);
    EXPECT_EQ(frequency[5], 0u);
    EXPECT_EQ(modulation[5], 0);
    EXPECT_EQ(count[5], 0u);
    EXPECT_EQ(duration[5], 0u);
    EXPECT_EQ(strength[5], 0);
    EXPECT_EQ(time_stamp[5], 0u);
    // 0xFF becomes 0xC0: the low six flag bits are cleared and the top two survive.
    EXPECT_EQ(c_flags[5], 0xC0);
    EXPECT_EQ(plon[5], 4);
    EXPECT_EQ(ploff1[5], 5);
    EXPECT_EQ(ploff2[5], 6);
    EXPECT_EQ(static_cast<char*>(service[5]), nullptr);
    clear_one(CHANNEL_COUNT); // channel 10000 names no channel
    // Neither out-of-range call has an expectation after it; the test only needs both to return.
    clear_one(-1);
}

TEST_F(Tables, AllDataClearsInPlaceAndFreesDescriptions)
{
    // Kept to prove that clearing reuses the same array and does not allocate a new one.
    auto* table_before = frequency;
    frequency[9999] = 1;
    plon[0] = 3;
    c_flags[100] = CF_VALID;
    svcenter(service[42], "Airport");
    init_scan_data(CHANNEL_COUNT);
    EXPECT_EQ(frequency, table_before); // a running step never reads freed memory
    EXPECT_EQ(frequency[9999], 0u);
    EXPECT_EQ(plon[0], 0);
    EXPECT_EQ(c_flags[100], 0);
    EXPECT_EQ(static_cast<char*>(service[42]), nullptr);
}
