// SPDX-License-Identifier: GPL-3.0-or-later
// The main window while SCAN runs on the LOCAL radio at full speed over
// 10000 valid channels, offscreen. Reports the window thread's delay in
// handling a probe event while SCAN runs (p99 and worst, ms), how long the
// Scan command itself held the window (ms), the most messages waiting in
// the window's queue, the growth of resident memory (MB), and the channels
// scanned per second with the window and without it.
#include "core/freqtext.h"
#include "core/messages.h"
#include "core/state.h"
#include "core/window_port.h"
#include "engine/modes.h"
#include "os/thread.h"
#include "program/startup.h"
#include "radio/radio.h"
#include "radio/serial.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int SLOT = 7; // LOCAL
constexpr int SECONDS = 3;

// Counts the channels SCAN visits and hands every message on to `next`
// (the window's own port), or answers the signal meter itself without one.
class CountingPort : public WindowPort {
public:
    explicit CountingPort(WindowPort* next) : next_(next) { set_window_port(this); }
    ~CountingPort() override { set_window_port(next_); }
    std::atomic<long> channels{0};

    void post(Window to, int msg, long mp1, long mp2, std::string text) override
    {
        if (msg == UM_SHOW_MEMORY) ++channels;
        if (next_)
            next_->post(to, msg, mp1, mp2, std::move(text));
        else if (msg == UM_SHOW_SIGNAL)
            signal_dply_complete.post();
    }
    void send(Window to, int msg, long mp1, long mp2) override
    {
        if (next_) next_->send(to, msg, mp1, mp2);
    }
    void post_command(int cmd, long mp2) override
    {
        if (next_) next_->post_command(cmd, mp2);
    }
    void send_command(int cmd, long mp2) override
    {
        if (next_) next_->send_command(cmd, mp2);
    }
    void post_control(int control, ControlAction action, long value, std::string text) override
    {
        if (next_) next_->post_control(control, action, value, std::move(text));
    }

private:
    WindowPort* next_;
};

long resident_kb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void tables()
{
    static bool once = [] {
        svc_heap_create();
        init_scan_data(CHANNEL_COUNT);
        return start_serial_port_thread() != 0;
    }();
    (void)once;
    init_state_values();
    init_radio_slots();
    init_scan_data(CHANNEL_COUNT);
    radio_select = SLOT;
    radio_origin[SLOT] = 0;
    radio_chan[SLOT] = CHANNEL_COUNT - 1;
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        frequency[c] = 10000000u + uint32_t(c) * 1250u;
        c_flags[c] = CF_VALID;
    }
    scan_suspend.post();
}

void run_events(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_WindowUnderScan(benchmark::State& state)
{
    double command_ms = 0, alone_rate = 0, window_rate = 0, p99 = 0, worst = 0, growth_mb = 0;
    int most_waiting = 0;
    for (auto _ : state) {
        // SCAN alone, with a port that only counts.
        tables();
        init_radio(SLOT);
        {
            CountingPort counting(nullptr);
            scan_speed = 0;
            memory_select = 1;
            maxmemory = CHANNEL_COUNT;
            start_mode_thread(MODE_SCAN);
            os_sleep(SECONDS * 1000);
            alone_rate = double(counting.channels) / SECONDS;
            stop_mode_thread();
        }
        stop_radio();

        // SCAN with the real window.
        tables();
        MainWindow w;
        w.show();
        w.start();
        run_events(1000); // MANUAL mode is in its polling
        scan_speed = 0;
        CountingPort counting(&w.port());
        const long rss0 = resident_kb();
        w.port().reset_most_waiting();

        const auto asked = Clock::now();
        w.wm_command(CMD_SCAN);
        command_ms = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();

        std::mutex m;
        std::vector<double> delays;
        std::atomic<bool> probing{true};
        std::thread prober([&] {
            while (probing) {
                const auto sent = Clock::now();
                QMetaObject::invokeMethod(
                    &w,
                    [&, sent] {
                        std::lock_guard lock(m);
                        delays.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                    },
                    Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        const long start_count = counting.channels;
        const auto t0 = Clock::now();
        run_events(SECONDS * 1000);
        window_rate =
            double(counting.channels - start_count) / std::chrono::duration<double>(Clock::now() - t0).count();
        probing = false;
        prober.join();
        most_waiting = w.port().most_waiting();
        w.wm_command(CMD_MANUAL);
        run_events(100);
        growth_mb = double(resident_kb() - rss0) / 1024.0;
        stop_mode_thread();
        stop_radio();
        run_events(50);

        std::lock_guard lock(m);
        std::sort(delays.begin(), delays.end());
        if (!delays.empty()) {
            p99 = delays[std::min(delays.size() - 1, size_t(double(delays.size()) * 0.99))];
            worst = delays.back();
        }
    }
    state.counters["scan_command_ms"] = command_ms;
    state.counters["probe_p99_ms"] = p99;
    state.counters["probe_max_ms"] = worst;
    state.counters["queue_max"] = most_waiting;
    state.counters["rss_growth_MB"] = growth_mb;
    state.counters["scan_rate_window"] = window_rate;
    state.counters["scan_rate_alone"] = alone_rate;
}
BENCHMARK(BM_WindowUnderScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
