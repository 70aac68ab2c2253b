// SPDX-License-Identifier: GPL-3.0-or-later
// The link's pace against a radio paced like a real cable: the simulated
// radio (kestravo-radiosim --wire-pace) holds every byte for its time on a
// 9600-baud wire, 10 bits a byte. Each figure is printed beside the limit
// the wire itself sets for the same bytes:
//
// - SCAN of 100 channels (ICOM watched by its carrier-detect line or by its
//   squelch answers, with acknowledgements; Kenwood; AR8000) against a
//   radio whose squelch follows the tuning at once or 20 ms late (the
//   second argument), with the protocol's settle time or, as the third
//   argument, another (0: the first squelch read counts). Three channels
//   carry a signal. channels_per_s is the rate at which the radio was
//   tuned, as the simulator counted it (announced_per_s what the program
//   showed), wire_channels_per_s what the wire allows for the bytes of a
//   channel; hits counts the signal channels where a break was counted and
//   misplaced the breaks counted on a channel without a signal;
// - the same ICOM SCAN natively and through Hamlib's ICOM backend
//   (IC-R8500), which pays the library's own exchanges;
// - LOAD ALL of 100 ICOM channels: seconds, wire_seconds and their ratio;
// - one kestravo-radio get-freq over ICOM: first_to_last_ms from the first
//   byte on the line to the last, and wire_ms.
//
// The first argument is the pace: 0 fixed, 1 fast.
#include "core/freqtext.h"
#include "core/messages.h"
#include "core/state.h"
#include "core/window_port.h"
#include "engine/modes.h"
#include "os/serial_device.h"
#include "os/thread.h"
#include "program/startup.h"
#include "radio/drivers.h"
#include "radio/radio.h"
#include "radio/serial.h"
#include "support/fake_lines.h"
#include "support/radiosim.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int CHANNELS = 100;
constexpr int BAUD_9600 = 4;          // index into baud_rates
constexpr double BYTES_PER_S = 960.0; // 9600 baud, 10 bits a byte
constexpr int SLOT = RADIO_SLOTS - 1; // the spare slot, set up per run

// Stands in for the windows: answers the signal meter at once, stops the
// running mode after `limit` channels were shown, and locks out a channel
// where a break begins, as a user would, so that SCAN goes on past it.
class ChannelCounter : public WindowPort {
public:
    long limit = LONG_MAX;
    int16_t mode = MODE_SCAN;
    std::atomic<long> seen{0};

    ChannelCounter() { set_window_port(this); }
    ~ChannelCounter() override { set_window_port(nullptr); }
    void post(Window, int msg, long, long, std::string) override
    {
        if (msg == UM_SHOW_SIGNAL) {
            if (signal_strength != 0 && mode == MODE_SCAN) c_flags[memory_channel] &= uint8_t(~CF_VALID);
            signal_dply_complete.post();
        }
        if (msg == UM_SHOW_MEMORY && ++seen >= limit) die_flag[mode] = 1;
    }
};

// The simulator whose squelch the ports' carrier-detect line shows: a
// pseudo-terminal has no such line, so it is asked for it.
struct {
    RadioSim* sim = nullptr;
    long asked = 0; // "carrier" lines asked for
} line_source;

uint8_t sim_carrier()
{
    RadioSim* sim = line_source.sim;
    if (!sim) return 0;
    const std::string head = "carrier " + std::to_string(++line_source.asked) + ":";
    sim->command("carrier");
    if (!sim->wait_for_line(head)) return 0;
    const std::string& line = sim->lines().back();
    return line.rfind(head, 0) == 0 && std::atoi(line.c_str() + head.size()) > 0 ? MSR_DCD : 0;
}

// The simulator is found beside the benchmark unless KESTRAVO_BUILD_DIR
// names another folder.
void find_tools()
{
    if (std::getenv("KESTRAVO_BUILD_DIR")) return;
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return;
    std::string dir(exe, size_t(n));
    setenv("KESTRAVO_BUILD_DIR", dir.substr(0, dir.rfind('/')).c_str(), 1);
}

