// SPDX-License-Identifier: GPL-3.0-or-later
// Every channel and bank filled with varied data, for round trips of the
// frequency file and its benchmark. Needs svc_heap_create() first; leaves
// every 50th channel empty and 1000 channels without a description.
#pragma once

#include "core/freqtext.h"
#include "core/state.h"

#include <string>

inline void fill_full_tables()
{
    init_scan_data(CHANNEL_COUNT);
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
        if (ch % 50 == 0) continue;
        frequency[ch] = uint32_t(ch) * 7919u % 999999999u + 1;
        modulation[ch] = uint8_t(ch % 9);
        count[ch] = uint32_t(ch) * 400000u;
        duration[ch] = uint32_t(ch) * 3u;
        strength[ch] = uint8_t(ch % 13);
        time_stamp[ch] = 1700000000u + uint32_t(ch);
        plon[ch] = uint8_t(ch % 256);
        ploff1[ch] = uint8_t(ch % 53);
        ploff2[ch] = uint8_t(255 - ch % 256);
        c_flags[ch] = uint8_t(ch % 32 & ~CF_WRITTEN);
        if (ch % 10 != 5) {
            std::string d = "Ch " + std::to_string(ch) + " " + std::string(size_t(ch % 70 + 1), 'd');
            svcenter(service[ch], d.c_str());
        }
    }
    for (int b = 0; b < BANK_COUNT; ++b) {
        scan_bank& sc = scanlog[b];
        sc.enabled = b % 3 != 0;
        sc.first = b * 100;
        sc.last = b * 100 + 99;
        search_bank& se = searchlog[b];
        se.enabled = b % 4 != 0;
        se.start = 100000u * uint32_t(b + 1);
        se.end = 100000u * uint32_t(b + 2);
        se.step = uint32_t(b + 1);
        se.mode = uint8_t(b % 8);
        svcenter(b % 2 ? sc.service : se.service, ("Bank " + std::to_string(b)).c_str());
    }
}
