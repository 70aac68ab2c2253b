// SPDX-License-Identifier: GPL-3.0-or-later
#include "radio/kenwood.h"

#include "core/state.h"
#include "files/actlog.h"
#include "os/serial_device.h"
#include "radio/radio.h"
#include "radio/serial.h"
#include "support/packet_feed.h"
#include "support/radio_link.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Tests the Kenwood driver at three levels: the command texts it builds, the way its packet reader
// turns reply bytes into radio_return_data, and whole radio operations against a scripted peer on
// the port. A script step holds a label, the command that must arrive and the reply to give;
// peer.finish() returns the mismatches, compared with this empty list. Operations take their input
// from globals such as vfo_freq, memory_channel and vfo_select and leave results in globals too,
// so each test sets them first. The program counts frequency in tens of hertz, the radio in hertz
// over 11 digits.
const std::vector<std::string> no_errors;

// An IF reply as the radio sends it: 38 characters, the frequency at 2 to
// 12, the memory channel at 26 and 27, the mode at 29.
std::string info_reply(const std::string& hertz11, const std::string& channel2, char mode)
{
    // The reader finds fields by position, so the filler must keep its length: 2 letters, 11
    // digits and 13 filler characters put the channel at 26, and the single 0 after it puts the
    // mode at 29.
    return "IF" + hertz11 + "    +00000000" + channel2 + "0" + std::string(1, mode) + "0000000;";
}

// An MR reply: split, channel, 11 digits of hertz, mode, then the flags the
// write sends.
std::string memory_reply(const std::string& channel3, const std::string& hertz11, char mode)
{
    return "MR0" + channel3 + hertz11 + std::string(1, mode) + "00010;";
}

class KenwoodRadio : public RadioLinkTest {
protected:
    void SetUp() override
    {
        RadioLinkTest::SetUp();
        radio_protocol[SLOT] = PROT_KENWOOD;
        // A failed ASSERT only leaves SetUp(), but GoogleTest then skips the test body, so no
        // script is played without a port.
        ASSERT_TRUE(open_port());
        start_radio();
        // With vfo_select 0 tuning goes out as FA, with 1 as FB. While memory_select is 1, an IF
        // reply leaves memory_channel alone.
        vfo_select = 0;
        memory_select = 1;
    }
};

} // namespace

