// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/freqtext.h"

#include "os/heap.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace {

// Never destroyed: other threads may still use descriptions while the
// process exits.
BlockHeap& heap = *new BlockHeap;
// Guards the text inside the blocks; block allocation has its own lock.
std::mutex& text_lock = *new std::mutex;

// Leaves the last byte of a block for the terminator.
constexpr size_t SVC_TEXT_MAX = BlockHeap::BLOCK_SIZE - 1;

} // namespace

uint32_t str_to_freq(const char* text)
{
    // Positions 0 to 4 hold the integer digits and 5 to 9 the decimals. Places that are not filled
    // stay 0.
    char digits[11] = "0000000000";
    if (!text) text = "";
    size_t len = std::strlen(text);
    const char* point = std::strrchr(text, '.');
    size_t int_end = point ? size_t(point - text) : len;

    // Filled from the right, so "146.52" gives 00146 and 52000, together 14652000.
    int pos = 4;
    for (size_t i = int_end; i > 0 && pos >= 0; --i, --pos)
        if (text[i - 1] != ' ') digits[pos] = text[i - 1];
    if (point) {
        pos = 5;
        for (const char* p = point + 1; *p && pos <= 9; ++p, ++pos)
            if (*p != ' ') digits[pos] = *p;
    }

    uint64_t value = 0;
    // Stops at the first character that is not a digit: "12a.5" is laid out as 0012a50000 and
    // gives 12.
    for (int i = 0; i < 10 && std::isdigit(static_cast<unsigned char>(digits[i])); ++i) {
        value = value * 10 + uint64_t(digits[i] - '0');
        // Ten digits can exceed 32 bits, hence the 64-bit sum.
        if (value > UINT32_MAX) return UINT32_MAX;
    }
    return uint32_t(value);
}

bool parse_mhz(const std::string& text, uint32_t& freq)
{
    // Accepts empty text, which allows "146" and "146."; the integer part is tested for emptiness
    // separately.
    const auto digits = [](const std::string& s, size_t most) {
        return s.size() <= most && s.find_first_not_of("0123456789") == std::string::npos;
    };
    // The first point splits the text, so a second one falls into the fraction and is refused.
    const size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    if (whole.empty() || !digits(whole, 4) || !digits(fraction, 5)) return false;
    freq = str_to_freq(text.c_str());
    return true;
}

void freq_to_str(char* out, uint32_t freq)
{
    char buf[16];
    // Padded to nine digits: 14652000 becomes 014652000, split into 0146 and 52000.
    std::snprintf(buf, sizeof buf, "%09u", freq);
    std::memcpy(out, buf, 4);
    out[4] = '.';
    std::memcpy(out + 5, buf + 4, 5);
}

std::string freq_text(uint32_t freq)
{
    // The eleventh byte stays zero and ends the string.
    char buf[11] = {};
    freq_to_str(buf, freq);
    return buf;
}

int mode_from_str(const char* text)
{
    if (!text) return MODE_UNKNOWN;
    for (int i = 0; i < MODE_UNKNOWN; ++i)
        if (strcasecmp(text, modulation_text[i]) == 0) return i;
    return MODE_UNKNOWN;
}

bool svc_heap_create()
{
    return heap.created() || heap.create();
}

int svcenter(svc_slot& slot, const char* text)
{
    if (!text) {
        // svc_free takes text_lock itself, so it must be called before this function locks the
        // non-recursive mutex.
        svc_free(slot);
        return 0;
    }
    while (*text == ' ') ++text;
    if (!*text) {
        svc_free(slot);
        return 0;
    }
    std::lock_guard lock(text_lock);
    char* block = slot;
    if (!block) {
        block = heap.take();
        if (!block) return 1;
        // Readers cannot see the unfilled block, since svc_text takes the same lock.
        slot = block;
    }
    size_t n = strnlen(text, SVC_TEXT_MAX);
    std::memcpy(block, text, n);
    // Clears the rest of a longer earlier text and terminates the new one.
    std::memset(block + n, 0, BlockHeap::BLOCK_SIZE - n);
    return 0;
}

void svc_free(svc_slot& slot)
{
    std::lock_guard lock(text_lock);
    char* block = slot;
    // Emptied first, so the slot never names a returned block.
    slot = nullptr;
    heap.give_back(block);
}

void svc_swap(svc_slot& a, svc_slot& b)
{
    std::lock_guard lock(text_lock);
    char* block = a;
    a = b.load();
    b = block;
}

std::string svc_text(const svc_slot& slot)
{
    std::lock_guard lock(text_lock);
    const char* block = slot;
    // Copied under the lock, so the result outlives the block.
    return block ? std::string(block, strnlen(block, BlockHeap::BLOCK_SIZE)) : std::string();
}
