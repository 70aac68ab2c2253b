// SPDX-License-Identifier: GPL-3.0-or-later
#include "radio/radio.h"

#include "core/messages.h"
#include "core/state.h"
#include "core/window_port.h"
#include "files/actlog.h"
#include "os/serial_device.h"
#include "radio/aor2500.h"
#include "radio/aor3000.h"
#include "radio/aor8000.h"
#include "radio/hamlib.h"
#include "radio/hamlib_rig.h"
#include "radio/icom.h"
#include "radio/kenwood.h"
#include "radio/local.h"
#include "radio/serial.h"

#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <iterator>
#include <mutex>

radio_return radio_return_data;
Shared<uint8_t> msr;

// ORDER PROTOCOL: ICOM, KENWOOD, AOR3000, AOR8000, AOR2500, OPTOSCAN, LOCAL, HAMLIB.
start_routine start_radio_routines[] = {
    icom_start,    // ICOM
    kenwood_start, // KENWOOD
    aor3000_start, // AOR3000
    aor8000_start, // AOR8000
    aor2500_start, // AOR2500
    opto_start,    // OPTOSCAN
    local_start,   // LOCAL
    hamlib_start,  // HAMLIB
};
stop_routine stop_radio_routines[] = {
    icom_stop,    // ICOM
    kenwood_stop, // KENWOOD
    aor3000_stop, // AOR3000
    aor8000_stop, // AOR8000
    aor2500_stop, // AOR2500
    opto_stop,    // OPTOSCAN
    local_stop,   // LOCAL
    hamlib_stop,  // HAMLIB
};
packet_routine read_radio_routines[] = {
    icom_packet,    // ICOM
    kenwood_packet, // KENWOOD
    aor3000_packet, // AOR3000
    aor8000_packet, // AOR8000
    aor2500_packet, // AOR2500
    icom_packet,    // OPTOSCAN
    local_packet,   // LOCAL
    hamlib_packet,  // HAMLIB
};
signal_routine signal_routines[] = {
    icom_signal,    // ICOM
    kenwood_signal, // KENWOOD
    aor3000_signal, // AOR3000
    aor8000_signal, // AOR8000
    aor8000_signal, // AOR2500
    opto_signal,    // OPTOSCAN
    nullptr,        // LOCAL has none
    hamlib_signal,  // HAMLIB
};
static_assert(std::size(start_radio_routines) == PROTOCOL_COUNT);
static_assert(std::size(stop_radio_routines) == PROTOCOL_COUNT);
static_assert(std::size(read_radio_routines) == PROTOCOL_COUNT);
static_assert(std::size(signal_routines) == PROTOCOL_COUNT);

namespace {

constexpr uint8_t LINE_LEVEL = 9; // a signal seen only on carrier detect
constexpr uint8_t MAX_LEVEL = 12;

// Detection settings in radio_signal.
constexpr int SIGNAL_HARDWARE = 0;
constexpr int SIGNAL_SOFTWARE = 1;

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

// What the protocol's signal routine is asked: `ask` (software only) or
// `gate` (software only, or both with carrier detect high), or always 1.
int signal_argument(int protocol, int ask, int gate)
{
    switch (protocol) {
    case PROT_AOR3000:
    case PROT_AOR2500:
        return gate;
    case PROT_AOR8000:
        return 1;
    default: // ICOM, KENWOOD, OPTOSCAN
        return ask;
    }
}

// The level from the carrier-detect line and/or the radio's report.
void read_signal_level()
{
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
    int protocol = selected_protocol();
    if (signal_routine routine = signal_routines[protocol]) routine(signal_argument(protocol, ask, gate));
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
}

} // namespace

int selected_protocol()
{
    int p = radio_protocol[radio_select];
    return p < PROTOCOL_COUNT ? p : PROT_LOCAL;
}

bool protocol_opens_own_link(int protocol)
{
    return protocol == PROT_HAMLIB;
}

std::string radio_memory_refusal(int slot)
{
    switch (radio_protocol[slot]) {
    case PROT_OPTOSCAN:
        return "The OptoScan has no memory channels";
    case PROT_HAMLIB: {
        hamlib_facts facts;
        return hamlib_model_facts(radio_model[slot], facts) ? facts.memory_refusal : std::string();
    }
    default:
        return {};
    }
}

void return_to_vfo()
{
    uint8_t flags = radio_return_data.flags;
    if (flags & RR_FREQ) vfo_freq = radio_return_data.freq;
    if (flags & RR_MODE) vfo_mode = uint8_t(radio_return_data.mode);
    if (flags & RR_ANT) vfo_ant = radio_return_data.antenna;
    reply_taken();
}

