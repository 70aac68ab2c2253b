// SPDX-License-Identifier: GPL-3.0-or-later
#include "radio/radio.h"

#include "core/messages.h"
#include "core/state.h"
#include "core/window_port.h"
#include "files/actlog.h"
#include "os/serial_device.h"
#include "radio/serial.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

radio_return radio_return_data;
Shared<uint8_t> msr;

namespace {

constexpr uint8_t LINE_LEVEL = LINE_SIGNAL_LEVEL; // a signal seen only on carrier detect
constexpr uint8_t MAX_LEVEL = SIGNAL_LEVEL_MAX;

// start_radio threads still running; stop_radio waits for them so a stop
// never overtakes the start of the same radio. Made once, never destroyed.
struct StartsRunning {
    std::mutex m;
    std::condition_variable cv;
    int count = 0;
};

StartsRunning& starts_running()
{
    static auto* s = new StartsRunning;
    return *s;
}

// What the protocol's signal routine is asked (see SignalAsk).
int signal_argument(SignalAsk kind, int ask, int gate)
{
    switch (kind) {
    case SignalAsk::Gate:
        return gate;
    case SignalAsk::Always:
        return 1;
    case SignalAsk::Software:
        break;
    }
    return ask;
}

// Fast pace: when the squelch of a retuned radio tells of the new
// frequency. A receiver's squelch (its line or its answer) trails its
// tuning; until the slot's settle time has passed since the tuning reached
// the radio it may still show the frequency before.
using Clock = std::chrono::steady_clock;
std::atomic<Clock::rep> squelch_settles_at{0};

void note_tuning()
{
    if (link_pace != PACE_FAST) return;
    const Clock::time_point reached = selected_driver().own_link ? Clock::now() : last_command_arrival();
    squelch_settles_at = (reached + std::chrono::milliseconds(settle_delay)).time_since_epoch().count();
}

void wait_for_squelch()
{
    if (link_pace == PACE_FAST) std::this_thread::sleep_until(Clock::time_point(Clock::duration(squelch_settles_at)));
}

// The level from the carrier-detect line and/or the radio's report.
void read_signal_level()
{
    wait_for_squelch();
    msr_update();
    uint8_t line = (msr & MSR_DCD) ? LINE_LEVEL : 0;
    int setting = radio_signal[radio_select];
    int ask = setting == SIGNAL_SOFTWARE;
    int gate = setting == SIGNAL_SOFTWARE || (setting != SIGNAL_HARDWARE && line == LINE_LEVEL);
    if (setting == SIGNAL_SOFTWARE) {
        signal_strength = 0;
    } else {
        signal_strength = line; // the line level is the default answer
        radio_return_data.flags = RR_SIGNAL;
        radio_return_data.signal = line;
    }
    if (setting == SIGNAL_HARDWARE) return;
    const radio_driver& driver = selected_driver();
    if (driver.signal) driver.signal(signal_argument(driver.signal_ask, ask, gate));
    if (radio_return_data.flags & RR_SIGNAL)
        signal_strength = std::min<uint8_t>(uint8_t(radio_return_data.signal), MAX_LEVEL);
    else
        signal_strength = last_logged_signal;
    reply_taken();
}

// In SCAN and SEARCH a channel whose tone settings name the heard tone is
// kept quiet.
bool tone_silences()
{
    if (scan_mode_ndx == MODE_MANUAL || vfo_tone == 0 || !plon) return false;
    int ch = memory_channel;
    if (ch < 0 || ch >= CHANNEL_COUNT) return false;
    int tone = vfo_tone;
    return plon[ch] == tone || ploff1[ch] == tone || ploff2[ch] == tone;
}

// A squelch break begins: note where and when for the activity log.
void open_log_record()
{
    get_vfo_freq();
    log_data.channel = memory_channel;
    log_data.frequency = vfo_freq;
    log_data.modulation = vfo_mode;
    log_data.start = uint32_t(std::time(nullptr));
    log_data.mode = scan_mode_ndx;
    log_data.strength = signal_strength;
    log_record_opened();
}

// The signal now: the radio's level (or the simulated one without a
// port), unless the threshold or a tone silences it.
void read_signal()
{
    if (radio_simulated())
        signal_strength = uint8_t(signal_sim);
    else
        read_signal_level();
    if (signal_limit >= int32_t(signal_strength)) signal_strength = 0;
    if (signal_strength != 0) tone_check();
    if (tone_silences()) signal_strength = 0;
}

} // namespace

bool radio_simulated()
{
    return com_handle == 0 && !selected_driver().own_link;
}

