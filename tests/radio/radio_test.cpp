// SPDX-License-Identifier: GPL-3.0-or-later
#include "radio/radio.h"

#include "core/messages.h"
#include "core/state.h"
#include "files/actlog.h"
#include "os/serial_device.h"
#include "radio/serial.h"
#include "support/radio_link.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <gtest/gtest.h>

namespace {

using Clock = std::chrono::steady_clock;

// A driver's signal routine: notes how it was asked and reports `level`
// (or nothing when `reports` is false).
struct FakeSignal {
    static inline int protocol = -1;
    static inline int argument = -1;
    static inline int32_t level = 7;
    static inline bool reports = true;

    static void routine(int ask)
    {
        protocol = selected_protocol();
        argument = ask;
        if (!reports) return;
        radio_return_data.signal = level;
        radio_return_data.flags |= RR_SIGNAL;
    }
    static void reset()
    {
        protocol = argument = -1;
        level = 7;
        reports = true;
    }
};

class RadioOps : public RadioLinkTest {
protected:
    void SetUp() override
    {
        RadioLinkTest::SetUp();
        init_scan_data(CHANNEL_COUNT);
        FakeSignal::reset();
        for (int p = 0; p < PROT_LOCAL; ++p) radio_drivers[p].signal = FakeSignal::routine;
        radio_signal[SLOT] = 1;
        log_data.frequency = 0;
    }

    // One signal check from a known previous level.
    int check_from(uint8_t previous)
    {
        signal_strength = previous;
        FakeSignal::protocol = FakeSignal::argument = -1;
        signal_check();
        return signal_strength;
    }
};

} // namespace

// What the signal check asks each protocol's driver, by detection setting
// and carrier detect; the fake driver reports 7 and the previous level is 1.
TEST_F(RadioOps, SignalCheckAsksEachProtocolByTheDetectionSetting)
{
    ASSERT_TRUE(open_port());
    struct Row {
        uint16_t protocol;
        int software;        // argument with "Software only"; -1: not asked
        int both_carrier[2]; // argument with "Hardware & Software", carrier low / high
    } rows[] = {
        {PROT_ICOM, 1, {0, 0}},    {PROT_KENWOOD, 1, {0, 0}},  {PROT_AOR3000, 1, {0, 1}},  {PROT_AOR8000, 1, {1, 1}},
        {PROT_AOR2500, 1, {0, 1}}, {PROT_OPTOSCAN, 1, {0, 0}}, {PROT_LOCAL, -1, {-1, -1}},
    };
    for (const Row& row : rows) {
        radio_protocol[SLOT] = row.protocol;
        bool asked = row.software >= 0;
        for (int carrier : {0, 1}) {
            SCOPED_TRACE("protocol " + std::to_string(row.protocol) + ", carrier " + std::to_string(carrier));
            uint8_t line = carrier ? 9 : 0;
            fake_lines().modem = carrier ? MSR_DCD : 0;

            radio_signal[SLOT] = 0; // hardware only: the line, nobody asked
            EXPECT_EQ(check_from(1), line);
            EXPECT_EQ(FakeSignal::argument, -1);

            radio_signal[SLOT] = 1;
            EXPECT_EQ(check_from(1), asked ? 7 : 1); // LOCAL keeps the previous level
            EXPECT_EQ(FakeSignal::argument, row.software);

            radio_signal[SLOT] = 2;
            EXPECT_EQ(check_from(1), asked ? 7 : line);
            EXPECT_EQ(FakeSignal::argument, row.both_carrier[carrier]);
            if (asked) {
                EXPECT_EQ(FakeSignal::protocol, row.protocol);
            }
        }
    }
}

TEST_F(RadioOps, DriverLevelsAreCappedAndLimited)
{
    ASSERT_TRUE(open_port());
    radio_protocol[SLOT] = PROT_AOR8000;
    struct Case {
        int32_t reported;
        int32_t limit;
        int shown;
    } cases[] = {
        {20, 0, 12}, {-1, 0, 12}, {12, 0, 12}, {5, 5, 0}, {6, 5, 6}, {1, -1, 1}, {0, -1, 0},
    };
    for (const Case& c : cases) {
        FakeSignal::level = c.reported;
        signal_limit = c.limit;
        EXPECT_EQ(check_from(3), c.shown) << "reported " << c.reported << ", limit " << c.limit;
    }

    // A driver that reports nothing leaves the level as it was; with both
    // sources the carrier-detect level is the default answer.
    FakeSignal::reports = false;
    signal_limit = 0;
    EXPECT_EQ(check_from(4), 4);
    radio_signal[SLOT] = 2;
    fake_lines().modem = MSR_DCD;
    EXPECT_EQ(check_from(4), 9);
}

TEST_F(RadioOps, HeardToneSilencesTheChannelOutsideManual)
{
    ASSERT_TRUE(open_port());
    radio_protocol[SLOT] = PROT_ICOM;
    memory_channel = 42;
    ploff1[42] = 17;
    vfo_tone = 17;
    scan_mode_ndx = MODE_MANUAL;
    EXPECT_EQ(check_from(2), 7);
    scan_mode_ndx = MODE_SCAN;
    EXPECT_EQ(check_from(2), 0);
    vfo_tone = 18;
    EXPECT_EQ(check_from(2), 7);
    ploff1[42] = 0;
}

