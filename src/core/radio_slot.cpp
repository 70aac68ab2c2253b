// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/radio_slot.h"

#include <algorithm>
#include <cstdio>

// Moves one radio slot's settings between the per-radio tables and a radio_slot record.
// slot_settings copies a slot out and set_slot_settings stores it back, limiting pace and settle
// time on the way. The profile code reads a slot, corrects the copy and writes it back.
const char* const signal_names[SIGNAL_CHOICES] = {"hardware", "software", "both"};

radio_slot slot_settings(int s)
{
    radio_slot r{};
    std::snprintf(r.name, sizeof r.name, "%s", radio_name[s]);
    r.baud = radio_baud[s];
    r.com = radio_com[s];
    r.txadr = radio_txadr[s];
    r.flow = radio_flow[s];
    r.max_channel = radio_chan[s];
    r.origin = radio_origin[s];
    r.protocol = radio_protocol[s];
    r.data_bits = radio_bits[s];
    r.stop_bits = radio_stop[s];
    r.signal = radio_signal[s];
    r.send_delay = radio_delay[s];
    r.max_freq = radio_top[s];
    r.min_freq = radio_bot[s];
    r.pace = radio_pace[s];
    r.settle = radio_settle[s];
    return r;
}

// radio_model and radio_device are not in the record, so they keep their values. The caller must
// pass `s` in 0..7, as nothing checks it.
void set_slot_settings(int s, const radio_slot& r)
{
    std::snprintf(radio_name[s], RADIO_NAME_LEN, "%s", r.name);
    radio_baud[s] = r.baud;
    radio_com[s] = r.com;
    radio_txadr[s] = r.txadr;
    radio_flow[s] = r.flow;
    radio_chan[s] = r.max_channel;
    radio_origin[s] = r.origin;
    radio_protocol[s] = r.protocol;
    radio_bits[s] = r.data_bits;
    radio_stop[s] = r.stop_bits;
    radio_top[s] = r.max_freq;
    radio_bot[s] = r.min_freq;
    radio_signal[s] = uint16_t(r.signal);
    radio_delay[s] = r.send_delay;
    radio_pace[s] = r.pace == PACE_DESIGN ? PACE_DESIGN : PACE_FAST;
    // 1500 is stored as 1000.
    radio_settle[s] = std::min<uint16_t>(r.settle, SETTLE_MAX_MS);
}
