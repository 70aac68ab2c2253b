// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/freqtext.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

// Checks the conversions between megahertz text and a 32-bit frequency in steps of 10 Hz, the mode
// lookup, and the description texts kept in svc_slot objects. str_to_freq makes a number of almost
// anything, parse_mhz refuses what is not plain megahertz text, and freq_to_str and freq_text go
// the other way. The description tests need the heap created in SetUp before a slot is filled, and
// give their blocks back at the end.
TEST(StrToFreq, ReadsTheMegahertzText)
{
    // The integer digits and the decimals, filled up to five, act as one number: 146.52 becomes
    // 146 and 52000, so 14652000. That is why 14x.5 gives 14 and not 14 MHz: reading stops at the
    // x, before the decimals.
    struct Case {
        const char* text;
        uint32_t freq;
    } cases[] = {
        {"146.52", 14652000},
        {"  29.6", 2960000},
        {"", 0},
        {"0146.52000", 14652000},
        {"146", 14600000},
        {"123456.7", 2345670000u}, // only the last five integer digits count
        {"23456.7", 2345670000u},
        {"146.5212345", 14652123}, // decimals past the fifth are cut, not rounded
        {"146.999999", 14699999},
        {"1 6.5", 10650000},          // a blank reads as 0
        {"14x.5", 14},                // conversion stops at the first non-digit
        {"1.2.3", 1},                 // the last point counts: "001.2" "30000"
        {"99999.99999", 4294967295u}, // past 32 bits saturates
        {"9999.99999", 999999999},
    };
    for (const auto& c : cases) EXPECT_EQ(str_to_freq(c.text), c.freq) << '"' << c.text << '"';
    EXPECT_EQ(str_to_freq(nullptr), 0u);
}

TEST(ParseMhz, TakesOnlyMegahertzText)
{
    // Accepted are one to four integer digits and at most five decimals, with no blanks or signs.
    // A point with nothing after it passes, one with nothing before it does not.
    struct Case {
        const char* text;
        bool ok;
        uint32_t freq;
    } cases[] = {
        {"146.52", true, 14652000},
        {"0146.52000", true, 14652000},
        {"9999.99999", true, 999999999},
        {"29", true, 2900000},
        {"146.", true, 14600000},
        {"", false, 0},
        {".5", false, 0},
        {"12345", false, 0},
        {"146.520001", false, 0},
        {"14x.5", false, 0},
        {"1.2.3", false, 0},
        {" 146.52", false, 0},
        {"-146.52", false, 0},
        {"146.52 ", false, 0},
    };
    for (const auto& c : cases) {
        // The 7 is a marker: a refused text must leave the caller's variable as it was.
        uint32_t freq = 7;
        EXPECT_EQ(parse_mhz(c.text, freq), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(freq, c.ok ? c.freq : 7u) << '"' << c.text << '"';
    }
}

TEST(FreqToStr, WritesTenCharactersAndNoTerminator)
{
    // Filled with X, so that the X still at index 10 shows nothing was written after the ten
    // characters.
    char buf[12] = "XXXXXXXXXXX";
    freq_to_str(buf, 14652000);
    EXPECT_EQ(std::string(buf, 10), "0146.52000");
    EXPECT_EQ(buf[10], 'X');
    EXPECT_EQ(freq_text(0), "0000.00000");
    EXPECT_EQ(freq_text(999999999), "9999.99999");
    EXPECT_EQ(str_to_freq(freq_text(2960000).c_str()), 2960000u);
}

TEST(ModeFromStr, MatchesNamesWithoutCase)
{
    EXPECT_EQ(mode_from_str("fmw"), 2);
    EXPECT_EQ(mode_from_str("FM"), 0);
    EXPECT_EQ(mode_from_str("cw"), 7);
    EXPECT_EQ(mode_from_str("FSK"), 8);
    // 9 is the answer for no match, and for null as well.
    EXPECT_EQ(mode_from_str("???"), 9);
    EXPECT_EQ(mode_from_str("WFM"), 9);
    EXPECT_EQ(mode_from_str(nullptr), 9);
}

class Descriptions : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(svc_heap_create()); }
    void TearDown() override { svc_free(slot); }
    svc_slot slot;
};

TEST_F(Descriptions, KeepsSeventyNineCharactersAndTrailingBlanks)
{
    std::string hundred(100, 'a');
    // The different first letter shows that the cut takes the end of the text and not its
    // beginning.
    hundred[0] = 'b';
    EXPECT_EQ(svcenter(slot, hundred.c_str()), 0);
    EXPECT_EQ(svc_text(slot), hundred.substr(0, 79));
    svcenter(slot, "   Fire dispatch  ");
    EXPECT_EQ(svc_text(slot), "Fire dispatch  ");
}

TEST_F(Descriptions, BlanksOrNullRemoveTheText)
{
    svcenter(slot, "Police");
    svcenter(slot, "    ");
    EXPECT_EQ(static_cast<char*>(slot), nullptr);
    // Filled again, so that null too has a text to remove.
    svcenter(slot, "Police");
    svcenter(slot, nullptr);
    EXPECT_EQ(static_cast<char*>(slot), nullptr);
    svc_free(slot); // on an empty slot: nothing to give back
    EXPECT_EQ(static_cast<char*>(slot), nullptr);
}

TEST_F(Descriptions, AFullHeapRefusesAndKeepsTheOldText)
{
    std::vector<svc_slot> taken(10000);
    size_t filled = 0;
    for (auto& s : taken)
        if (svcenter(s, "x") == 0) ++filled;
    svc_slot extra;
    // The 10000 attempts have used up the heap, so one more slot is refused and stays null.
    EXPECT_EQ(svcenter(extra, "new"), 1);
    EXPECT_EQ(static_cast<char*>(extra), nullptr);
    // A slot that already has a block keeps working on a full heap.
    EXPECT_EQ(svcenter(taken[0], "kept"), 0);
    EXPECT_EQ(svc_text(taken[0]), "kept");
    EXPECT_LE(filled, 10000u);
    // Once the blocks are given back, the slot refused before can be filled.
    for (auto& s : taken) svc_free(s);
    EXPECT_EQ(svcenter(extra, "new"), 0);
    svc_free(extra);
}

TEST_F(Descriptions, ManyThreadsAtOnce)
{
    std::vector<std::thread> threads;
    std::vector<svc_slot> slots(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                svcenter(slots[size_t(t)], std::to_string(i).c_str());
                // All eight threads write this one slot, while the other slots have one writer
                // each and must end with its last text, 499.
                svcenter(slot, "shared");
                (void)svc_text(slot);
                // The zeroed eleventh byte is the terminator that freq_to_str does not write and
                // str_to_freq needs.
                char buf[11] = {};
                freq_to_str(buf, uint32_t(i));
                EXPECT_EQ(str_to_freq(buf), uint32_t(i));
            }
        });
    for (auto& th : threads) th.join();
    for (auto& s : slots) {
        EXPECT_EQ(svc_text(s), "499");
        svc_free(s);
    }
}
