// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/freqfile_lines.h"

#include <algorithm>

namespace {

// Leaves room for one more digit before the clamp: 10^15 * 10 + 9 is far below the int64_t
// maximum.
constexpr int64_t VALUE_LIMIT = 1000000000000000; // 10^15

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// Both copies keep the same offsets, so a position found in text_ is valid in split_. The extra
// byte terminates a word that reaches the end of the line.
Words::Words(const char* data, size_t size) : text_(data, size), split_(size + 1, '\0')
{
    for (size_t i = 0; i < size; ++i) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // turn into blanks.
        if (static_cast<unsigned char>(text_[i]) < ' ') text_[i] = ' ';
        split_[i] = text_[i] == ' ' ? '\0' : text_[i];
    }
}

size_t Words::word_start(size_t from) const
{
    while (from < text_.size() && text_[from] == ' ') ++from;
    return from;
}

// For "AB  CD" the first call returns offset 0 and leaves pos_ at 2, the second returns offset 4.
// The pointers stay valid as long as this object, since split_ is not changed after construction.
const char* Words::next()
{
    size_t start = word_start(pos_);
    if (start == text_.size()) return nullptr;
    pos_ = text_.find(' ', start);
    if (pos_ == std::string::npos) pos_ = text_.size();
    return split_.data() + start;
}

const char* Words::peek() const
{
    size_t start = word_start(pos_);
    return start == text_.size() ? nullptr : split_.data() + start;
}

std::string Words::rest(size_t max) const
{
    size_t start = word_start(pos_);
    // Taking the minimum first keeps start + npos from wrapping.
    size_t end = start + std::min(max, text_.size() - start);
    while (end > start && text_[end - 1] == ' ') --end;
    return text_.substr(start, end - start);
}

int64_t word_value(const char* word)
{
    if (!word) return 0;
    bool negative = *word == '-';
    if (*word == '-' || *word == '+') ++word;
    int64_t value = 0;
    for (; is_digit(*word); ++word) value = std::min(value * 10 + (*word - '0'), VALUE_LIMIT);
    return negative ? -value : value;
}

uint32_t word_u32(const char* word)
{
    return uint32_t(std::clamp<int64_t>(word_value(word), 0, UINT32_MAX));
}

bool all_digits(const char* word)
{
    if (!word || !*word) return false;
    for (; *word; ++word)
        if (!is_digit(*word)) return false;
    return true;
}

uint8_t word_low_byte(const char* word)
{
    // Only the integer part counts, so the low 8 bits follow digit by digit.
    bool negative = *word == '-';
    if (*word == '-' || *word == '+') ++word;
    unsigned value = 0;
    // Masking at each digit gives the same low byte as the full number, without overflow: "300.0"
    // gives 44 and "-1" gives 255.
    for (; is_digit(*word); ++word) value = (value * 10 + unsigned(*word - '0')) & 0xFF;
    return uint8_t(negative ? (256 - value) & 0xFF : value);
}

bool same_word(const char* a, const char* b)
{
    if (!a || !b) return false;
    // Keywords are ASCII; this runs for every flag word of every channel line.
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    // A shorter b stops the loop at its terminator, so neither word is read past its end.
    for (; *a && upper(*a) == upper(*b); ++a, ++b) {
    }
    return upper(*a) == upper(*b);
}
