// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/scan.h"

#include "core/messages.h"
#include "engine_fixture.h"
#include "files/actlog.h"
#include "os/timer.h"

namespace {

using SearchLog = EngineTest;

} // namespace

// A frequency already in the table returns its own channel number. The entry's count and flags are
// left alone, and data_changed stays 0 because nothing was written.
TEST_F(SearchLog, KnownValidFrequencyKeepsItsChannel)
{
    set_channel(5, 14652000, CF_VALID | CF_DELAY);
    count[5] = 7;
    EXPECT_EQ(search_log_channel(14652000, 3), 5);
    EXPECT_EQ(count[5], 7u);
    EXPECT_EQ(c_flags[5], CF_VALID | CF_DELAY);
    EXPECT_EQ(data_changed, 0);
}

// The first match decides. Channel 2 lacks CF_VALID, so the answer is SEARCH_LOCKED even though
// channel 3 holds the same frequency and is valid.
TEST_F(SearchLog, KnownFrequencyWithoutValidIsLocked)
{
    set_channel(2, 14652000, 0);
    set_channel(3, 14652000, CF_VALID);
    EXPECT_EQ(search_log_channel(14652000, 0), SEARCH_LOCKED);
}

TEST_F(SearchLog, NewFrequencyFillsTheFirstEmptyChannel)
{
    set_channel(0, 10000000);
    // A frequency of 0 is what makes an entry empty. The leftover flags, counters and tone show
    // which fields are reset when the entry is filled.
    set_channel(1, 0, CF_DELAY | CF_ANTEN | CF_RESUME);
    count[1] = 4;
    duration[1] = 9;
    time_stamp[1] = 123;
    plon[1] = 6;
    set_channel(2, 0);
    EXPECT_EQ(search_log_channel(14652000, 3), 1);
    EXPECT_EQ(frequency[1], 14652000u);
    EXPECT_EQ(modulation[1], 3);
    // CF_RESUME survives from the old entry, CF_DELAY and CF_ANTEN are dropped, and CF_VALID is
    // added.
    EXPECT_EQ(c_flags[1], CF_VALID | CF_RESUME);
    EXPECT_EQ(count[1], 0u);
    EXPECT_EQ(duration[1], 0u);
    EXPECT_EQ(time_stamp[1], 0u);
    EXPECT_EQ(plon[1], 6); // other fields stay
    EXPECT_NE(data_changed, 0);
}

TEST_F(SearchLog, FullTableOverflows)
{
    // The entries run from 20000000 to 20009999, so none matches 14652000 and none is empty.
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) set_channel(ch, 20000000u + uint32_t(ch));
    // CHANNEL_COUNT is one past the last index, 9999. A caller has to test for it before using the
    // result as an index.
    EXPECT_EQ(search_log_channel(14652000, 0), CHANNEL_COUNT);
    auto beeps = rec.all();
    bool beeped = false;
    // Later beeps overwrite the result, so the last beep recorded has to be the overflow tone.
    for (const Recorded& r : beeps)
        if (r.kind == Recorded::Beep) beeped = r.mp1 == 1380 && r.mp2 == 500;
    EXPECT_TRUE(beeped);
    auto lines = rec.texts(UM_SHOW_MESSAGE);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("LOG OVERFLOW!"), std::string::npos);
    EXPECT_EQ(frequency[0], 20000000u);
}

namespace {

// The listening step on its own, in the test's thread, with the LOCAL radio:
// signal_sim is the signal, and the hooks end it at chosen points.
class Listening : public EngineTest {
protected:
    static constexpr uint32_t F = 14652000;

    // The base set-up runs first because it resets the whole state, including the stop flags,
    // which start at 1 for indexes 1 to 7. A listening step needs its own mode's flag at 0, or it
    // would be told to stop at once.
    void SetUp() override
    {
        EngineTest::SetUp();
        scan_mode_ndx = MODE_SCAN;
        die_flag[MODE_SCAN] = 0;
        die_flag[MODE_SEARCH] = 0;
    }
    // A fast stand-in for the one-second timer.
    static void fast_seconds() { squelch_handle = os_timer_start(3, squelch_timeout, true); }
    // Loads the channel's entry into the VFO variables and sends them to the radio. The entry must
    // be filled before this is called, because the values are copied here and later edits do not
    // reach the VFO by this route.
    static void tune_channel(int ch)
    {
        memory_channel = ch;
        vfo_freq = frequency[ch];
        vfo_mode = modulation[ch];
        vfo_ant = 0;
        set_vfo_freq();
    }
    // Tunes without touching memory_channel, as a search does. Mode 3 is the value a newly filled
    // channel is expected to take over.
    static void tune_frequency(uint32_t f)
    {
        vfo_freq = f;
        vfo_mode = 3;
        set_vfo_freq();
    }
    // Ends the signal when the n-th `msg` is posted.
    void drop_signal_at(int msg, int n = 1)
    {
        // The counter lives inside the lambda, hence mutable. Comparing for equality makes the
        // hook fire once, on the n-th post, so a signal raised again later would not be dropped.
        rec.on_post = [msg, n, seen = 0](int m) mutable {
            if (m == msg && ++seen == n) signal_sim = 0;
        };
    }
};

} // namespace