TEST(KenwoodCommands, TextsAndByteCounts)
{
    // Tens of hertz become hertz by one more zero: 14652000 goes out as 00146520000, and even the
    // largest 32-bit value fits the 11 digits, as 42949672950. A write with frequency 0 marks an
    // empty channel and sends mode character 0, although mode 3 would otherwise go out as 5.
    struct Case {
        std::string got, want;
    } cases[] = {
        {kenwood_select_mem_command(7), "FN2;MC007;"},
        {kenwood_select_mem_command(999), "FN2;MC999;"},
        {kenwood_read_mem_command(7), "MR0007;"},
        {kenwood_write_mem_command(7, 0, 3), "MW000700000000000000010;"},
        {kenwood_write_mem_command(123, 14652000, 5), "MW012300146520000200010;"},
        {kenwood_tune_command(14652000, 0, false), "FA00146520000;MD4;"},
        {kenwood_tune_command(14652000, 0, true), "FB00146520000;MD4;"},
        {kenwood_tune_command(4294967295u, 4, false), "FA42949672950;MD1;"},
        {kenwood_function_command(true) + kenwood_receive_command(true), "FN1;FR1;"},
        // The three-digit fields cannot name these: nothing is sent.
        {kenwood_select_mem_command(1000), ""},
        {kenwood_read_mem_command(1000), ""},
        {kenwood_write_mem_command(-1, 14652000, 0), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
    EXPECT_EQ(kenwood_select_mem_command(7).size(), 10u);
    // MW and a 0, three channel digits, 11 of frequency, the mode character, 00010 and the
    // semicolon: 3 + 3 + 11 + 1 + 5 + 1 = 24.
    EXPECT_EQ(kenwood_write_mem_command(7, 14652000, 0).size(), 24u);
    EXPECT_EQ(kenwood_tune_command(14652000, 0, true).size(), 18u);
}

TEST(KenwoodCommands, ModeCharactersAndWhatTheyReadBackAs)
{
    // Indexed by the program's mode number. The radio has fewer modes than the program, so the
    // round trip loses detail: modes 0, 1 and 2 all go out as 4 and come back as 1, 6 and 7 share
    // 3 and come back as 7, and 9 comes back as 3.
    const char sent[MODULATION_COUNT + 1] = "4445123365";
    const int back[MODULATION_COUNT] = {1, 1, 1, 3, 4, 5, 7, 7, 8, 3}; // FM comes back as FMn
    for (int mode = 0; mode < MODULATION_COUNT; ++mode) {
        EXPECT_EQ(kenwood_mode_char(mode), sent[mode]) << modulation_text[mode];
        EXPECT_EQ(kenwood_mode_decode(uint8_t(kenwood_mode_char(mode))), back[mode]) << modulation_text[mode];
    }
    EXPECT_EQ(kenwood_mode_char(200), '5'); // out of range: as "???"
    // An empty channel is written with mode character 0, so reading it back must still give a
    // valid mode. A space is no mode at all and gives -1.
    EXPECT_EQ(kenwood_mode_decode('0'), 3);
    EXPECT_EQ(kenwood_mode_decode('7'), 3);
    EXPECT_EQ(kenwood_mode_decode(' '), -1);
}

TEST(KenwoodReader, WhatEachReplyTells)
{
    memory_select = 1;
    // The fields wanted are flags, signal, channel, frequency and mode, in that order. The meter
    // value is halved, rounding down: 0015 gives 7 and 0030 gives 15. An MR reply with frequency 0
    // still sets RR_FREQ, since an empty channel is a valid answer, whereas 99999999999 Hz is
    // 9999999999 tens of hertz, above the 32-bit limit of 4294967295, and sets nothing.
    struct Case {
        std::string reply;
        ReplyFields want;
        int resend = 0;
    } cases[] = {
        {"BY1;", {RR_SIGNAL, 1}},
        {"BY0;", {RR_SIGNAL}},
        {"BY;", {0}},
        {"SM0015;", {RR_SIGNAL, 7}},
        {"SM0030;", {RR_SIGNAL, 15}},
        {"SMxx;", {0}},
        {"FA00146520000;", {RR_FREQ, 0, 0, 14652000}},
        {"FB01296100000;", {RR_FREQ, 0, 0, 129610000}},
        {"FA99999999999;", {0}}, // past 32 bits: no frequency
        {"FR0;", {0}},           // names a VFO, not a frequency
        {"FN1;", {0}},
        {info_reply("00146520000", "07", '2'), {RR_FREQ | RR_MODE, 0, 0, 14652000, 5}},
        {"IF00146520000;", {RR_FREQ, 0, 0, 14652000}}, // cut short: no mode
        {memory_reply("007", "00146520000", '4'), {RR_CHANNEL | RR_FREQ | RR_MODE, 0, 7, 14652000, 1}},
        {memory_reply("123", "00000000000", '0'), {RR_CHANNEL | RR_FREQ | RR_MODE, 0, 123, 0, 3}},
        {"MD4;", {0}},
        {"?;", {0}, 1},
        {"E;", {0}, 1},
        {"O;", {0}, 1},
        {"BC0;", {0}},
        {"ID019;", {0}},
        {";", {0}},
    };
    for (const Case& c : cases) {
        clear_reply();
        // Starts from the opposite of the expected value, so the reader must both raise the flag
        // on an error reply and lower it on any other reply in the table.
        resend_flag = 1 - c.resend;
        EXPECT_EQ(feed(kenwood_packet, c.reply), 1) << c.reply;
        expect_reply(c.want, c.reply);
        EXPECT_EQ(resend_flag, c.resend) << c.reply;
    }
}

TEST(KenwoodReader, InformationNamesTheChannelOnlyWhileTheRadiosMemoryIsUsed)
{
    // The two digits at 26 and 27 say 42, different from the 5 set below, so a changed
    // memory_channel can only come from this reply.
    const std::string reply = info_reply("00146520000", "42", '4');
    memory_channel = 5;
    memory_select = 1; // the computer's memory: the radio's channel is no concern
    feed(kenwood_packet, reply);
    EXPECT_EQ(memory_channel, 5);
    memory_select = 0;
    feed(kenwood_packet, reply);
    EXPECT_EQ(memory_channel, 42);
    memory_select = 1;
}

TEST(KenwoodReader, NoiseWithoutTerminatorIsDroppedAndTheNextReplyStandsAlone)
{
    clear_reply();
    // 42 bytes without ";" are dropped; the reply after them is read whole.
    EXPECT_EQ(feed(kenwood_packet, std::string(42, 'F') + "SM0015;"), 1);
    EXPECT_EQ(radio_return_data.flags, RR_SIGNAL);
    EXPECT_EQ(radio_return_data.signal, 7);
    // An unknown reply does not disturb the next.
    EXPECT_EQ(feed(kenwood_packet, "BC0;BY1;"), 2);
    EXPECT_EQ(radio_return_data.flags, RR_SIGNAL);
    EXPECT_EQ(radio_return_data.signal, 1);
}

TEST_F(KenwoodRadio, TuningEitherVfoIsOneCommandOfEighteenBytes)
{
    // In tens of hertz: 146.52 MHz.
    vfo_freq = 14652000;
    vfo_mode = 0;
    peer.play({{"VFO A", "FA00146520000;MD4;", ""}});
    set_vfo_freq();
    vfo_select = 1;
    peer.play({{"VFO B", "FB00146520000;MD4;", ""}});
    set_vfo_freq();
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(vfo_freq, 14652000u);
    EXPECT_TRUE(messages().empty()); // nothing is awaited
}

TEST_F(KenwoodRadio, StoringAnEmptyChannelSelectsItThenWritesZeros)
{
    memory_channel = 7;
    vfo_freq = 0;
    // Mode 3 normally goes out as 5; the script expects 0 in its place because the frequency is 0.
    vfo_mode = 3;
    peer.play({{"select", "FN2;MC007;", ""}, {"write", "MW000700000000000000010;", ""}});
    store_memory();
    EXPECT_EQ(peer.finish(), no_errors);
    memory_channel = 1000; // beyond the fields: nothing goes out
    store_memory();
    get_mem_info();
    // Silence for 50 ms shows that neither the store nor the read sent a command for channel 1000.
    EXPECT_EQ(peer.receive_until_quiet(50), "");
}

TEST_F(KenwoodRadio, MemoryAndVfoReadsFillTheVfo)
{
    memory_channel = 7;
    // The reply must name the channel that was asked for, here 007, before its fields reach the
    // VFO. Mode character 5 decodes to 3.
    peer.play({{"memory", "MR0007;", memory_reply("007", "00146520000", '5')}});
    get_mem_info();
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(vfo_freq, 14652000u);
    EXPECT_EQ(vfo_mode, 3);

    vfo_select = 1;
    // FN1 and FR1 carry the number in vfo_select, and the script fixes their order.
    peer.play({{"VFO B", "FN1;", ""}, {"receive B", "FR1;", ""}});
    select_vfo();
    EXPECT_EQ(peer.finish(), no_errors);
    peer.play({{"information", "IF;", info_reply("01296100000", "00", '1')}});
    get_vfo_freq();
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(vfo_freq, 129610000u);
    EXPECT_EQ(vfo_mode, 4);
    EXPECT_TRUE(messages().empty());
}

TEST_F(KenwoodRadio, MemoryReplyForAnotherChannelReadsNothing)
{
    memory_channel = 7;
    // A value unlike the one in the reply, so that a wrongly accepted frequency would show.
    vfo_freq = 44000000;
    peer.play({{"memory", "MR0007;", memory_reply("008", "00146520000", '5')}});
    get_mem_info();
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(radio_return_data.flags & RR_FREQ, 0);
    EXPECT_EQ(vfo_freq, 44000000u);
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back(), "Channel 7 answered as channel 8: nothing read");
}

TEST_F(KenwoodRadio, ErrorRepliesAndNoiseGetTheCommandAgain)
{
    // An error reply raises resend_flag, while noise without a semicolon never completes a packet.
    // Both lead to the same IF command being sent again, and a good third answer ends the exchange
    // without a message.
    peer.play({{"first", "IF;", "?;"},
               {"again after an error", "IF;", "\x01\x02garbage-without-end-and-long-enough-to-drop"},
               {"again after noise", "IF;", info_reply("00146520000", "00", '4')}});
    get_vfo_freq();
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(vfo_freq, 14652000u);
    EXPECT_EQ(peer.receive_until_quiet(50), "");
    EXPECT_TRUE(messages().empty());
}

TEST_F(KenwoodRadio, SoftwareDetectionAsksTheMeterOnlyWhileBusy)
{
    // Setting 1 is detection by software only: BY asks whether the squelch is open, and SM follows
    // only after BY1. Going from closed to open also reads the frequency for the log record.
    radio_signal[SLOT] = 1;
    peer.play({{"busy?", "BY;", "BY1;"},
               {"meter", "SM;", "SM0015;"},
               {"the break reads the frequency", "IF;", info_reply("00146520000", "00", '4')}});
    signal_check();
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(signal_strength, 7);
    EXPECT_EQ(log_data.frequency, 14652000u);

    peer.play({{"busy?", "BY;", "BY0;"}});
    signal_check();
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(peer.receive_until_quiet(50), ""); // no meter reading
    EXPECT_EQ(signal_strength, 0);
}

// A retuned radio's squelch trails its tuning: at the fast pace it is read
// only after the settle time, and a new break that SCAN or SEARCH meets must
// hold on a second read after that time (the first may still be the
// squelch of the frequency before).
TEST_F(KenwoodRadio, SquelchIsReadAfterTheSettleTimeAndANewBreakTwice)
{
    using namespace std::chrono;
    radio_signal[SLOT] = 1;
    settle_delay = 60;
    vfo_freq = 14652000;
    vfo_mode = 0;
    if (link_pace == PACE_FIXED) { // its pauses leave the squelch its time: one read
        peer.play({{"tune", "FA00146520000;MD4;", ""},
                   {"busy?", "BY;", "BY1;"},
                   {"meter", "SM;", "SM0015;"},
                   {"the break reads the frequency", "IF;", info_reply("00146520000", "00", '4')}});
        set_vfo_freq();
        signal_check(true);
        EXPECT_EQ(peer.finish(), no_errors);
        EXPECT_EQ(signal_strength, 7);
        return;
    }
    peer.play({{"tune", "FA00146520000;MD4;", ""},
               {"busy?", "BY;", "BY1;"},
               {"meter", "SM;", "SM0015;"},
               {"still busy?", "BY;", "BY0;"}});
    set_vfo_freq();
    const auto tuned = steady_clock::now();
    signal_check(true);
    // Two settle times must pass, one before each squelch read: 2 * 60 = 120 ms. The 5 ms of slack
    // allows for the clock being read only after set_vfo_freq() has returned.
    EXPECT_GE(steady_clock::now() - tuned, milliseconds(2 * 60 - 5));
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(signal_strength, 0); // the frequency before's: no break

    // The two meter values differ on purpose: 0015 gives 7 and 0016 gives 8, which tells the
    // second read from the first.
    peer.play({{"busy?", "BY;", "BY1;"},
               {"meter", "SM;", "SM0015;"},
               {"still busy?", "BY;", "BY1;"},
               {"meter", "SM;", "SM0016;"},
               {"the break reads the frequency", "IF;", info_reply("00146520000", "00", '4')}});
    signal_check(true);
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(signal_strength, 8); // the level of the second read
    EXPECT_EQ(log_data.frequency, 14652000u);

    // The break ends; with no settle time one read makes the next.
    peer.play({{"busy?", "BY;", "BY0;"}});
    // Closing the squelch takes a single BY0; only a new break is read twice.
    signal_check(true);
    settle_delay = 0;
    peer.play({{"busy?", "BY;", "BY1;"},
               {"meter", "SM;", "SM0015;"},
               {"the break", "IF;", info_reply("00146520000", "00", '4')}});
    signal_check(true);
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(signal_strength, 7);
}

TEST_F(KenwoodRadio, BothDetectionsAskTheMeterOnlyWhileCarrierDetectIsHigh)
{
    // With setting 2 the carrier-detect line takes the place of the BY question, so SM is the
    // first command sent. 0020 halves to 10.
    radio_signal[SLOT] = 2;
    signal_strength = 3; // already open: a new level only redraws
    fake_lines().modem = MSR_DCD;
    peer.play({{"meter", "SM;", "SM0020;"}});
    signal_check();
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(signal_strength, 10);

    fake_lines().modem = 0;
    // With the line low the level drops to 0 without a byte being sent.
    signal_check();
    EXPECT_EQ(peer.receive_until_quiet(50), "");
    EXPECT_EQ(signal_strength, 0);
}