std::string radio_memory_refusal(int slot)
{
    const radio_driver& driver = protocol_driver(radio_protocol[slot]);
    if (driver.memory_refusal) return driver.memory_refusal(slot);
    return driver.memory_commands ? std::string()
                                  : std::string("The ") + driver.display_name + " has no memory channels";
}

void return_to_vfo()
{
    uint8_t flags = radio_return_data.flags;
    if (flags & RR_FREQ) vfo_freq = radio_return_data.freq;
    if (flags & RR_MODE) vfo_mode = uint8_t(radio_return_data.mode);
    if (flags & RR_ANT) vfo_ant = radio_return_data.antenna;
    reply_taken();
}

namespace {

// Runs one routine of the selected driver on a clean reply.
void operate(radio_routine radio_driver::*routine)
{
    radio_return_data.flags = 0;
    (selected_driver().*routine)();
}

} // namespace

void store_memory()
{
    operate(&radio_driver::store);
    return_to_vfo();
}

void get_mem_info()
{
    operate(&radio_driver::get_mem);
    return_to_vfo();
}

void select_mem_chan()
{
    operate(&radio_driver::select_mem);
    note_tuning();
    window_port().post(Window::Main, UM_SHOW_MEMORY);
    return_to_vfo();
}

void select_vfo()
{
    operate(&radio_driver::select_vfo);
    reply_taken();
}

void get_vfo_freq()
{
    operate(&radio_driver::get_vfo_freq);
    return_to_vfo();
}

void set_vfo_freq()
{
    operate(&radio_driver::set_vfo_freq);
    note_tuning();
    return_to_vfo();
}

void signal_check(bool confirm_break)
{
    last_logged_signal = signal_strength;
    radio_return_data.flags = 0;
    if (signal_sim < 0) {
        // The window asked for a reset; the window's own variables are
        // written here, on the mode thread.
        signal_limit = -1;
        signal_reset(1);
        signal_sim = 0;
        return;
    }
    read_signal();
    // A squelch that opens just after a retune may still be the frequency
    // before's: at the fast pace the break counts only when it holds on a
    // second read after the settle time (none: the squelch follows at once).
    if (confirm_break && link_pace == PACE_FAST && settle_delay != 0 && last_logged_signal == 0 &&
        signal_strength != 0) {
        os_sleep(settle_delay);
        read_signal();
    }
    if (signal_strength == last_logged_signal) return;
    show_signal();
    if (last_logged_signal == 0)
        open_log_record();
    else if (signal_strength == 0)
        logout();
}

void signal_reset(int flag)
{
    if (signal_strength != 0) logout(); // the open break ends
    last_logged_signal = flag ? uint8_t(0) : uint8_t(signal_strength);
    signal_strength = 0;
    vfo_tone = 0;
    show_signal();
}

void msr_update()
{
    os_yield();
    msr = serial_modem_status();
    window_port().post(Window::Main, UM_MODEM_STATUS);
}

void tone_check() {}

void unsolicited(int flag)
{
    if (selected_driver().own_link) {
        // Such a radio tells nothing by itself: MANUAL follows it by asking.
        if (flag) {
            get_vfo_freq();
            window_port().post(Window::Main, UM_SHOW_VFO);
        }
        return;
    }
    if (!flag) {
        serial_req(SREQ_LISTEN, nullptr, 0, 0, 0);
        return;
    }
    // Only what this listen brings is applied, never a reply already used.
    radio_return_data.flags = 0;
    serial_req(SREQ_LISTEN, nullptr, 0, 0xFF, 0);
    return_to_vfo();
    window_port().post(Window::Main, UM_SHOW_VFO);
    os_sleep(32);
}

namespace {

void start_finished()
{
    StartsRunning& s = starts_running();
    std::lock_guard lock(s.m);
    --s.count;
    s.cv.notify_all();
}

} // namespace

void start_radio()
{
    selected_driver().start();
    signal_limit = 0;
    signal_reset(1);
}

ThreadId start_radio_thread()
{
    // Counted before the thread exists, so a stop_radio that comes first
    // still waits for this start.
    StartsRunning& s = starts_running();
    {
        std::lock_guard lock(s.m);
        ++s.count;
    }
    ThreadId id = os_start_thread([] {
        start_radio();
        start_finished();
    });
    if (id == 0) start_finished();
    return id;
}

void wait_radio_started()
{
    StartsRunning& s = starts_running();
    std::unique_lock lock(s.m);
    s.cv.wait(lock, [&] { return s.count == 0; });
}

int stop_radio()
{
    wait_radio_started();
    return selected_driver().stop();
}