// How the ICOM radio is watched: the carrier-detect line (the slot's
// setting), its squelch state natively, or its squelch through Hamlib.
enum class Watch { slot, squelch, hamlib };
constexpr int HAMLIB_ICR8500 = 3042;

// The slot of `protocol` (its initial settings) on the simulator's terminal
// at 9600 baud and `pace`, opened and started.
bool open_radio(const std::string& path, uint16_t protocol, uint16_t pace, Watch watch = Watch::slot, int settle = -1)
{
    static bool once = [] {
        svc_heap_create();
        start_serial_port_thread();
        fake_lines().modem_source = sim_carrier;
        return true;
    }();
    (void)once;
    init_state_values();
    init_radio_slots();
    init_scan_data(CHANNEL_COUNT);
    int initial = 0;
    while (initial < RADIO_SLOTS - 1 && radio_protocol[initial] != protocol) ++initial;
    radio_protocol[SLOT] = protocol;
    radio_signal[SLOT] = radio_signal[initial];
    radio_txadr[SLOT] = radio_txadr[initial];
    radio_com[SLOT] = 1;
    radio_baud[SLOT] = BAUD_9600;
    radio_bits[SLOT] = 8;
    radio_stop[SLOT] = 0;
    radio_flow[SLOT] = 0;
    radio_origin[SLOT] = 0;
    radio_chan[SLOT] = CHANNELS - 1;
    radio_pace[SLOT] = pace;
    radio_settle[SLOT] = settle >= 0 ? uint16_t(settle) : protocol_driver(protocol).defaults.settle;
    unsetenv("KESTRAVO_COM1");
    std::snprintf(com_device[0], COM_DEVICE_LEN, "%s", path.c_str());
    radio_select = SLOT;
    char_delay = 0;
    link_pace = pace;
    settle_delay = radio_settle[SLOT];
    radio_memory_min = 0;
    radio_memory_max = CHANNELS - 1;
    scan_speed = 0;
    priority_interval = 600000;
    ack = 1;
    scan_suspend.post();
    if (watch != Watch::slot) radio_signal[SLOT] = 1; // "Software only"
    if (watch == Watch::hamlib) {
        radio_protocol[SLOT] = PROT_HAMLIB;
        radio_model[SLOT] = HAMLIB_ICR8500;
        std::snprintf(radio_device[SLOT], RADIO_DEVICE_LEN, "%s", path.c_str());
        radio_com[SLOT] = 0; // Hamlib opens the terminal
    }
    serial_req(SREQ_OPEN, nullptr, 0, 0, KEEP_WAIT);
    if (com_handle == 0 && watch != Watch::hamlib) return false;
    start_radio();
    return true;
}

void close_radio()
{
    stop_radio();
    radio_com[SLOT] = 0;
    serial_req(SREQ_OPEN, nullptr, 0, 0, KEEP_WAIT);
    com_device[0][0] = '\0';
}

// The simulator of `protocol`, wire-paced, with `more` options; false with
// the reason set. Its squelch is the ports' carrier-detect line.
bool start_sim(RadioSim& sim, const std::string& protocol, benchmark::State& state, std::vector<std::string> more = {})
{
    find_tools();
    std::string why;
    std::vector<std::string> options = {"--protocol", protocol, "--wire-pace", "--channels", std::to_string(CHANNELS)};
    options.insert(options.end(), more.begin(), more.end());
    if (!sim.start(options, why)) {
        state.SkipWithError(why.c_str());
        return false;
    }
    line_source.sim = &sim;
    line_source.asked = 0;
    return true;
}

// The simulator's next "span N: T ms, B bytes, K tunings".
bool read_span(RadioSim& sim, double& ms, long& bytes, long& tunings)
{
    long spans = 0; // the simulator numbers its spans from 1
    for (const std::string& line : sim.lines())
        if (line.rfind("span ", 0) == 0) ++spans;
    const std::string head = "span " + std::to_string(spans + 1) + ":";
    sim.command("span");
    if (!sim.wait_for_line(head)) return false;
    for (auto it = sim.lines().rbegin(); it != sim.lines().rend(); ++it)
        if (it->rfind(head, 0) == 0)
            return std::sscanf(it->c_str() + head.size(), "%lf ms, %ld bytes, %ld tunings", &ms, &bytes, &tunings) == 3;
    return false;
}

