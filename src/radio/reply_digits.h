// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers in the ASCII replies of the radios.
#pragma once

#include <cstdint>

// Reads the decimal digits at the start of text[0..count) into `value`.
// Returns how many there were; 0 when there is none or when the number does
// not fit 32 bits, and `value` is then left as it was.
inline int leading_digits(const uint8_t* text, int count, uint32_t& value)
{
    uint64_t v = 0;
    int n = 0;
    while (n < count && text[n] >= '0' && text[n] <= '9') {
        v = v * 10 + uint64_t(text[n] - '0');
        if (v > UINT32_MAX) return 0;
        ++n;
    }
    if (n > 0) value = uint32_t(v);
    return n;
}
