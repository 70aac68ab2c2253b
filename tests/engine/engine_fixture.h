// SPDX-License-Identifier: GPL-3.0-or-later
// Shared set-up of the engine tests: initial state, empty tables and banks,
// the LOCAL radio of slot 7 without a port (signals come from signal_sim),
// and a recorder in place of the windows.
#pragma once

#include "core/freqtext.h"
#include "core/state.h"
#include "radio/radio.h"
#include "radio/serial.h"
#include "support/recorder.h"

#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>

// A recorder that also lets a test act when a notification is posted: the
// engine's own posts are the points where a test steers the radio's signal,
// changes settings or asks the thread to stop, in step with the engine.
class HookRecorder : public Recorder {
public:
    std::function<void(int msg)> on_post;

    void post(Window to, int msg, long mp1, long mp2, std::string text) override
    {
        Recorder::post(to, msg, mp1, mp2, std::move(text));
        if (on_post) on_post(msg);
    }
};

class EngineTest : public ::testing::Test {
protected:
    static constexpr int SLOT = 7;

    void SetUp() override
    {
        rec.on_post = nullptr; // a test that starts over drops its hooks and records
        rec.clear();
        svc_heap_create();
        init_state_values();
        init_radio_slots();
        init_scan_data(CHANNEL_COUNT);
        ASSERT_NE(start_serial_port_thread(), 0u);
        radio_select = SLOT;
        radio_chan[SLOT] = 99;
        serial_req(SREQ_OPEN, nullptr, 0, 0, KEEP_WAIT); // no port: a LOCAL radio
        start_radio();
        clear_banks();
        minmemory = 0;
        maxmemory = CHANNEL_COUNT;
        scan_suspend.post(); // the engine runs
    }
    void TearDown() override
    {
        stop_radio();
        os_timer_stop(priority_handle);
        os_timer_stop(delay_handle);
        os_timer_stop(squelch_handle);
        priority_handle = delay_handle = squelch_handle = 0;
        scan_mode_ndx = MODE_MANUAL;
    }

    static void set_channel(int ch, uint32_t freq, uint8_t flags = CF_VALID, uint8_t mode = 0)
    {
        frequency[ch] = freq;
        c_flags[ch] = flags;
        modulation[ch] = mode;
    }
    static void make_valid(std::initializer_list<int> channels)
    {
        for (int ch : channels) set_channel(ch, 10000000u + uint32_t(ch) * 1000u);
    }
    static void scan_bank_range(int b, int first, int last, bool enabled = true)
    {
        scanlog[b].first = first;
        scanlog[b].last = last;
        scanlog[b].enabled = enabled;
    }
    static void search_bank_range(int b, uint32_t start, uint32_t end, uint32_t step, uint8_t mode = 0,
                                  bool enabled = true)
    {
        searchlog[b].start = start;
        searchlog[b].end = end;
        searchlog[b].step = step;
        searchlog[b].mode = mode;
        searchlog[b].enabled = enabled;
    }

    HookRecorder rec;
};