TEST_F(RadioOps, SquelchBreakOpensTheLogRecordAndOnlyChangesRedraw)
{
    start_radio(); // LOCAL without a port: the simulated level
    vfo_freq = 14652000;
    vfo_mode = 3;
    set_vfo_freq();
    vfo_freq = 1; // the break reads the frequency back from the radio
    memory_channel = 12;
    scan_mode_ndx = MODE_SCAN;
    rec.clear();

    signal_sim = 6;
    auto before = std::time(nullptr);
    signal_check();
    EXPECT_EQ(signal_strength, 6);
    EXPECT_EQ(rec.count(UM_SHOW_SIGNAL), 1);
    EXPECT_EQ(log_data.frequency, 14652000u);
    EXPECT_EQ(log_data.channel, 12);
    EXPECT_EQ(log_data.modulation, 3);
    EXPECT_EQ(log_data.mode, MODE_SCAN);
    EXPECT_EQ(log_data.strength, 6);
    EXPECT_GE(int64_t(log_data.start), int64_t(before));

    // 6 to 9 only redraws; the same level does nothing at all.
    memory_channel = 13;
    signal_sim = 9;
    signal_check();
    signal_check();
    EXPECT_EQ(rec.count(UM_SHOW_SIGNAL), 2);
    EXPECT_EQ(log_data.channel, 12);
    EXPECT_EQ(log_data.strength, 6);

    // A negative simulated level asks for a reset.
    signal_sim = -1;
    signal_check();
    EXPECT_EQ(signal_strength, 0);
    EXPECT_EQ(last_logged_signal, 0);
    EXPECT_EQ(signal_limit, -1);
    EXPECT_EQ(signal_sim, 0);
}

TEST_F(RadioOps, SignalResetKeepsOrForgetsThePreviousLevel)
{
    signal_strength = 7;
    vfo_tone = 3;
    signal_reset(0);
    EXPECT_EQ(last_logged_signal, 7);
    EXPECT_EQ(signal_strength, 0);
    EXPECT_EQ(vfo_tone, 0);
    EXPECT_EQ(rec.count(UM_SHOW_SIGNAL), 1);
    signal_strength = 7;
    signal_reset(1);
    EXPECT_EQ(last_logged_signal, 0);

    // A window that does not draw holds the reset up for 50 ms, no more.
    rec.answer_signal = false;
    auto t0 = Clock::now();
    signal_reset(1);
    EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(50));
}

TEST_F(RadioOps, ReturnToVfoCopiesOnlyTheValidFields)
{
    vfo_freq = 100;
    vfo_mode = 1;
    vfo_ant = 0;
    data_processed.reset();
    radio_return_data.freq = 200;
    radio_return_data.mode = 0x105; // only the low byte is a mode
    radio_return_data.antenna = 1;
    radio_return_data.flags = RR_MODE;
    return_to_vfo();
    EXPECT_EQ(vfo_freq, 100u);
    EXPECT_EQ(vfo_mode, 5);
    EXPECT_EQ(vfo_ant, 0);
    EXPECT_TRUE(data_processed.wait(0));
}

TEST_F(RadioOps, ProtocolNumbersPastTheTableActAsLocal)
{
    radio_protocol[SLOT] = 7;
    start_radio();
    memory_channel = 3;
    vfo_freq = 4455000;
    vfo_mode = 2;
    vfo_ant = 1;
    store_memory();
    set_vfo_freq();
    vfo_freq = 0;
    get_mem_info();
    EXPECT_EQ(vfo_freq, 4455000u);
    EXPECT_EQ(vfo_ant, 1);
    vfo_freq = 0;
    get_vfo_freq();
    EXPECT_EQ(vfo_freq, 4455000u);
    select_mem_chan();
    EXPECT_EQ(rec.count(UM_SHOW_MEMORY), 1);
    EXPECT_EQ(stop_radio(), 0);
}

TEST_F(RadioOps, UnsolicitedAppliesOnlyWhatTheRadioJustSent)
{
    ASSERT_TRUE(open_port()); // LOCAL on a port: every byte reports its VFO
    start_radio();
    vfo_freq = 2960000;
    vfo_mode = 3;
    set_vfo_freq();
    vfo_freq = 1;
    peer.send("?");
    ASSERT_TRUE(ring_holds(1));
    unsolicited(1);
    EXPECT_EQ(vfo_freq, 2960000u);
    EXPECT_EQ(vfo_mode, 3);
    EXPECT_EQ(rec.count(UM_SHOW_VFO), 1);

    // Nothing new: an earlier reply is not applied a second time.
    vfo_freq = 5;
    unsolicited(1);
    EXPECT_EQ(vfo_freq, 5u);
    unsolicited(0);
    EXPECT_EQ(rec.count(UM_SHOW_VFO), 2);
    EXPECT_EQ(peer.receive_until_quiet(30), ""); // listening sends nothing
}

TEST_F(RadioOps, ModemStatusReadsCarrierDetectThroughThePort)
{
    msr_update();
    EXPECT_EQ(msr, 0); // no port
    ASSERT_TRUE(open_port());
    fake_lines().modem = MSR_DCD | MSR_CTS;
    msr_update();
    EXPECT_EQ(msr, MSR_DCD | MSR_CTS);
    EXPECT_EQ(rec.count(UM_MODEM_STATUS), 2);
}

TEST_F(RadioOps, StopWaitsForAStartInProgress)
{
    static EventSem entered, release;
    entered.reset();
    release.reset();
    radio_drivers[PROT_LOCAL].start = [] {
        entered.post();
        release.wait();
    };
    ThreadId starter = start_radio_thread();
    ASSERT_TRUE(entered.wait(2000));
    std::atomic<bool> stopped{false};
    ThreadId stopper = os_start_thread([&] {
        stop_radio();
        stopped = true;
    });
    os_sleep(50);
    EXPECT_FALSE(stopped);
    release.post();
    os_wait_thread(stopper);
    os_wait_thread(starter);
    EXPECT_TRUE(stopped);
}
