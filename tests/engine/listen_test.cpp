#include "engine/scan.h"

#include "core/messages.h"
#include "engine_fixture.h"

namespace {

using SearchLog = EngineTest;

} // namespace

TEST_F(SearchLog, KnownValidFrequencyKeepsItsChannel)
{
    set_channel(5, 14652000, CF_VALID | CF_DELAY);
    count[5] = 7;
    EXPECT_EQ(search_log_channel(14652000, 3), 5);
    EXPECT_EQ(count[5], 7u);
    EXPECT_EQ(c_flags[5], CF_VALID | CF_DELAY);
    EXPECT_EQ(data_changed, 0);
}

TEST_F(SearchLog, KnownFrequencyWithoutValidIsLocked)
{
    set_channel(2, 14652000, 0);
    set_channel(3, 14652000, CF_VALID);
    EXPECT_EQ(search_log_channel(14652000, 0), SEARCH_LOCKED);
}

TEST_F(SearchLog, NewFrequencyFillsTheFirstEmptyChannel)
{
    set_channel(0, 10000000);
    set_channel(1, 0, CF_DELAY | CF_ANTEN | CF_RESUME);
    count[1] = 4;
    duration[1] = 9;
    time_stamp[1] = 123;
    plon[1] = 6;
    set_channel(2, 0);
    EXPECT_EQ(search_log_channel(14652000, 3), 1);
    EXPECT_EQ(frequency[1], 14652000u);
    EXPECT_EQ(modulation[1], 3);
    EXPECT_EQ(c_flags[1], CF_VALID | CF_RESUME);
    EXPECT_EQ(count[1], 0u);
    EXPECT_EQ(duration[1], 0u);
    EXPECT_EQ(time_stamp[1], 0u);
    EXPECT_EQ(plon[1], 6); // other fields stay
    EXPECT_NE(data_changed, 0);
}

TEST_F(SearchLog, FullTableOverflows)
{
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) set_channel(ch, 20000000u + uint32_t(ch));
    EXPECT_EQ(search_log_channel(14652000, 0), CHANNEL_COUNT);
    auto beeps = rec.all();
    bool beeped = false;
    for (const Recorded& r : beeps)
        if (r.kind == Recorded::Beep) beeped = r.mp1 == 1380 && r.mp2 == 500;
    EXPECT_TRUE(beeped);
    auto lines = rec.texts(UM_SHOW_MESSAGE);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("LOG OVERFLOW!"), std::string::npos);
    EXPECT_EQ(frequency[0], 20000000u);
}
