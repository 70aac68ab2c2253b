// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/chansort.h"

#include "core/freqtext.h"
#include "core/state.h"

#include <gtest/gtest.h>

namespace {

// The channel tables are global, so each test starts by emptying them. The helpers derive every
// field from one number, which shows whether a move left a field behind.
class ChannelSort : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store for service texts has to exist before fill() puts a text into it; the
        // assertion ends the test at once if it does not.
        ASSERT_TRUE(svc_heap_create());
        init_scan_data(CHANNEL_COUNT);
    }
    // A channel whose every field carries `tag`, so it can be followed.
    void fill(int c, uint32_t freq, uint32_t tag)
    {
        frequency[c] = freq;
        count[c] = tag;
        duration[c] = tag + 1;
        time_stamp[c] = tag + 2;
        strength[c] = uint8_t(tag % 13);
        modulation[c] = uint8_t(tag % 10);
        c_flags[c] = uint8_t(tag & 0xFF);
        plon[c] = uint8_t(tag + 3);
        ploff1[c] = uint8_t(tag + 4);
        ploff2[c] = uint8_t(tag + 5);
        svcenter(service[c], ("tag " + std::to_string(tag)).c_str());
    }
    // Recomputes the values that fill() stored, with the same remainders and the same cut to a
    // byte, so the two must be changed together.
    void expect_channel(int c, uint32_t freq, uint32_t tag)
    {
        SCOPED_TRACE(c);
        EXPECT_EQ(frequency[c], freq);
        EXPECT_EQ(count[c], tag);
        EXPECT_EQ(duration[c], tag + 1);
        EXPECT_EQ(time_stamp[c], tag + 2);
        EXPECT_EQ(strength[c], tag % 13);
        EXPECT_EQ(modulation[c], tag % 10);
        EXPECT_EQ(c_flags[c], tag & 0xFF);
        EXPECT_EQ(plon[c], uint8_t(tag + 3)); // tones stay with their channel
        EXPECT_EQ(ploff1[c], uint8_t(tag + 4));
        EXPECT_EQ(ploff2[c], uint8_t(tag + 5));
        EXPECT_EQ(svc_text(service[c]), "tag " + std::to_string(tag));
    }
    // Asserts rather than expects, so a failure stops at the first channel instead of repeating
    // for thousands. The null text pointer shows that a moved channel left none behind.
    void expect_empty_from(int first)
    {
        for (int c = first; c < CHANNEL_COUNT; ++c) {
            ASSERT_EQ(frequency[c], 0u) << c;
            ASSERT_EQ(service[c].load(), nullptr) << c;
        }
    }
};

} // namespace

TEST_F(ChannelSort, UsedChannelsComeFirstInOrderWithEverythingTheyHold)
{
    fill(5, 14600000, 50);
    fill(9, 14500000, 90);
    frequency[20] = 0;
    dbsort();
    expect_channel(0, 14500000, 90);
    expect_channel(1, 14600000, 50);
    expect_empty_from(2);
}

// Where equal frequencies land: gaps are filled from the top channel down,
// and the ordering exchanges at once, which can reverse equal neighbours.
TEST_F(ChannelSort, EqualFrequenciesLandWhereTheTwoPhasesPutThem)
{
    fill(0, 10000000, 1); // A
    fill(1, 5000000, 2);  // X
    fill(2, 10000000, 3); // B
    fill(3, 5000000, 4);  // Y
    fill(9998, 20000000, 5);
    fill(9999, 20000000, 6);
    // First 9999 goes to gap 4 and 9998 to gap 5. Then A X B Y is ordered: X changes places with
    // A, giving X A B Y, and Y with A, giving X Y B A, so B ends up before A.
    dbsort();
    expect_channel(0, 5000000, 2);
    expect_channel(1, 5000000, 4);
    expect_channel(2, 10000000, 3); // B before A
    expect_channel(3, 10000000, 1);
    expect_channel(4, 20000000, 6); // the top channel fills the first gap
    expect_channel(5, 20000000, 5);
    expect_empty_from(6);
}

TEST_F(ChannelSort, FullTableIsOnlyOrderedAndEmptyTableStaysAsItIs)
{
    // The frequencies run from high to low with no gap, so only the ordering phase has work, and
    // the count of 77 has to travel from the first channel to the last.
    for (int c = 0; c < CHANNEL_COUNT; ++c) frequency[c] = uint32_t(CHANNEL_COUNT - c);
    count[0] = 77;
    dbsort();
    for (int c = 0; c < CHANNEL_COUNT; ++c) ASSERT_EQ(frequency[c], uint32_t(c + 1)) << c;
    EXPECT_EQ(count[CHANNEL_COUNT - 1], 77u);

    // With no frequency set nothing may move, and values left in unused channels are not cleared
    // either.
    init_scan_data(CHANNEL_COUNT);
    count[3] = 5;
    plon[4] = 9;
    dbsort();
    EXPECT_EQ(count[3], 5u);
    EXPECT_EQ(plon[4], 9u);
}

TEST_F(ChannelSort, SwapchExchangesTwoWholeChannels)
{
    fill(10, 14652000, 10);
    fill(20, 15534000, 20);
    swapch(10, 20);
    expect_channel(10, 15534000, 20);
    expect_channel(20, 14652000, 10);
}
