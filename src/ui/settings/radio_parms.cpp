// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/radio_parms.h"

#include <algorithm>
#include <cstdio>

const char signal_text[SIGNAL_TEXT_COUNT][50] = {"Hardware only", "Software only", "Hardware & Software"};

// ORDER SPEC_COLOR
const char spec_color[SPEC_COLOR_COUNT][20] = {"White", "Black", "Pink", "Cyan", "Yellow", "DarkGray", "Brown"};
const int32_t spec_color_value[SPEC_COLOR_COUNT] = {-2, -1, 3, 5, 6, 8, 14};

int spec_color_entry(int32_t colour)
{
    for (int i = 0; i < SPEC_COLOR_COUNT; ++i)
        if (spec_color_value[i] == colour) return i;
    return 1;
}

int32_t spec_color_from_text(const char* text, int32_t unchanged)
{
    switch (text[0]) {
    case 'B':
        return text[1] == 'l' ? -1 : 14;
    case 'C':
        return 5;
    case 'D':
        return 8;
    case 'P':
        return 3;
    case 'W':
        return -2;
    case 'Y':
        return 6;
    default:
        return unchanged;
    }
}

void init_parms(parm_set& parms)
{
    for (int i = 0; i < RADIO_SLOTS; ++i) {
        radio_parms& p = parms[size_t(i)];
        std::snprintf(p.name, sizeof p.name, "%s", radio_name[i]);
        p.baud = radio_baud[i];
        p.com = radio_com[i];
        p.txadr = radio_txadr[i];
        p.flow = radio_flow[i];
        p.max_channel = radio_chan[i];
        p.origin = radio_origin[i];
        p.protocol = radio_protocol[i];
        p.data_bits = radio_bits[i];
        p.stop_bits = radio_stop[i];
        p.signal = radio_signal[i];
        p.send_delay = radio_delay[i];
        p.max_freq = radio_top[i];
        p.min_freq = radio_bot[i];
        p.pace = radio_pace[i];
        p.settle = radio_settle[i];
        p.model = radio_model[i];
        std::snprintf(p.device, sizeof p.device, "%s", radio_device[i]);
    }
}

void save_parms(const parm_set& parms)
{
    for (int i = 0; i < RADIO_SLOTS; ++i) {
        const radio_parms& p = parms[size_t(i)];
        std::snprintf(radio_name[i], RADIO_NAME_LEN, "%s", p.name);
        radio_baud[i] = p.baud;
        radio_com[i] = p.com;
        radio_txadr[i] = p.txadr;
        radio_flow[i] = p.flow;
        radio_chan[i] = p.max_channel;
        radio_origin[i] = p.origin;
        radio_protocol[i] = p.protocol;
        radio_bits[i] = p.data_bits;
        radio_stop[i] = p.stop_bits;
        radio_top[i] = p.max_freq;
        radio_bot[i] = p.min_freq;
        radio_signal[i] = uint16_t(p.signal);
        radio_delay[i] = p.send_delay;
        radio_pace[i] = p.pace == PACE_DESIGN ? PACE_DESIGN : PACE_FAST;
        radio_settle[i] = std::min<uint16_t>(p.settle, SETTLE_MAX_MS);
        radio_model[i] = p.model;
        std::snprintf(radio_device[i], RADIO_DEVICE_LEN, "%s", p.device);
    }
}

void set_defaults(parm_set& parms)
{
    const radio_parms spare{"spare", 0, 0, 8, 0, 9999, 0, PROT_LOCAL, 8, 2, 0, 0, 999999999, 0, PACE_FAST, 0, 0, ""};
    parms.fill(spare);
    struct Known {
        const char* name;
        uint16_t baud, com;
        int32_t flow, max_channel, origin;
        uint16_t protocol, stop_bits;
        int32_t signal;
        uint16_t send_delay;
        uint32_t max_freq, min_freq;
    };
    // clang-format off
    const Known known[] = {
        // name       baud com flow chan  org protocol       stop sig dly max        min
        {"ICOM",      4,   1,  0,   99,   1,  PROT_ICOM,     0,   0,  0,  999999999, 2500000},
        {"KENWOOD",   3,   1,  1,   99,   0,  PROT_KENWOOD,  2,   0,  0,  999999999, 40},
        {"AOR3000",   4,   1,  1,   399,  0,  PROT_AOR3000,  2,   2,  0,  999999999, 40},
        {"AOR8000",   4,   1,  0,   1000, 0,  PROT_AOR8000,  2,   2,  0,  999999999, 500},
        {"AOR2500",   4,   1,  0,   1984, 0,  PROT_AOR2500,  2,   2,  2,  150000000, 1000},
        {"OPTOSCAN",  4,   1,  0,   0,    0,  PROT_OPTOSCAN, 0,   0,  0,  999999999, 1000},
    };
    // clang-format on
    for (size_t i = 0; i < std::size(known); ++i) {
        const Known& k = known[i];
        radio_parms& p = parms[i];
        std::snprintf(p.name, sizeof p.name, "%s", k.name);
        p.baud = k.baud;
        p.com = k.com;
        p.flow = k.flow;
        p.max_channel = k.max_channel;
        p.origin = k.origin;
        p.protocol = k.protocol;
        p.stop_bits = k.stop_bits;
        p.signal = k.signal;
        p.send_delay = k.send_delay;
        p.max_freq = k.max_freq;
        p.min_freq = k.min_freq;
    }
}