// The switch-dispatched operations. A protocol without a case of its own is
// served by LOCAL.
void store_memory()
{
    radio_return_data.flags = 0;
    switch (selected_protocol()) {
    case PROT_ICOM:
        icom_store();
        break;
    case PROT_OPTOSCAN:
        opto_store();
        break;
    case PROT_KENWOOD:
        kenwood_store();
        break;
    case PROT_AOR3000:
        aor3000_store();
        break;
    case PROT_AOR8000:
    case PROT_AOR2500:
        aor8000_store();
        break;
    case PROT_HAMLIB:
        hamlib_store();
        break;
    default:
        local_store();
    }
    return_to_vfo();
}

void get_mem_info()
{
    radio_return_data.flags = 0;
    switch (selected_protocol()) {
    case PROT_ICOM:
        icom_get_mem();
        break;
    case PROT_OPTOSCAN:
        opto_get_mem();
        break;
    case PROT_KENWOOD:
        kenwood_get_mem();
        break;
    case PROT_AOR3000:
        aor3000_get_mem();
        break;
    case PROT_AOR8000:
        aor8000_get_mem();
        break;
    case PROT_AOR2500:
        aor2500_get_mem();
        break;
    case PROT_HAMLIB:
        hamlib_get_mem();
        break;
    default:
        local_get_mem();
    }
    return_to_vfo();
}

void select_mem_chan()
{
    radio_return_data.flags = 0;
    switch (selected_protocol()) {
    case PROT_ICOM:
        icom_select_mem();
        break;
    case PROT_OPTOSCAN:
        opto_select_mem();
        break;
    case PROT_KENWOOD:
        kenwood_select_mem();
        break;
    case PROT_AOR3000:
        aor3000_select_mem();
        break;
    case PROT_AOR8000:
        aor8000_select_mem();
        break;
    case PROT_AOR2500:
        aor2500_select_mem();
        break;
    case PROT_HAMLIB:
        hamlib_select_mem();
        break;
    default:
        local_select_mem();
    }
    window_port().post(Window::Main, UM_SHOW_MEMORY);
    return_to_vfo();
}

void select_vfo()
{
    radio_return_data.flags = 0;
    switch (selected_protocol()) {
    case PROT_ICOM:
    case PROT_OPTOSCAN:
        icom_select_vfo();
        break;
    case PROT_KENWOOD:
        kenwood_select_vfo();
        break;
    case PROT_AOR3000:
        aor3000_select_vfo();
        break;
    case PROT_AOR8000:
        aor8000_select_vfo();
        break;
    case PROT_AOR2500:
        aor2500_select_vfo();
        break;
    case PROT_HAMLIB:
        hamlib_select_vfo();
        break;
    default:
        local_select_vfo();
    }
    reply_taken();
}

void get_vfo_freq()
{
    radio_return_data.flags = 0;
    switch (selected_protocol()) {
    case PROT_ICOM:
    case PROT_OPTOSCAN:
        icom_get_vfo_freq();
        break;
    case PROT_KENWOOD:
        kenwood_get_vfo_freq();
        break;
    case PROT_AOR3000:
        aor3000_get_vfo_freq();
        break;
    case PROT_AOR8000:
        aor8000_get_vfo_freq();
        break;
    case PROT_AOR2500:
        aor2500_get_vfo_freq();
        break;
    case PROT_HAMLIB:
        hamlib_get_vfo_freq();
        break;
    default:
        local_get_vfo_freq();
    }
    return_to_vfo();
}

void set_vfo_freq()
{
    radio_return_data.flags = 0;
    switch (selected_protocol()) {
    case PROT_ICOM:
    case PROT_OPTOSCAN:
        icom_set_vfo_freq();
        break;
    case PROT_KENWOOD:
        kenwood_set_vfo_freq();
        break;
    case PROT_AOR3000:
        aor3000_set_vfo_freq();
        break;
    case PROT_AOR8000:
        aor8000_set_vfo_freq();
        break;
    case PROT_AOR2500:
        aor2500_set_vfo_freq();
        break;
    case PROT_HAMLIB:
        hamlib_set_vfo_freq();
        break;
    default:
        local_set_vfo_freq();
    }
    return_to_vfo();
}

void signal_check()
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
    if (com_handle == 0 && !protocol_opens_own_link(selected_protocol()))
        signal_strength = uint8_t(signal_sim);
    else
        read_signal_level();
    if (signal_limit >= int32_t(signal_strength)) signal_strength = 0;
    if (signal_strength != 0) tone_check();
    if (tone_silences()) signal_strength = 0;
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
    if (protocol_opens_own_link(selected_protocol())) {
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
    start_radio_routines[selected_protocol()]();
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
    return stop_radio_routines[selected_protocol()]();
}