TEST_F(Listening, QuietChannelStartsTheResumeTime)
{
    set_channel(4, F);
    tune_channel(4);
    // Preset to 2 so that the return to resume_interval on a quiet channel can be seen.
    resume_count = 2;
    EXPECT_EQ(scan_signal_proc(0), LISTEN_QUIET);
    EXPECT_EQ(resume_count, resume_interval);
    EXPECT_EQ(count[4], 0u);
}

// With resume_interval 3, three timer ticks take the count from 3 to 0 and the break ends although
// the signal is still there. Duration and channel statistics therefore both come to 3, while the
// break is counted once.
TEST_F(Listening, ResumeAfterCountedSeconds)
{
    set_channel(4, F, CF_VALID | CF_RESUME);
    tune_channel(4);
    resume_interval = 3;
    fast_seconds();
    signal_sim = 5;
    EXPECT_EQ(scan_signal_proc(0), LISTEN_RESUME);
    EXPECT_EQ(count[4], 1u);
    EXPECT_EQ(duration[4], 3u);
    EXPECT_EQ(strength[4], 5);
    EXPECT_NE(time_stamp[4], 0u);
    EXPECT_EQ(resume_count, 0);
    EXPECT_EQ(signal_strength, 0);
    // Ending a break by resume resets both signal values, unlike a break that ends because the
    // signal went away.
    EXPECT_EQ(last_logged_signal, 0);
    EXPECT_EQ(rec.count(UM_SHOW_CHANNEL_STATS), 3);
    EXPECT_EQ(rec.count(UM_SHOW_RESUME_COUNT), 4); // each second, and when it ran out
    EXPECT_EQ(rec.count(UM_SHOW_TABLES), 1);
    EXPECT_EQ(first_dply, 4);
}

TEST_F(Listening, WithoutResumeTheBreakLastsUntilTheSignalEnds)
{
    set_channel(4, F);
    tune_channel(4);
    // An interval of 1 would end the break after one second if it were obeyed. Without CF_RESUME
    // the break lasts until the hook drops the signal at the third statistics post, which gives a
    // duration of 3.
    resume_interval = 1;
    fast_seconds();
    signal_sim = 5;
    drop_signal_at(UM_SHOW_CHANNEL_STATS, 3);
    EXPECT_EQ(scan_signal_proc(0), LISTEN_QUIET);
    EXPECT_EQ(count[4], 1u);
    EXPECT_EQ(duration[4], 3u);
    EXPECT_EQ(last_logged_signal, 5); // the caller sees that a break has just ended
    EXPECT_EQ(rec.count(UM_SHOW_RESUME_COUNT), 0);
}

// Taking CF_VALID away during a break ends it as LISTEN_INVALID with the signal still at 5. The
// count already made stays, but the signal values are reset.
TEST_F(Listening, ChannelLosingValidEndsTheBreak)
{
    set_channel(4, F);
    tune_channel(4);
    signal_sim = 5;
    rec.on_post = [](int msg) {
        if (msg == UM_SHOW_TABLES) c_flags[4] = 0;
    };
    EXPECT_EQ(scan_signal_proc(0), LISTEN_INVALID);
    EXPECT_EQ(count[4], 1u);
    EXPECT_EQ(signal_strength, 0);
    EXPECT_EQ(last_logged_signal, 0);
}

// Changing the entry during a break must move the radio to the new frequency and antenna without
// opening a second break, so the count stays at 1.
TEST_F(Listening, EditedChannelIsRetunedDuringTheBreak)
{
    set_channel(4, F);
    tune_channel(4);
    fast_seconds();
    signal_sim = 5;
    rec.on_post = [seconds = 0](int msg) mutable {
        if (msg == UM_SHOW_TABLES) {
            frequency[4] = F + 1000;
            c_flags[4] |= CF_ANTEN;
        }
        // The signal lasts until the second statistics post, which leaves the step time to notice
        // the edit made at UM_SHOW_TABLES.
        if (msg == UM_SHOW_CHANNEL_STATS && ++seconds == 2) signal_sim = 0; // a later pass
    };
    EXPECT_EQ(scan_signal_proc(0), LISTEN_QUIET);
    EXPECT_EQ(count[4], 1u);
    EXPECT_EQ(listen_freq, F + 1000);
    EXPECT_EQ(listen_ant, 1);
    get_vfo_freq(); // the radio itself was retuned
    EXPECT_EQ(vfo_freq, F + 1000);
    EXPECT_EQ(vfo_ant, 1);
}

