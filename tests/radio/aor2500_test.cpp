// SPDX-License-Identifier: GPL-3.0-or-later
#include "radio/aor2500.h"

#include "core/state.h"
#include "radio/radio.h"
#include "radio/serial.h"
#include "support/packet_feed.h"
#include "support/radio_link.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Checks the AOR2500 protocol from the bottom up: record conversion and command texts, then the
// reader fed with single lines, then whole radio operations against a scripted peer. The reader
// leaves what it finds in the globals radio_return_data, resend_flag and aor_memory, so the reader
// tests clear the reply first. In the fixture's tests a script is set before the call that sends,
// and finish must then give back an empty list of errors.
const std::vector<std::string> no_errors;
const std::string YES = "Y\r\n";

Bytes record_of(uint32_t freq, int mode)
{
    uint8_t r[AOR2500_RECORD];
    aor2500_record(freq, mode, r);
    return Bytes(r, r + AOR2500_RECORD);
}

std::string text(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// The radio's answer to an upload: 32 records, then the line end.
std::string block(const std::vector<std::pair<int, Bytes>>& channels)
{
    // Positions left out stay zero, which reads back as an empty channel. Position 8 starts at
    // byte 8 * 4 = 32; a position above 31 would lengthen the line or make replace throw.
    std::string line(AOR2500_BLOCK * AOR2500_RECORD, '\0');
    for (const auto& [position, record] : channels)
        line.replace(size_t(position) * AOR2500_RECORD, AOR2500_RECORD, text(record));
    return line + "\r\n";
}

class Aor2500Radio : public RadioLinkTest {
protected:
    void SetUp() override
    {
        RadioLinkTest::SetUp();
        radio_protocol[SLOT] = PROT_AOR2500;
        ASSERT_TRUE(open_port());
        peer.play({{"wake", "\r\r\r\r   ", ""}, {"remote", " AF1\r\n", YES}});
        start_radio();
        EXPECT_EQ(peer.finish(), no_errors);
        ack = 1;
    }
    void TearDown() override
    {
        // A test may have set the global ack to 0, which must not reach the next test.
        ack = 1;
        RadioLinkTest::TearDown();
    }
};

} // namespace

TEST(Aor2500Records, TheExamplesBothWays)
{
    // The last three bytes hold digit pairs, lowest pair first: 146.5125 MHz gives 0x12, 0x65,
    // 0x14. The mode sits in the top two bits of the first byte.
    struct Case {
        uint32_t freq;
        int mode;
        Bytes record;
    } cases[] = {
        {14651250, 0, {0xA0, 0x12, 0x65, 0x14}},  // 146.5125 MHz FM: the 2 kHz digit stands for 2.5
        {114625000, 2, {0x10, 0x50, 0x62, 0xB4}}, // 1146.25 MHz wide FM
        {14651750, 3, {0x60, 0x17, 0x65, 0x14}},  // 146.5175 MHz AM: 7.5 kHz
        {2500000, 1, {0x90, 0x00, 0x50, 0x02}},   // 25 MHz narrow FM
    };
    for (const Case& c : cases) {
        EXPECT_EQ(record_of(c.freq, c.mode), c.record) << c.freq;
        EXPECT_EQ(aor2500_cvt(c.record.data()), c.freq) << c.freq;
    }
    // Below the record's resolution the 100 Hz digit is lost.
    EXPECT_EQ(aor2500_cvt(record_of(14651350, 0).data()), 14651300u);
    // A 1 kHz digit of 3 or 4 brings no half kilohertz back, unlike the 2 and the 7 in the cases
    // above.
    EXPECT_EQ(aor2500_cvt(record_of(14651450, 0).data()), 14651400u);
    // Digits that are no BCD read as an empty channel.
    const uint8_t garbled[AOR2500_RECORD] = {0x80, 0x1A, 0x65, 0x14};
    EXPECT_EQ(aor2500_cvt(garbled), 0u);
}

