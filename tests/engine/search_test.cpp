// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/search.h"

#include "core/messages.h"
#include "engine/modes.h"
#include "engine_fixture.h"

#include <cstdint>
#include <vector>

namespace {

using Search = EngineTest;

// SEARCH run in the test's own thread: the hook notes every tuned frequency
// and asks the search to stop after `tunings` of them.
class SearchMode : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        scan_mode_ndx = MODE_SEARCH;
        die_flag[MODE_SEARCH] = 0;
        scan_speed = 0;
        min_freq = 1000;
        max_freq = 1100;
    }
    std::vector<uint32_t> run_search(size_t tunings)
    {
        std::vector<uint32_t> tuned;
        rec.on_post = [&](int msg) {
            if (msg != UM_SHOW_VFO) return;
            tuned.push_back(vfo_freq);
            if (tuned.size() >= tunings) die_flag[MODE_SEARCH] = 1;
        };
        search_mode();
        rec.on_post = nullptr;
        return tuned;
    }
};

} // namespace

TEST(SearchStep, WrapsAtBothEnds)
{
    struct Case {
        const char* name;
        uint32_t freq, step;
        int up;
        uint32_t bottom, top, next;
    } const cases[] = {
        {"up inside", 1000, 50, 1, 100, 2000, 1050},
        {"up onto the top", 1950, 50, 1, 100, 2000, 2000},
        {"up past the top", 1990, 50, 1, 100, 2000, 100},
        {"up past 32 bits", 4294967290u, 50, 1, 100, 4294967295u, 100},
        {"down onto the bottom", 150, 50, 0, 100, 2000, 100},
        {"down less than a step above the bottom", 140, 50, 0, 100, 2000, 2000},
        {"down below zero", 30, 50, 0, 0, 2000, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(search_step_freq(c.freq, c.step, c.up, c.bottom, c.top), c.next);
    }
}

TEST_F(Search, LockOutByAnyChannelWithoutValid)
{
    set_channel(3, 14652000, CF_VALID);
    set_channel(9000, 14652000, 0);
    set_channel(4, 14653000, CF_VALID);
    EXPECT_TRUE(search_locked_out(14652000)); // even though channel 3 is valid
    EXPECT_FALSE(search_locked_out(14653000));
    EXPECT_FALSE(search_locked_out(14654000));
}

TEST_F(Search, BankChoiceKeepsTheVfoInsideItsBank)
{
    bankmode = 1;
    search_bank_range(0, 50000, 50000, 10); // start equals end: one frequency, downward
    vfo_freq = 50000;
    bool changed = false;
    EXPECT_TRUE(search_choose_bank(changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(direction, 0);
    EXPECT_EQ(vfo_freq, 50000u);

    search_bank_range(0, 90000, 80000, 10); // downward from its start
    vfo_freq = 85000;
    EXPECT_TRUE(search_choose_bank(changed));
    EXPECT_EQ(direction, 0);
    EXPECT_EQ(vfo_freq, 85000u);
}

TEST_F(Search, LeavingABankMovesToTheStartOfTheNextEnabledOne)
{
    bankmode = 1;
    search_bank_range(98, 100, 200, 10);
    search_bank_range(99, 300, 400, 10, 0, false);
    search_bank_range(2, 5000, 6000, 25, 3);
    bankndx = 98;
    vfo_freq = 210;
    direction = 1;
    bool changed = false;
    EXPECT_TRUE(search_choose_bank(changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(bankndx, 2);
    EXPECT_EQ(vfo_freq, 5000u);
    EXPECT_EQ(vfo_mode, 3);
    EXPECT_EQ(vfo_step, 25u);
    EXPECT_EQ(direction, 1);
    EXPECT_EQ(rec.count(UM_SHOW_BANK), 1);
}

TEST_F(Search, ZeroStepBankIsDisabledAndItsCheckBoxClearedWhenOnView)
{
    bankmode = 1;
    search_bank_range(0, 100, 200, 0);
    search_bank_range(1, 300, 400, 0);
    search_bank_range(2, 500, 600, 5);
    search_dply = 1;
    vfo_freq = 150;
    bool changed = false;
    EXPECT_TRUE(search_choose_bank(changed));
    // Bank 0 is disabled at once; bank 1 is entered at its start, searched
    // there once, and disabled at the next choice.
    EXPECT_EQ(searchlog[0].enabled, 0);
    EXPECT_EQ(bankndx, 1);
    EXPECT_EQ(vfo_freq, 300u);
    EXPECT_TRUE(search_choose_bank(changed));
    EXPECT_EQ(searchlog[1].enabled, 0);
    EXPECT_EQ(bankndx, 2);
    // The window hears of each bank disabled; it shows the one on view.
    std::vector<long> disabled;
    for (const Recorded& r : rec.all())
        if (r.kind == Recorded::Post && r.id == UM_SEARCH_BANK_OFF) disabled.push_back(r.mp1);
    EXPECT_EQ(disabled, (std::vector<long>{0, 1}));
}

TEST_F(Search, NoEnabledBankFails)
{
    bankmode = 1;
    bool changed = false;
    EXPECT_FALSE(search_choose_bank(changed));
    search_bank_range(7, 100, 200, 0); // only a zero-step bank
    vfo_freq = 100;
    EXPECT_TRUE(search_choose_bank(changed)); // searched once at its start
    EXPECT_FALSE(search_choose_bank(changed));
    EXPECT_EQ(rec.count(UM_NO_VALID_SEARCH_BANKS), 0); // the mode thread posts it
}

TEST_F(SearchMode, WithoutBanksRunsThroughTheRangeAndPassesLockedFrequencies)
{
    vfo_freq = 1050;
    vfo_step = 25;
    set_channel(0, 1075, 0);        // locked out
    set_channel(1, 1075, CF_VALID); // a valid copy does not lift the lock-out
    EXPECT_EQ(run_search(5), (std::vector<uint32_t>{1050, 1100, 1000, 1025, 1050}));
    EXPECT_EQ(rec.count(UM_PRIORITY_CLEAR), 1);
    EXPECT_EQ(rec.count(UM_SHOW_RESUME_COUNT), 1);
    EXPECT_EQ(rec.count(UM_SHOW_BANK), 0);

    SetUp();
    vfo_freq = 1010;
    vfo_step = 25;
    direction = 0;
    EXPECT_EQ(run_search(3), (std::vector<uint32_t>{1010, 1100, 1075}));
}

TEST_F(SearchMode, BanksInOrderFromBankZero)
{
    bankmode = 1;
    search_bank_range(0, 1000, 1010, 5, 3);
    search_bank_range(1, 1080, 1070, 10, 4); // downward
    search_bank_range(2, 1090, 1090, 10);    // one frequency
    EXPECT_EQ(run_search(7), (std::vector<uint32_t>{1000, 1005, 1010, 1080, 1070, 1090, 1000}));
    EXPECT_EQ(rec.count(UM_SHOW_STEP), 4); // each time the VFO was loaded from a bank
    EXPECT_EQ(bankndx, 0);
    EXPECT_EQ(vfo_mode, 3);
}

TEST_F(SearchMode, EndsWithoutAnEnabledBank)
{
    bankmode = 1;
    search_bank_range(4, 1000, 1010, 0); // a zero-step bank is searched once
    EXPECT_EQ(run_search(5), (std::vector<uint32_t>{1000}));
    EXPECT_EQ(rec.count(UM_NO_VALID_SEARCH_BANKS), 1);
    EXPECT_EQ(searchlog[4].enabled, 0);
}