// What one run of `work` took: the program's wall time, and the line's
// busy time and bytes as the simulator saw them. Commands nothing answers
// may still be on their way when the program is done (a pseudo-terminal
// takes them at once), so the run has reached the radio only when the line
// is through with them: its time is the longer of the two.
struct Run {
    double seconds = 0;
    double program_seconds = 0;
    long bytes = 0;
    long tunings = 0;
};

template <typename Work>
bool measure(RadioSim& sim, Work work, Run& run)
{
    double ms;
    long bytes, tunings;
    if (!read_span(sim, ms, bytes, tunings)) return false; // the count starts afresh
    auto t0 = Clock::now();
    work();
    run.program_seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    os_sleep(300);
    if (!read_span(sim, ms, bytes, tunings)) return false;
    run.seconds = std::max(run.program_seconds, ms / 1000.0);
    run.bytes = bytes;
    run.tunings = tunings;
    return true;
}

// The channels with a signal, and its text for the simulator.
constexpr int SIGNAL_CHANNELS[] = {10, 40, 70};

uint32_t channel_frequency(int ch)
{
    return 14000000u + uint32_t(ch) * 2500u;
}

void BM_Scan(benchmark::State& state, const std::string& protocol, uint16_t prot, Watch watch = Watch::slot)
{
    const auto pace = uint16_t(state.range(0));
    const long lag_ms = state.range(1);
    const int settle = int(state.range(2));
    std::vector<std::string> options = {"--squelch-lag", std::to_string(lag_ms)};
    for (int ch : SIGNAL_CHANNELS) options.insert(options.end(), {"--signal", freq_text(channel_frequency(ch)) + "=7"});
    RadioSim sim;
    if (!start_sim(sim, protocol, state, options)) return;
    if (!open_radio(sim.path(), prot, pace, watch, settle)) {
        state.SkipWithError("the simulator's terminal could not be opened");
        return;
    }
    memory_select = 1;
    minmemory = 0;
    maxmemory = CHANNELS;
    ChannelCounter counter;
    counter.limit = CHANNELS;
    counter.mode = MODE_SCAN;
    scan_mode_ndx = MODE_SCAN;
    Run run;
    for (auto _ : state) {
        for (int ch = 0; ch < CHANNELS; ++ch) {
            frequency[ch] = channel_frequency(ch);
            c_flags[ch] = CF_VALID;
            count[ch] = 0;
        }
        counter.seen = 0;
        die_flag[MODE_SCAN] = 0;
        if (!measure(sim, scan_mode, run)) {
            state.SkipWithError("the simulator did not say how busy the line was");
            return;
        }
    }
    long hits = 0, misplaced = 0;
    for (int ch = 0; ch < CHANNELS; ++ch) {
        const bool signal =
            std::find(std::begin(SIGNAL_CHANNELS), std::end(SIGNAL_CHANNELS), ch) != std::end(SIGNAL_CHANNELS);
        if (signal && count[ch] > 0) ++hits;
        if (!signal) misplaced += count[ch];
    }
    const double bytes = double(run.bytes);
    const double per_s = double(run.tunings) / run.seconds;
    const double wire_per_s = BYTES_PER_S / (bytes / double(std::max(run.tunings, 1L)));
    state.counters["channels_per_s"] = per_s;
    state.counters["announced_per_s"] = double(counter.seen) / run.program_seconds;
    state.counters["wire_channels_per_s"] = wire_per_s;
    state.counters["wire_percent"] = 100.0 * per_s / wire_per_s;
    state.counters["hits"] = double(hits);
    state.counters["misplaced"] = double(misplaced);
    if (comm_lost) state.SkipWithError("the radio stopped answering");
    close_radio();
}

