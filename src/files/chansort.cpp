// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/chansort.h"

#include "core/freqtext.h"
#include "core/state.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace {

template <typename T>
void exchange(Shared<T>* table, int a, int b)
{
    T held = table[a];
    table[a] = table[b].load();
    table[b] = held;
}

// Where every channel ends: the frequencies and the channel numbers that hold
// them, worked on together on plain copies.
struct sort_work {
    std::vector<uint32_t> freq;
    std::vector<int> from;

    void exchange(int a, int b)
    {
        std::swap(freq[a], freq[b]);
        std::swap(from[a], from[b]);
    }
};

// Fills each gap from the top, so the used channels are 0 to m-1; returns m.
int compact(sort_work& w)
{
    int i = CHANNEL_COUNT - 1;
    for (int j = 0; j < i; ++j) {
        if (w.freq[j] != 0) continue;
        while (w.freq[i] == 0 && i > j) --i;
        if (i > j) w.exchange(j, i);
    }
    int m = 0;
    while (m < CHANNEL_COUNT && w.freq[m] != 0) ++m;
    return m;
}

// Exchanges at once whenever a later channel is lower, pair by pair. The
// frequency at j is held in a register; this loop is the whole cost.
void order(sort_work& w, int m)
{
    const uint32_t* freq = w.freq.data();
    for (int j = 0; j + 1 < m; ++j) {
        uint32_t low = freq[j];
        for (int k = j + 1; k < m; ++k) {
            if (freq[k] >= low) continue;
            w.exchange(k, j);
            low = freq[j];
        }
    }
}

// Moves the channels so that position p receives channel from[p], one cycle
// of the permutation at a time.
void apply(std::vector<int>& from)
{
    for (int start = 0; start < CHANNEL_COUNT; ++start) {
        int cur = start;
        while (from[cur] != start) {
            int next = from[cur];
            swapch(cur, next);
            from[cur] = cur;
            cur = next;
        }
        from[cur] = cur;
    }
}

} // namespace

void swapch(int a, int b)
{
    exchange(frequency, a, b);
    exchange(count, a, b);
    exchange(duration, a, b);
    exchange(strength, a, b);
    exchange(modulation, a, b);
    exchange(time_stamp, a, b);
    exchange(c_flags, a, b);
    exchange(plon, a, b);
    exchange(ploff1, a, b);
    exchange(ploff2, a, b);
    svc_swap(service[a], service[b]);
}

void dbsort()
{
    // The sort is worked out on copies, then each channel moves once:
    // exchanging the shared tables themselves would cost tens of millions of
    // moves on a reversed table.
    sort_work w{std::vector<uint32_t>(CHANNEL_COUNT), std::vector<int>(CHANNEL_COUNT)};
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        w.freq[c] = frequency[c];
        w.from[c] = c;
    }
    order(w, compact(w));
    apply(w.from);
}
