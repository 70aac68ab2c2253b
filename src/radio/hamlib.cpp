// SPDX-License-Identifier: GPL-3.0-or-later
// Hamlib protocol driver.
#include "radio/hamlib.h"

#include "core/messages.h"
#include "core/state.h"
#include "core/window_port.h"
#include "radio/hamlib_rig.h"
#include "radio/radio.h"
#include "radio/serial.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto REOPEN_PERIOD = std::chrono::seconds(1); // as the serial port is opened again

// The radio and its link; only the serial port thread touches them.
struct HamlibLink {
    HamlibRig rig;
    bool started = false; // between start and stop: a lost radio is opened again
    std::optional<Clock::time_point> last_open;
};

HamlibLink& the_link()
{
    static auto* link = new HamlibLink; // made once, never destroyed: the serial thread outlives main
    return *link;
}

hamlib_target slot_target(int slot)
{
    const int baud_ndx = radio_baud[slot] < BAUD_COUNT ? int(radio_baud[slot]) : BAUD_DEFAULT;
    return {radio_model[slot], radio_device[slot], baud_rates[baud_ndx], radio_txadr[slot] & 0xFF};
}

bool open_radio(HamlibLink& link, std::string& why)
{
    link.last_open = Clock::now();
    return link.rig.open(slot_target(radio_select), why);
}

void not_responding()
{
    display_message("Radio Not Responding....");
    comm_lost = 1;
}

// A lost radio is opened again, at most once a second: until then the
// exchange waits, as a request to a silent radio waits out its retries.
bool reopen(HamlibLink& link)
{
    if (link.rig.is_open()) return true;
    if (!link.started) return false;
    if (link.last_open) std::this_thread::sleep_until(*link.last_open + REOPEN_PERIOD);
    std::string why;
    return open_radio(link, why);
}

// Runs one exchange with the radio on the serial port thread.
template <typename Exchange>
hamlib_result exchange(Exchange work)
{
    hamlib_result r = hamlib_result::lost;
    serial_call([&] {
        HamlibLink& link = the_link();
        if (!reopen(link)) {
            if (link.started) not_responding();
            return;
        }
        r = work(link.rig);
        if (r == hamlib_result::lost) {
            link.rig.close();
            not_responding();
            return;
        }
        if (comm_lost == 1) {
            display_message("Radio Link Re-established");
            comm_lost = 0;
        }
        if (r == hamlib_result::refused) comm_refused = 1;
    });
    return r;
}

void refused(const std::string& why)
{
    if (!why.empty()) display_message(why);
}

void report_vfo(uint32_t freq, int mode)
{
    radio_return_data.freq = freq;
    radio_return_data.mode = mode;
    radio_return_data.flags |= RR_FREQ | RR_MODE;
}

} // namespace

void hamlib_start()
{
    serial_call([] {
        HamlibLink& link = the_link();
        link.rig.close();
        link.started = true;
        std::string why;
        if (!open_radio(link, why)) {
            display_message(why);
            window_port().post(Window::Main, UM_PORT_OPEN_FAILED);
        }
    });
}

int hamlib_stop()
{
    serial_call([] {
        HamlibLink& link = the_link();
        link.started = false;
        link.rig.close();
        link.last_open.reset();
    });
    return 0;
}

// Nothing comes in byte by byte: every answer is Hamlib's.
int hamlib_packet()
{
    return 0;
}

void hamlib_signal(int)
{
    int level = 0;
    if (exchange([&](HamlibRig& rig) { return rig.signal(level); }) != hamlib_result::ok) return;
    radio_return_data.signal = level;
    radio_return_data.flags |= RR_SIGNAL;
}

void hamlib_get_vfo_freq()
{
    uint32_t freq = 0;
    int mode = 0;
    if (exchange([&](HamlibRig& rig) { return rig.read_vfo(freq, mode); }) == hamlib_result::ok) report_vfo(freq, mode);
}

void hamlib_set_vfo_freq()
{
    std::string why;
    const uint32_t freq = vfo_freq;
    const int mode = vfo_mode;
    const hamlib_result r = exchange([&](HamlibRig& rig) { return rig.tune(freq, mode, why); });
    if (r == hamlib_result::ok) radio_return_data.flags |= RR_ACK;
    if (r == hamlib_result::refused) refused(why);
}

void hamlib_select_vfo()
{
    const int vfo = vfo_select;
    exchange([&](HamlibRig& rig) { return rig.select_vfo(vfo); });
}

void hamlib_get_mem()
{
    uint32_t freq = 0;
    int mode = 0;
    std::string why;
    const int channel = memory_channel;
    const hamlib_result r = exchange([&](HamlibRig& rig) { return rig.read_channel(channel, freq, mode, why); });
    if (r == hamlib_result::ok) report_vfo(freq, mode);
    if (r == hamlib_result::refused) refused(why);
}

// The radio tunes to what the channel holds; an empty channel tunes nothing.
void hamlib_select_mem()
{
    uint32_t freq = 0;
    int mode = 0;
    std::string why;
    const int channel = memory_channel;
    const hamlib_result r = exchange([&](HamlibRig& rig) {
        hamlib_result read = rig.read_channel(channel, freq, mode, why);
        return read != hamlib_result::ok || freq == 0 ? read : rig.tune(freq, mode, why);
    });
    if (r == hamlib_result::refused) refused(why);
    if (r != hamlib_result::ok) return;
    radio_return_data.flags |= RR_ACK;
    if (freq != 0) report_vfo(freq, mode);
}

void hamlib_store()
{
    std::string why;
    const int channel = memory_channel;
    const uint32_t freq = vfo_freq;
    const int mode = vfo_mode;
    const hamlib_result r = exchange([&](HamlibRig& rig) { return rig.write_channel(channel, freq, mode, why); });
    if (r == hamlib_result::ok) radio_return_data.flags |= RR_ACK;
    if (r == hamlib_result::refused) refused(why);
}

void hamlib_use_model(int slot, int model, const std::string& device)
{
    radio_protocol[slot] = PROT_HAMLIB;
    radio_model[slot] = model;
    std::snprintf(radio_device[slot], RADIO_DEVICE_LEN, "%s", device.c_str());
    radio_com[slot] = 0; // the serial link opens no port: Hamlib does
    radio_signal[slot] = 1; // "Software only": a radio Hamlib drives has no carrier-detect line here
    hamlib_facts facts;
    if (!hamlib_model_facts(model, facts)) return;
    radio_txadr[slot] = uint16_t(facts.civ_address);
    if (facts.first_channel <= facts.last_channel) {
        radio_origin[slot] = facts.first_channel;
        radio_chan[slot] = facts.last_channel;
    }
    if (facts.lowest < facts.highest) {
        radio_bot[slot] = facts.lowest;
        radio_top[slot] = facts.highest;
    }
}

bool hamlib_link_up()
{
    bool open = false;
    serial_call([&] { open = the_link().rig.is_open(); });
    return open;
}

std::string hamlib_memory_refusal(int slot)
{
    hamlib_facts facts;
    return hamlib_model_facts(radio_model[slot], facts) ? facts.memory_refusal : std::string();
}
