// SPDX-License-Identifier: GPL-3.0-or-later
// The activity store: rows per second into SQLite and into PostgreSQL in
// batches, and SCAN's channel rate on the LOCAL radio with every channel a
// short signal, with the store attached beside without it.
#include "files/activity_writer.h"
#include "scan_breaks.h"
#include "support/pg_server.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Builds batches of synthetic rows and times how fast a store takes them, then times scanning with
// and without a writer attached. Both row benchmarks make their own store and pass it to
// write_rows, which opens it, times only the writes and closes it. The scan benchmark instead
// hands its store to an ActivityWriter, which must be started before it is attached and detached
// before it is stopped.
std::vector<activity_row> make_batch(size_t n, uint64_t& next_key)
{
    std::vector<activity_row> rows(n);
    for (activity_row& r : rows) {
        r.key = "bench-" + std::to_string(next_key++);
        r.station = "bench";
        r.slot = 1;
        // next_key has already moved on here: the row keyed bench-0 gets channel 1, and bench-9999
        // wraps to channel 0.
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
    // Lives outside the loop so keys never repeat within a run: with batches of 100, the second
    // starts at bench-100.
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
    // Declared before the store, so the store is destroyed first, while its directory object still
    // exists.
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

// Channels per second; the store attached when the argument is 1.
void BM_ScanBreaksWithStore(benchmark::State& state)
{
    constexpr long CHANNELS = 200;
    TempDir dir;
    ScanBreaks scan(dir.path("bench.log"));

    std::unique_ptr<ActivityWriter> writer;
    if (state.range(0)) {
        writer = std::make_unique<ActivityWriter>(make_activity_store(dir.path("bench.sqlite")));
        std::string error;
        if (!writer->start(error)) state.SkipWithError(error.c_str());
        set_activity_writer(writer.get());
    }
    for (auto _ : state) scan.run(CHANNELS);
    state.SetItemsProcessed(int64_t(state.iterations()) * CHANNELS);
    // The global pointer is cleared before the writer is stopped and destroyed, so it cannot be
    // left dangling for a later run.
    set_activity_writer(nullptr);
    if (writer) {
        writer->stop(10000);
        state.counters["rows_stored"] = double(writer->stored());
    }
}
BENCHMARK(BM_ScanBreaksWithStore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
