// SPDX-License-Identifier: GPL-3.0-or-later
// The activity store: rows per second into SQLite and into PostgreSQL in
// batches, and SCAN's channel rate on the LOCAL radio with every channel a
// short signal, with the store attached beside without it.
#include "core/freqtext.h"
#include "core/messages.h"
#include "core/state.h"
#include "core/window_port.h"
#include "engine/modes.h"
#include "files/activity_writer.h"
#include "os/thread.h"
#include "radio/radio.h"
#include "radio/serial.h"
#include "support/pg_server.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

std::vector<activity_row> make_batch(size_t n, uint64_t& next_key)
{
    std::vector<activity_row> rows(n);
    for (activity_row& r : rows) {
        r.key = "bench-" + std::to_string(next_key++);
        r.station = "bench";
        r.slot = 1;
        r.channel = int(next_key % 10000);
        r.frequency = 14652000;
        r.modulation = "FM";
        r.mode = "SCAN";
        r.start = int64_t(1797379200 + next_key);
        r.duration = 3;
        r.signal = 7;
        r.service = "Calling channel";
    }
    return rows;
}

void write_rows(benchmark::State& state, ActivityStore& store)
{
    std::string error;
    StoreFailure failure;
    if (!store.open(error, failure)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const size_t batch = size_t(state.range(0));
    uint64_t key = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<activity_row> rows = make_batch(batch, key);
        state.ResumeTiming();
        if (!store.write(rows, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    store.close();
}

void BM_SqliteRows(benchmark::State& state)
{
    TempDir dir;
    auto store = make_activity_store(dir.path("bench.sqlite"));
    write_rows(state, *store);
}
BENCHMARK(BM_SqliteRows)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PostgresqlRows(benchmark::State& state)
{
    PgServer server;
    std::string why;
    if (!server.start(why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    auto store = make_activity_store(server.conninfo());
    write_rows(state, *store);
}
BENCHMARK(BM_PostgresqlRows)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Gives every channel a signal as it is tuned and drops it at the next
// check, so each channel is one squelch break and one log line; stops the
// scan after `limit` channels.
class BreakingPort : public WindowPort {
public:
    long limit = 0;
    std::atomic<long> seen{0};

    BreakingPort() { set_window_port(this); }
    ~BreakingPort() override { set_window_port(nullptr); }

    void post(Window, int msg, long, long, std::string) override
    {
        if (msg == UM_SHOW_SIGNAL) {
            if (signal_sim != 0) signal_sim = 0;
            signal_dply_complete.post();
        }
        if (msg == UM_SHOW_MEMORY) {
            signal_sim = 5;
            if (++seen >= limit) die_flag[MODE_SCAN] = 1;
        }
    }
};

// Channels per second; the store attached when the argument is 1.
void BM_ScanBreaksWithStore(benchmark::State& state)
{
    static bool started = [] {
        svc_heap_create();
        start_serial_port_thread();
        return true;
    }();
    (void)started;
    constexpr long CHANNELS = 200;
    TempDir dir;
    init_state_values();
    init_radio_slots();
    init_scan_data(CHANNEL_COUNT);
    radio_select = PROT_LOCAL;
    radio_chan[PROT_LOCAL] = CHANNEL_COUNT - 1;
    minmemory = 0;
    maxmemory = CHANNEL_COUNT;
    memory_select = 1;
    scan_speed = 0;
    priority_interval = 60000;
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
        frequency[ch] = 10000000u + uint32_t(ch) * 1250u;
        c_flags[ch] = CF_VALID;
    }
    std::snprintf(logfiledlg.name, FILE_NAME_LEN, "%s", dir.path("bench.log").c_str());
    logging = 1;
    scan_suspend.post();
    start_radio();

    std::unique_ptr<ActivityWriter> writer;
    if (state.range(0)) {
        writer = std::make_unique<ActivityWriter>(make_activity_store(dir.path("bench.sqlite")));
        std::string error;
        if (!writer->start(error)) state.SkipWithError(error.c_str());
        set_activity_writer(writer.get());
    }
    BreakingPort port;
    port.limit = CHANNELS;
    scan_mode_ndx = MODE_SCAN;
    for (auto _ : state) {
        port.seen = 0;
        die_flag[MODE_SCAN] = 0;
        scan_mode();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * CHANNELS);
    set_activity_writer(nullptr);
    if (writer) {
        writer->stop(10000);
        state.counters["rows_stored"] = double(writer->stored());
    }
    stop_radio();
    logging = 0;
    signal_sim = 0;
}
BENCHMARK(BM_ScanBreaksWithStore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