// Two bits cannot tell ten modes apart: 0, 1 and 9 are sent as 0x80 and read back as 1, mode 2 as
// 0x00, and 3 to 8 as 0x40, which reads back as 3.
TEST(Aor2500Records, ModeBitsReadBackAsTheyWereSent)
{
    const uint8_t bits[MODULATION_COUNT] = {0x80, 0x80, 0x00, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x80};
    const int back[MODULATION_COUNT] = {1, 1, 2, 3, 3, 3, 3, 3, 3, 1}; // narrow FM, wide FM, AM
    for (int mode = 0; mode < MODULATION_COUNT; ++mode) {
        const Bytes r = record_of(14652000, mode);
        EXPECT_EQ(r[0] & 0xC0, bits[mode]) << modulation_text[mode];
        EXPECT_EQ(aor2500_mode_decode(r[0]), back[mode]) << modulation_text[mode];
    }
    // The one pattern of the two bits that no mode sends.
    EXPECT_EQ(aor2500_mode_decode(0xC0), 9);
}

TEST(Aor2500Commands, TextsAndByteCounts)
{
    EXPECT_EQ(aor2500_bank_command(5), " NB05\r\n");
    EXPECT_EQ(aor2500_bank_command(0), "");
    EXPECT_EQ(aor2500_bank_command(100), "");
    EXPECT_EQ(aor2500_next_command(), " NF\r\n");
    EXPECT_EQ(aor2500_upload_command(2), " UL02\r\n");
    EXPECT_EQ(aor2500_read_command(), " RF\r\n");
    // The record goes out as raw bytes, which may include zeros, so the length is given: 3 for the
    // command, 4 for the record, 2 for the line end.
    EXPECT_EQ(aor2500_tune_command(14651250, 0), std::string(" FR\xA0\x12\x65\x14\r\n", 9));
}

TEST(Aor2500Reader, WhatEachLineTells)
{
    // N acknowledges just as Y does; the question mark is what asks for a resend. A leading digit
    // is a level whatever stands behind it.
    struct Case {
        std::string line;
        uint8_t flags;
        int32_t signal = 0;
        int resend = 0;
    } cases[] = {
        {"Y\r\n", RR_ACK},
        {"N\r\n", RR_ACK},
        {"?\r\n", 0, 0, 1},
        {"5\r\n", RR_SIGNAL, 5},
        {"0*\r\n", RR_SIGNAL, 0},
        {"7 \r\n", RR_SIGNAL, 7},
        {"%\r\n", 0},
        {"\r\n", 0},
        {"\n", 0},
        {"ab\x01\r\n", 0},
    };
    for (const Case& c : cases) {
        clear_reply();
        EXPECT_EQ(feed(aor2500_packet, c.line), 1) << c.line;
        EXPECT_EQ(radio_return_data.flags, c.flags) << c.line;
        EXPECT_EQ(resend_flag, c.resend) << c.line;
        if (c.flags & RR_SIGNAL) {
            EXPECT_EQ(radio_return_data.signal, c.signal) << c.line;
            EXPECT_EQ(aor_memory.busy, c.signal) << c.line;
        }
    }
    // The level is global, so the last one from the table is not left to later tests.
    aor_memory.busy = 0;

    clear_reply();
    EXPECT_EQ(feed(aor2500_packet, text(record_of(114625000, 2)) + "\r\n"), 1); // the tuned frequency
    EXPECT_EQ(radio_return_data.flags, RR_FREQ | RR_MODE);
    EXPECT_EQ(radio_return_data.freq, 114625000u);
    EXPECT_EQ(radio_return_data.mode, 2);
}

TEST(Aor2500Reader, UploadFillsTheRecordsFromTheFirstChannel)
{
    clear_reply();
    EXPECT_EQ(feed(aor2500_packet, block({{0, record_of(14652000, 0)}, {31, record_of(114625000, 2)}})), 1);
    EXPECT_EQ(radio_return_data.flags, RR_FREQ);
    EXPECT_EQ(aor_memory.records[0][0], 0x90);
    EXPECT_EQ(aor_memory.records[31][3], 0xB4);
    // A longer line fills no more than a block.
    EXPECT_EQ(feed(aor2500_packet, std::string(200, '\x11') + "\r\n"), 1);
    // This is byte 127, the last of the 32 * 4 that a block holds.
    EXPECT_EQ(aor_memory.records[31][3], 0x11);
}

