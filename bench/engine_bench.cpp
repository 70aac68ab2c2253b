// SPDX-License-Identifier: GPL-3.0-or-later
// Engine speed with the LOCAL radio: SCAN channels and SEARCH steps per
// second at scan_speed 0, and the processor time of listening to a held
// signal.
#include "core/freqtext.h"
#include "core/messages.h"
#include "core/state.h"
#include "core/window_port.h"
#include "engine/modes.h"
#include "os/thread.h"
#include "os/timer.h"
#include "program/startup.h"
#include "radio/radio.h"
#include "radio/serial.h"
#include "scan_breaks.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>

namespace {

using Clock = std::chrono::steady_clock;

// Stands in for the windows: answers the signal meter at once, counts one
// notification and asks the running mode to stop after `limit` of them, and
// notes when the meter was last asked to redraw.
class CountingPort : public WindowPort {
public:
    int counted_msg = 0;
    long limit = 0;
    int16_t mode = 0;
    std::atomic<long> seen{0};
    std::atomic<Clock::rep> last_signal{0};

    CountingPort() { set_window_port(this); }
    ~CountingPort() override { set_window_port(nullptr); }

    void post(Window, int msg, long, long, std::string) override
    {
        if (msg == UM_SHOW_SIGNAL) {
            last_signal = Clock::now().time_since_epoch().count();
            signal_dply_complete.post();
        }
        if (msg == counted_msg && ++seen >= limit) die_flag[mode] = 1;
    }
};

void BM_ScanChannels(benchmark::State& state)
{
    local_radio();
    fill_valid_channels();
    CountingPort port;
    port.counted_msg = UM_SHOW_MEMORY;
    port.limit = CHANNEL_COUNT;
    port.mode = MODE_SCAN;
    scan_mode_ndx = MODE_SCAN;
    for (auto _ : state) {
        port.seen = 0;
        die_flag[MODE_SCAN] = 0;
        scan_mode();
    }
    state.SetItemsProcessed(state.iterations() * CHANNEL_COUNT);
    stop_radio();
}
BENCHMARK(BM_ScanChannels)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SearchSteps(benchmark::State& state)
{
    constexpr long STEPS = 20000;
    local_radio();
    fill_valid_channels(); // every step's lock-out test reads all of them
    CountingPort port;
    port.counted_msg = UM_SHOW_VFO;
    port.limit = STEPS;
    port.mode = MODE_SEARCH;
    scan_mode_ndx = MODE_SEARCH;
    min_freq = 50000000;
    max_freq = 90000000;
    vfo_step = 1;
    for (auto _ : state) {
        port.seen = 0;
        vfo_freq = min_freq;
        die_flag[MODE_SEARCH] = 0;
        search_mode();
    }
    state.SetItemsProcessed(state.iterations() * STEPS);
    stop_radio();
}
BENCHMARK(BM_SearchSteps)->Unit(benchmark::kMillisecond)->UseRealTime();

double process_cpu_seconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// SCAN stays on one channel with a held signal for a second: core_share is
// the processor time the whole program used meanwhile, as a share of one
// core; squelch_ms how long the engine took to see the signal drop.
void BM_ListenHeldSignal(benchmark::State& state)
{
    local_radio();
    frequency[5] = 14652000;
    c_flags[5] = CF_VALID;
    CountingPort port;
    TimerHandle second = os_timer_start(1000, squelch_timeout, true);
    squelch_handle = second;
    double share = 0, squelch_ms = 0;
    for (auto _ : state) {
        signal_sim = 5;
        start_mode_thread(MODE_SCAN);
        os_sleep(200); // the break has begun and is being listened to
        double cpu0 = process_cpu_seconds();
        auto t0 = Clock::now();
        os_sleep(1000);
        share = (process_cpu_seconds() - cpu0) / std::chrono::duration<double>(Clock::now() - t0).count();
        auto dropped = Clock::now();
        signal_sim = 0;
        while (Clock::time_point(Clock::duration(port.last_signal.load())) < dropped) os_sleep(1);
        squelch_ms = std::chrono::duration<double, std::milli>(
                         Clock::time_point(Clock::duration(port.last_signal.load())) - dropped)
                         .count();
        stop_mode_thread();
    }
    os_timer_stop(second);
    squelch_handle = 0;
    state.counters["core_share"] = share;
    state.counters["squelch_ms"] = squelch_ms;
    stop_radio();
}
BENCHMARK(BM_ListenHeldSignal)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