void BM_ScanIcom(benchmark::State& state)
{
    BM_Scan(state, "icom", PROT_ICOM);
}
void BM_ScanKenwood(benchmark::State& state)
{
    BM_Scan(state, "kenwood", PROT_KENWOOD);
}
void BM_ScanAor8000(benchmark::State& state)
{
    BM_Scan(state, "aor8000", PROT_AOR8000);
}
void BM_ScanIcomSquelch(benchmark::State& state)
{
    BM_Scan(state, "icom", PROT_ICOM, Watch::squelch);
}
void BM_ScanIcomThroughHamlib(benchmark::State& state)
{
    BM_Scan(state, "icom", PROT_ICOM, Watch::hamlib);
}
// Pace, squelch lag (ms) and settle time (ms, -1 the protocol's): the fixed
// pauses, the fast pace against a squelch that follows at once and one
// 20 ms late, and that lag with no settle time.
void paces_and_lags(benchmark::internal::Benchmark* b)
{
    b->Args({PACE_FIXED, 0, -1})->Args({PACE_FAST, 0, -1})->Args({PACE_FAST, 20, -1})->Args({PACE_FAST, 20, 0});
    b->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
}
BENCHMARK(BM_ScanIcom)->Apply(paces_and_lags);
BENCHMARK(BM_ScanIcomSquelch)->Apply(paces_and_lags);
// Hamlib keeps its own pace: the argument is only the slot's.
BENCHMARK(BM_ScanIcomThroughHamlib)->Args({PACE_FAST, 0, -1})->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ScanKenwood)->Apply(paces_and_lags);
BENCHMARK(BM_ScanAor8000)->Apply(paces_and_lags);

void BM_LoadAllIcom(benchmark::State& state)
{
    const auto pace = uint16_t(state.range(0));
    RadioSim sim;
    if (!start_sim(sim, "icom", state)) return;
    if (!open_radio(sim.path(), PROT_ICOM, pace)) {
        state.SkipWithError("the simulator's terminal could not be opened");
        return;
    }
    memory_select = 0;
    ChannelCounter counter;
    counter.mode = MODE_LOAD;
    scan_mode_ndx = MODE_LOAD;
    Run run;
    for (auto _ : state) {
        die_flag[MODE_LOAD] = 0;
        if (!measure(sim, load_mode, run)) {
            state.SkipWithError("the simulator did not say how busy the line was");
            return;
        }
    }
    state.counters["seconds"] = run.seconds;
    state.counters["wire_seconds"] = double(run.bytes) / BYTES_PER_S;
    state.counters["wire_ratio"] = run.seconds / (double(run.bytes) / BYTES_PER_S);
    if (comm_lost) state.SkipWithError("the radio stopped answering");
    close_radio();
}
BENCHMARK(BM_LoadAllIcom)->Arg(PACE_FIXED)->Arg(PACE_FAST)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void BM_GetFreqTool(benchmark::State& state)
{
    const bool fast = state.range(0) == PACE_FAST;
    RadioSim sim;
    if (!start_sim(sim, "icom", state)) return;
    const std::string tool = built_tool("kestravo-radio");
    if (tool.empty()) {
        state.SkipWithError("kestravo-radio is not built beside the benchmark");
        return;
    }
    const std::string command = tool + " --protocol icom --port " + sim.path() + " --baud 9600 --pace " +
                                (fast ? "fast" : "fixed") + " get-freq";
    double total_ms = 0, wire_ms = 0;
    int runs = 0;
    for (auto _ : state) {
        double ms;
        long bytes, tunings;
        read_span(sim, ms, bytes, tunings); // nothing yet; starts the count afresh
        int status;
        run_command(command, status);
        if (status != 0 || !read_span(sim, ms, bytes, tunings)) {
            state.SkipWithError("kestravo-radio get-freq failed");
            return;
        }
        total_ms += ms;
        wire_ms = double(bytes) / BYTES_PER_S * 1000.0;
        ++runs;
    }
    state.counters["first_to_last_ms"] = total_ms / runs;
    state.counters["wire_ms"] = wire_ms;
}
BENCHMARK(BM_GetFreqTool)->Arg(PACE_FIXED)->Arg(PACE_FAST)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
