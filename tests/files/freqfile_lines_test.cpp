// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/freqfile_lines.h"

#include <gtest/gtest.h>

// Checks the helpers that split a line into words and turn words into numbers, including negative,
// overlong and non-numeric input.
TEST(FreqFileLines, WordsSplitAtBlanksAndControlCharacters)
{
    Words w(std::string("  one\ttwo\r\n three  "));
    EXPECT_STREQ(w.peek(), "one");
    EXPECT_STREQ(w.next(), "one");
    // Each control character becomes one blank, so "\r\n " leaves three blanks between the words.
    EXPECT_EQ(w.rest(), "two   three");
    // Four characters are "two " and the trailing blank is then dropped.
    EXPECT_EQ(w.rest(4), "two");
    EXPECT_STREQ(w.next(), "two");
    EXPECT_STREQ(w.next(), "three");
    EXPECT_EQ(w.next(), nullptr);
    EXPECT_EQ(w.rest(), "");
}

TEST(FreqFileLines, NumberConversions)
{
    struct Case {
        const char* word;
        int64_t value;
        uint32_t u32;
        uint8_t low_byte;
    };
    // The conversions treat overflow differently: word_value stops at 10^15, word_u32 at its
    // limits, and word_low_byte wraps, so the 30-digit number gives 210.
    const Case cases[] = {
        {"42", 42, 42, 42},
        {"0042x", 42, 42, 42},
        {"-1", -1, 0, 255},
        {"+7", 7, 7, 7},
        {"abc", 0, 0, 0},
        {"", 0, 0, 0},
        {"-", 0, 0, 0},
        {"3.9", 3, 3, 3},
        {"-0.5", 0, 0, 0},
        {"256.5", 256, 256, 0},
        {"4294967296", 4294967296, UINT32_MAX, 0},
        {"123456789012345678901234567890", 1000000000000000, UINT32_MAX, 210},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(word_value(c.word), c.value);
        EXPECT_EQ(word_u32(c.word), c.u32);
        EXPECT_EQ(word_low_byte(c.word), c.low_byte);
    }
    EXPECT_TRUE(all_digits("0123"));
    EXPECT_FALSE(all_digits("12a"));
    EXPECT_FALSE(all_digits(""));
    EXPECT_FALSE(all_digits("-1"));
}
