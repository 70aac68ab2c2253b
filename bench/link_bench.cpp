// SPDX-License-Identifier: GPL-3.0-or-later
// The serial link's own cost, against a pseudo-terminal radio that answers
// every command at once.
//
// A request's wall time is mostly the link's fixed pauses (32 ms after a
// write, the reader's 32 ms poll, the post-send delay, here 0) and the wire
// time (none on a pseudo-terminal). The reply is in the ring before the
// pause after the write ends, so the wall time beyond that pause is the
// link's own overhead (ms_beyond_pauses, target under 2 ms); cpu_ms is the
// processor time of the whole process per request. For a link with an open
// port and no requests, core_percent is the share of one core it uses
// (target under 1%).
#include "core/state.h"
#include "os/serial_device.h"
#include "radio/radio.h"
#include "radio/serial.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr double WRITE_PAUSE_MS = 32; // the link's pause after writing a command

// The radio: one byte back for every chunk of command bytes (any byte is a
// whole reply for the LOCAL packet reader).
class AnsweringPeer {
public:
    // A silent peer has no thread, so it costs nothing while idle.
    explicit AnsweringPeer(bool answer)
    {
        termios raw{};
        cfmakeraw(&raw);
        char name[256];
        if (openpty(&master_, &slave_, name, &raw, nullptr) == 0) path_ = name;
        if (answer) thread_ = std::thread([this] { run(); });
    }
    ~AnsweringPeer()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(master_);
        ::close(slave_);
    }
    const std::string& path() const { return path_; }

private:
    void run()
    {
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char buf[256];
            if (::read(master_, buf, sizeof buf) > 0) (void)!::write(master_, "*", 1);
        }
    }

    int master_ = -1, slave_ = -1;
    std::string path_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

double process_cpu_ms()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The LOCAL slot on the peer's terminal at 19200 baud.
bool open_local_radio(const std::string& path)
{
    init_radio_slots();
    radio_select = PROT_LOCAL;
    radio_com[PROT_LOCAL] = 1;
    radio_baud[PROT_LOCAL] = 5;
    char_delay = 0;
    std::snprintf(com_device[0], COM_DEVICE_LEN, "%s", path.c_str());
    if (start_serial_port_thread() == 0) return false;
    serial_req(SREQ_OPEN, nullptr, 0, 0, KEEP_WAIT);
    return com_handle != 0;
}

void close_radio()
{
    radio_com[PROT_LOCAL] = 0;
    serial_req(SREQ_OPEN, nullptr, 0, 0, KEEP_WAIT);
}

void BM_LinkRequest(benchmark::State& state)
{
    AnsweringPeer peer(true);
    if (!open_local_radio(peer.path())) {
        state.SkipWithError("the pseudo-terminal could not be opened");
        return;
    }
    static const char command[] = "F?";
    keep_wait(0);
    double cpu0 = process_cpu_ms();
    auto wall0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        serial_req(SREQ_SEND, command, 2, RR_FREQ, KEEP_WAIT);
        reply_taken(); // as the radio operations hand the reply back
    }
    double n = double(state.iterations());
    double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
    state.counters["ms_beyond_pauses"] = wall / n - WRITE_PAUSE_MS;
    state.counters["cpu_ms"] = (process_cpu_ms() - cpu0) / n;
    if (comm_lost) state.SkipWithError("the radio stopped answering");
    close_radio();
}
BENCHMARK(BM_LinkRequest)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_IdleLink(benchmark::State& state)
{
    AnsweringPeer peer(false);
    if (!open_local_radio(peer.path())) {
        state.SkipWithError("the pseudo-terminal could not be opened");
        return;
    }
    double cpu0 = process_cpu_ms();
    auto wall0 = std::chrono::steady_clock::now();
    for (auto _ : state) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
    state.counters["core_percent"] = 100.0 * (process_cpu_ms() - cpu0) / wall;
    close_radio();
}
BENCHMARK(BM_IdleLink)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace
