// SPDX-License-Identifier: GPL-3.0-or-later
// Lines of the frequency file as the reader and the writer both see them:
// blank-separated words, characters below 0x20 counting as blanks, and the
// number conversions the record and keyword lines use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Words {
public:
    Words(const char* data, size_t size);
    explicit Words(const std::string& line) : Words(line.data(), line.size()) {}

    // The next word, or null when the line has no more (the position stays).
    const char* next();
    // The next word without taking it.
    const char* peek() const;
    // The text after the last word taken, without leading blanks, cut to at
    // most `max` characters, then without trailing blanks.
    std::string rest(size_t max = std::string::npos) const;

private:
    size_t word_start(size_t from) const;

    std::string text_;  // the line, control characters as blanks
    std::string split_; // the same with a terminator in place of every blank
    size_t pos_ = 0;    // just past the last word taken
};

// Decimal value of a word as atol reads it (an optional sign, then the
// leading digits); a word that is no number is 0. Saturates at +-10^15, far
// beyond every range the file checks, so thirty digits read as "too big".
int64_t word_value(const char* word);
// The value clamped into 0..UINT32_MAX.
uint32_t word_u32(const char* word);
// True for a non-empty word of decimal digits only.
bool all_digits(const char* word);
// A number that may carry a fraction, cut towards zero, low 8 bits.
uint8_t word_low_byte(const char* word);
// Words compared without case.
bool same_word(const char* a, const char* b);

// A keyword line; returns a readfile result.
int keyword_line(const char* keyword, Words& args);
// Reads a chained file one level deeper; returns a readfile result.
int read_chained(const char* name);