// A stop request differs from the other forced endings: the signal strength keeps its 5 and the
// log record is not closed, so whoever stopped the step still finds the state of the break.
TEST_F(Listening, StopEndsTheBreakWithoutReset)
{
    set_channel(4, F);
    tune_channel(4);
    signal_sim = 5;
    rec.on_post = [](int msg) {
        if (msg == UM_SHOW_TABLES) die_flag[MODE_SCAN] = 1;
    };
    EXPECT_EQ(scan_signal_proc(0), LISTEN_STOP);
    EXPECT_EQ(signal_strength, 5);
    EXPECT_EQ(log_data.frequency, F); // the log record is still open
}

TEST_F(Listening, SearchHitOnAKnownFrequencyCountsItsChannel)
{
    scan_mode_ndx = MODE_SEARCH;
    // A frequency 1000 away from the hit must not be taken as a match.
    set_channel(0, F + 1000);
    set_channel(6, F);
    count[6] = 2;
    tune_frequency(F);
    signal_sim = 5;
    drop_signal_at(UM_SHOW_TABLES);
    EXPECT_EQ(scan_signal_proc(1), LISTEN_QUIET);
    // The step moves memory_channel to the matching entry, so the hit raises that entry's count
    // from 2 to 3. Channel 1 stays empty because no new entry is needed.
    EXPECT_EQ(memory_channel, 6);
    EXPECT_EQ(count[6], 3u);
    EXPECT_EQ(listen_freq, F);
    EXPECT_EQ(frequency[1], 0u);
}

// Channels 0 and 1 are taken, so the hit lands in channel 2. The entry gets the tuned frequency
// and mode, CF_VALID, and its first count.
TEST_F(Listening, SearchHitOnANewFrequencyFillsTheFirstEmptyChannel)
{
    scan_mode_ndx = MODE_SEARCH;
    set_channel(0, F + 1000);
    set_channel(1, F + 2000);
    tune_frequency(F);
    signal_sim = 5;
    drop_signal_at(UM_SHOW_TABLES);
    EXPECT_EQ(scan_signal_proc(1), LISTEN_QUIET);
    EXPECT_EQ(memory_channel, 2);
    EXPECT_EQ(frequency[2], F);
    EXPECT_EQ(modulation[2], 3);
    EXPECT_EQ(c_flags[2], CF_VALID);
    EXPECT_EQ(count[2], 1u);
    EXPECT_EQ(strength[2], 5);
}

TEST_F(Listening, SearchHitIsLoggedUnderTheChannelItFills)
{
    scan_mode_ndx = MODE_SEARCH;
    set_channel(0, F + 1000);
    memory_channel = 40; // where SCAN left it
    tune_frequency(F);
    signal_sim = 5;
    rec.on_post = [](int msg) {
        if (msg == UM_SHOW_TABLES) die_flag[MODE_SEARCH] = 1; // the record stays open
    };
    EXPECT_EQ(scan_signal_proc(1), LISTEN_STOP);
    EXPECT_EQ(log_data.frequency, F);
    // Channel 0 is taken, so the hit fills channel 1. The record must carry that number and not
    // the stale 40, which means the channel is settled before the record gets its number.
    EXPECT_EQ(log_data.channel, 1);
}

// An entry without CF_VALID locks its frequency out of the search: the step gives up the hit as
// invalid, counts nothing and posts no table update.
TEST_F(Listening, SearchHitOnALockedFrequencyIsNotCounted)
{
    scan_mode_ndx = MODE_SEARCH;
    set_channel(3, F, 0);
    tune_frequency(F);
    signal_sim = 5;
    EXPECT_EQ(scan_signal_proc(1), LISTEN_INVALID);
    EXPECT_EQ(count[3], 0u);
    EXPECT_EQ(signal_strength, 0);
    EXPECT_EQ(rec.count(UM_SHOW_TABLES), 0);
}

TEST_F(Listening, SearchHitWithAFullTableIsNotRecorded)
{
    scan_mode_ndx = MODE_SEARCH;
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) set_channel(ch, 20000000u + uint32_t(ch));
    tune_frequency(F);
    signal_sim = 5;
    EXPECT_EQ(scan_signal_proc(1), LISTEN_INVALID);
    // The overflow result is left in memory_channel, one past the arrays, so nothing may be
    // indexed with it. The checks below sample both ends of the table for stray counts.
    EXPECT_EQ(memory_channel, CHANNEL_COUNT);
    EXPECT_EQ(signal_strength, 0);
    EXPECT_EQ(last_logged_signal, 0);
    EXPECT_EQ(rec.count(UM_SHOW_TABLES), 0);
    for (int ch : {0, 1, CHANNEL_COUNT - 1}) {
        EXPECT_EQ(count[ch], 0u);
        EXPECT_EQ(strength[ch], 0);
    }
    auto lines = rec.texts(UM_SHOW_MESSAGE);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("LOG OVERFLOW!"), std::string::npos);
}