TEST_F(Aor2500Radio, Channel40IsInBlock2AndABlockIsAskedForOnce)
{
    memory_channel = 40;
    // Channel 40 is 32 + 8: the second block, and position 8 in it.
    peer.play({{"upload", " UL02\r\n", block({{8, record_of(14651250, 0)}, {9, record_of(114625000, 2)}})}});
    get_mem_info();
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(vfo_freq, 14651250u);
    EXPECT_EQ(vfo_mode, 1);
    // No script is set for these reads, so a second request for the block would show up as
    // unexpected text from the link.
    for (int ch : {41, 63}) {
        memory_channel = ch;
        get_mem_info();
    }
    EXPECT_EQ(peer.receive_until_quiet(50), ""); // from the cache
    EXPECT_EQ(vfo_freq, 0u);                     // channel 63 is empty
    memory_channel = 41;
    get_mem_info();
    EXPECT_EQ(vfo_freq, 114625000u);
    EXPECT_EQ(vfo_mode, 2);

    memory_channel = 64;
    vfo_freq = 5;
    get_mem_info(); // unanswered: nothing cached, nothing reported
    // The command goes out four times before the read gives up. Block 0 then marks the cache as
    // empty, since block numbers start at 1, and the old block 2 is no longer used.
    EXPECT_EQ(peer.receive_until_quiet(50),
              std::string(" UL03\r\n").append(" UL03\r\n").append(" UL03\r\n").append(" UL03\r\n"));
    EXPECT_EQ(vfo_freq, 5u);
    EXPECT_EQ(aor_memory.block, 0);
}

TEST_F(Aor2500Radio, SelectingAChannelStepsUpFromTheBanksFirst)
{
    memory_channel = 35; // bank 2, position 3
    // The bank command lands on position 0, and each NF moves up by one, so position 3 takes three
    // steps. Channel 37 later needs just the two steps from 3 to 5.
    peer.play({{"bank", " NB02\r\n", YES},
               {"step 1", " NF\r\n", YES},
               {"step 2", " NF\r\n", YES},
               {"step 3", " NF\r\n", YES}});
    select_mem_chan();
    EXPECT_EQ(peer.finish(), no_errors);
    memory_channel = 37;
    peer.play({{"step 4", " NF\r\n", YES}, {"step 5", " NF\r\n", YES}});
    select_mem_chan();
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(aor2500_position, 5);
    memory_channel = 37; // already there
    select_mem_chan();
    EXPECT_EQ(peer.receive_until_quiet(50), "");

    // Tuning leaves the memory: the next select starts from the bank again.
    vfo_freq = 14651250;
    vfo_mode = 0;
    peer.play({{"tune", std::string(" FR\xA0\x12\x65\x14\r\n", 9), YES}});
    set_vfo_freq();
    EXPECT_EQ(peer.finish(), no_errors);
    memory_channel = 32;
    // Channel 32 is position 0 of the bank, so no step follows.
    peer.play({{"bank", " NB02\r\n", YES}});
    select_mem_chan();
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_TRUE(messages().empty());
}

TEST_F(Aor2500Radio, RefusedCommandIsSentAgainAndNothingWaitsWithoutAcknowledgement)
{
    ack = 0;
    memory_channel = 33;
    select_mem_chan(); // not waited for
    EXPECT_EQ(peer.receive_until_quiet(50), " NB02\r\n NF\r\n");
    ack = 1;
    memory_channel = 34;
    // The refused step is sent twice but counted once: from position 1, where the unacknowledged
    // select left it, to 2.
    peer.play({{"step", " NF\r\n", "?\r\n"}, {"again", " NF\r\n", YES}});
    select_mem_chan();
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(aor2500_position, 2);
    EXPECT_TRUE(messages().empty());
}

TEST_F(Aor2500Radio, VfoReadAsksTheRadioUnlessASignalHoldsIt)
{
    peer.play({{"read", " RF\r\n", text(record_of(14651250, 3)) + "\r\n"}});
    get_vfo_freq();
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(vfo_freq, 14651250u);
    EXPECT_EQ(vfo_mode, 3);

    // A level: the AR8000's query, answered by the AR2500's level line.
    radio_signal[SLOT] = 1;
    signal_strength = 3; // open already: a new level only redraws
    peer.play({{"level", "LM \r\n", "6\r\n"}});
    signal_check();
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(signal_strength, 6);
    // Zeroed so that the frequency seen below must come from the earlier reading, as the radio is
    // not asked.
    vfo_freq = 0;
    get_vfo_freq(); // busy: the radio stays where it was
    EXPECT_EQ(peer.receive_until_quiet(50), "");
    EXPECT_EQ(vfo_freq, 14651250u);
}
