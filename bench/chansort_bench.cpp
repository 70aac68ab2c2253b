// SPDX-License-Identifier: GPL-3.0-or-later
// Database Sort of 10000 used channels (target under 300 ms).
#include "files/chansort.h"

#include "core/freqtext.h"
#include "core/state.h"

#include <benchmark/benchmark.h>
#include <random>

namespace {

void fill_channels(bool reversed)
{
    std::mt19937 random(1997);
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        frequency[c] = reversed ? uint32_t(100000000 - c * 1250) : 2500000 + random() % 100000000;
        count[c] = uint32_t(c);
    }
}

// Arg 0: random frequencies; arg 1: a descending table, the most exchanges.
void BM_SortTenThousandChannels(benchmark::State& state)
{
    svc_heap_create();
    init_scan_data(CHANNEL_COUNT);
    for (int c = 0; c < CHANNEL_COUNT; c += 2) svcenter(service[c], "a description that moves");
    for (auto _ : state) {
        state.PauseTiming();
        fill_channels(state.range(0) == 1);
        state.ResumeTiming();
        dbsort();
    }
}
BENCHMARK(BM_SortTenThousandChannels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
