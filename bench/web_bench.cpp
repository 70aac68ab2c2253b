// SPDX-License-Identifier: GPL-3.0-or-later
// The web page's cost to the scan: SCAN's channel rate on the LOCAL radio with
// every channel a squelch break (so each channel is a hit pushed to every
// page), with no page open and with 20 pages on the WebSocket, and the CPU
// the scanning process spends per second (the pages' own reading not counted).
#include "files/actlog.h"
#include "scan_breaks.h"
#include "support/temp_dir.h"
#include "support/web_client.h"
#include "web/web_server.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

double cpu_seconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A page that reads every message until the connection ends; its own CPU
// goes to `spent`.
void page_reader(int fd, std::atomic<long>& messages, std::atomic<long>& spent_us)
{
    while (!read_frame(fd).empty()) ++messages;
    spent_us += long(cpu_seconds(RUSAGE_THREAD) * 1e6);
}

void BM_ScanBreaksWithWebPages(benchmark::State& state)
{
    constexpr long CHANNELS = 200;
    TempDir dir;
    ScanBreaks scan(dir.path("bench.log"));
    web_settings settings;
    WebServer web(settings);
    std::string error;
    if (!web.start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string origin = "http://127.0.0.1:" + std::to_string(web.port());
    std::atomic<long> messages{0}, reader_us{0};
    std::vector<int> sockets;
    std::vector<std::thread> readers;
    for (int i = 0; i < state.range(0); ++i) {
        int fd = open_websocket(web.port(), origin);
        if (fd < 0) {
            state.SkipWithError("a page could not open the WebSocket");
            break;
        }
        sockets.push_back(fd);
        readers.emplace_back(page_reader, fd, std::ref(messages), std::ref(reader_us));
    }
    set_hit_listener(&web);
    const double cpu_before = cpu_seconds(RUSAGE_SELF);
    const auto before = std::chrono::steady_clock::now();
    for (auto _ : state) scan.run(CHANNELS);
    const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    set_hit_listener(nullptr);
    for (int fd : sockets) shutdown(fd, SHUT_RDWR);
    for (std::thread& t : readers) t.join();
    for (int fd : sockets) close(fd);
    const double cpu = cpu_seconds(RUSAGE_SELF) - cpu_before - double(reader_us) / 1e6;
    web.stop();
    state.SetItemsProcessed(int64_t(state.iterations()) * CHANNELS);
    state.counters["cpu_cores"] = real > 0 ? cpu / real : 0;
    state.counters["messages"] = double(messages);
}
BENCHMARK(BM_ScanBreaksWithWebPages)->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
