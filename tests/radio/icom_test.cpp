// SPDX-License-Identifier: GPL-3.0-or-later
#include "radio/icom.h"

#include "core/messages.h"
#include "core/profile.h"
#include "core/state.h"
#include "os/serial_device.h"
#include "radio/radio.h"
#include "radio/serial.h"
#include "support/end_to_end.h"
#include "support/packet_feed.h"
#include "support/radio_link.h"
#include "support/radiosim.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Copies only the first f.length bytes, so a frame that the builder leaves at length 0, as for
// channel 10000, compares equal to an empty vector.
Bytes bytes(const civ_frame& f)
{
    return Bytes(f.bytes, f.bytes + f.length);
}

// The leading :: reaches the shared helper instead of this function. The tests read the result as
// the number of completed frames: 0 for a dropped frame, 1 for an accepted one, 2 for two reports
// in one buffer.
int feed(const Bytes& in)
{
    return ::feed(icom_packet, in);
}

// The reader keeps its progress and its results in globals, so each test starts by putting them
// back; otherwise a half-read frame or an old flag would carry over from the test before.
class IcomReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        init_radio_slots();
        // A protocol number serves as a slot number here. That holds because init_radio_slots
        // gives each slot below PROT_LOCAL the protocol of the same number.
        radio_select = PROT_ICOM; // slot 0: ICOM at address 08
        // With -1 the reader is between frames. Tests below check that it returns to this value
        // after an accepted frame as well as after a dropped one.
        packetndx = -1;
        resend_flag = 0;
        radio_return_data.flags = 0;
    }
};

} // namespace

// Channel digits are packed two to a byte. Up to 99 one byte is enough (99 is 99), from 100 on
// there are two: 123 becomes 01 23. A number that four digits cannot hold, or a negative one,
// gives no frame at all.
TEST(IcomFrames, ChannelNumbersGoHighPairFirst)
{
    struct Case {
        int channel;
        Bytes frame;
    } cases[] = {
        {5, {0xFE, 0xFE, 0x08, 0x00, 0x08, 0x05, 0xFD}},
        {0, {0xFE, 0xFE, 0x08, 0x00, 0x08, 0x00, 0xFD}},
        {99, {0xFE, 0xFE, 0x08, 0x00, 0x08, 0x99, 0xFD}},
        {100, {0xFE, 0xFE, 0x08, 0x00, 0x08, 0x01, 0x00, 0xFD}},
        {123, {0xFE, 0xFE, 0x08, 0x00, 0x08, 0x01, 0x23, 0xFD}},
        {1234, {0xFE, 0xFE, 0x08, 0x00, 0x08, 0x12, 0x34, 0xFD}},
        {9999, {0xFE, 0xFE, 0x08, 0x00, 0x08, 0x99, 0x99, 0xFD}},
        {10000, {}},
        {-1, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(bytes(icom_select_mem_frame(0x08, c.channel)), c.frame) << c.channel;
}

// The program counts in units of 10 Hz, the radio in Hz. 14550000 is 145500000 Hz, padded to
// 0145500000, and its digit pairs sent from the right are 00 00 50 45 01. 4294967295 would need
// eleven digits; the leading 4 is lost and 2949672950 goes out.
TEST(IcomFrames, SetFrequencyIsElevenBytesOfHertzLeastSignificantFirst)
{
    struct Case {
        uint32_t freq;
        Bytes data;
    } cases[] = {
        {14550000, {0x00, 0x00, 0x50, 0x45, 0x01}},   // 145.5 MHz
        {12345678, {0x80, 0x67, 0x45, 0x23, 0x01}},   // 123.45678 MHz
        {999999999, {0x90, 0x99, 0x99, 0x99, 0x99}},  // the highest channel frequency
        {4294967295, {0x50, 0x29, 0x67, 0x49, 0x29}}, // 10 GHz digit dropped
        {0, {0x00, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        // Address 88 instead of 08 shows that the builder uses the address it is given. The last
        // 00 is the set-frequency command, which is followed by five data bytes and FD.
        Bytes want = {0xFE, 0xFE, 0x88, 0x00, 0x00};
        want.insert(want.end(), c.data.begin(), c.data.end());
        want.push_back(0xFD);
        EXPECT_EQ(bytes(icom_freq_frame(0x88, c.freq)), want) << c.freq;
    }
}

TEST(IcomFrames, ModeBytesOfEveryProgramMode)
{
    // Indexed by program mode; the second byte, where there is one, is the filter. Modes 0 and 1
    // share 05 02, so the radio cannot tell them apart and neither can a later read.
    const Bytes mode_bytes[MODULATION_COUNT] = {
        {0x05, 0x02}, {0x05, 0x02}, {0x05}, {0x02}, {0x00}, {0x01}, {0x05, 0x00}, {0x03}, {0x04}, {0x05, 0x01},
    };
    for (int mode = 0; mode < MODULATION_COUNT; ++mode) {
        for (bool ack : {true, false}) {
            // Command 06 is used when an acknowledgement is wanted and 01 when not. The mode bytes
            // after it are the same in both cases.
            Bytes want = {0xFE, 0xFE, 0x08, 0x00, uint8_t(ack ? 0x06 : 0x01)};
            want.insert(want.end(), mode_bytes[mode].begin(), mode_bytes[mode].end());
            want.push_back(0xFD);
            EXPECT_EQ(bytes(icom_mode_frame(0x08, mode, ack)), want) << modulation_text[mode] << " ack " << ack;
        }
    }
    // Out of the table: sent as "???".
    EXPECT_EQ(bytes(icom_mode_frame(0x08, 200, true)), bytes(icom_mode_frame(0x08, MODE_UNKNOWN, true)));
}

// FD as the second byte means that the frame ended after the mode byte. The rows fit one rule: a
// filter byte of 00 to 03 moves the index to a + b + 1, otherwise the index is a. So 05 02 gives
// index 8, which is FMn, while 07 03 gives 11, past the last index 9, and so -1.
TEST(IcomDecode, ModeIndexRule)
{
    struct Case {
        uint8_t a, b;
        int mode;
    } cases[] = {
        {0x00, 0xFD, 4},  {0x01, 0xFD, 5}, {0x02, 0xFD, 3}, {0x03, 0xFD, 7}, {0x04, 0xFD, 8}, {0x05, 0xFD, 2},
        {0x06, 0xFD, 6},  {0x07, 0xFD, 9}, {0x08, 0xFD, 1}, {0x09, 0xFD, 9}, {0x05, 0x02, 1}, // FMn
        {0x05, 0x00, 6},                                                                      // SSB
        {0x05, 0x01, 9},                                                                      // ???
        {0x01, 0x01, 7},  // USB with a filter byte reads back as CW
        {0x05, 0x04, 2},  // 04 is no filter byte
        {0x0A, 0xFD, -1}, // index above 9: no mode
        {0x07, 0x03, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(icom_mode_decode(c.a, c.b), c.mode) << int(c.a) << " " << int(c.b);
}

TEST(IcomDecode, EveryProgramModeReadsBackByTheTable)
{
    // FM goes out as 05 02 and comes back as FMn; the rest survive.
    const int back[MODULATION_COUNT] = {1, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int mode = 0; mode < MODULATION_COUNT; ++mode) {
        uint8_t out[2];
        // For a one-byte mode out[1] has not been given a value, so the decoder gets FD in its
        // place, just as it would see the end of a real frame. Mode 9 goes out as 05 01, index 7,
        // and returns as 9.
        const int n = icom_mode_bytes(mode, out);
        EXPECT_EQ(icom_mode_decode(out[0], n == 2 ? out[1] : 0xFD), back[mode]) << modulation_text[mode];
    }
}

// Decoding drops the last Hz digit to get back to 10 Hz units: 80 67 45 23 is 23456780 Hz, or
// 2345678. Five FF bytes are a valid answer with frequency 0, the mark of an empty channel,
// whereas a single digit above 9 makes the data invalid.
TEST(IcomDecode, FrequencyData)
{
    struct Case {
        Bytes data; // up to, not including, FD
        bool ok;
        uint32_t freq;
    } cases[] = {
        {{0x00, 0x00, 0x50, 0x45, 0x01}, true, 14550000},
        {{0x80, 0x67, 0x45, 0x23}, true, 2345678}, // four bytes
        {{0x90, 0x99, 0x99, 0x99, 0x99}, true, 999999999},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, true, 0},                    // empty channel
        {{0x00, 0x00, 0x50, 0x45, 0x01, 0x2D, 0x00}, true, 14550000}, // band edges
        {{0x00, 0x00, 0x5A, 0x45, 0x01}, false, 0},                   // not BCD
        {{0x00, 0x50, 0x45}, false, 0},                               // too short
        {{}, false, 0},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, false, 0}, // 10 GHz and up
    };
    for (const auto& c : cases) {
        // Starting from 77 makes a decoder that reports success without writing a value fail, also
        // in the row where the right answer is 0. After a refusal the value is not checked.
        uint32_t freq = 77;
        EXPECT_EQ(cvt_icom_freq(c.data.data(), int(c.data.size()), freq), c.ok) << c.data.size();
        if (c.ok) {
            EXPECT_EQ(freq, c.freq);
        }
    }
}

// The two bytes are decimal digits, 01 26 being 126, and a higher reading means a weaker signal.
// The rows fit 13 - (reading - 5) / 10 in whole numbers: 126 gives 13 - 12 = 1, and 145 gives 13 -
// 14 = -1. The result may be negative here; the frame reader does the limiting.
TEST(IcomDecode, OptoScanLevelFormula)
{
    struct Case {
        uint8_t hundreds, tens_units;
        int level;
    } cases[] = {
        {0x00, 0x00, 13}, {0x01, 0x25, 1}, {0x00, 0x15, 12}, {0x00, 0x75, 6},   {0x01, 0x26, 1},
        {0x01, 0x35, 0},  {0x01, 0x44, 0}, {0x01, 0x45, -1}, {0x02, 0x55, -12}, {0x00, 0x05, 13},
    };
    for (const auto& c : cases)
        EXPECT_EQ(opto_level(c.hundreds, c.tens_units), c.level) << int(c.hundreds) << " " << int(c.tens_units);
}

// Here a higher reading means a stronger signal, the reverse of the OptoScan, so the two
// conversions cannot be exchanged. Reading 93 gives 7, and 241 and 255 both end at 12, the top of
// the scale.
TEST(IcomDecode, SMeterOnTheProgramScale)
{
    struct Case {
        uint8_t hundreds, tens_units;
        int level;
    } cases[] = {
        {0x00, 0x00, 0}, {0x00, 0x06, 0},  {0x00, 0x13, 1},  {0x00, 0x93, 7},  {0x01, 0x20, 9},
        {0x01, 0x40, 9}, {0x01, 0x60, 10}, {0x02, 0x01, 11}, {0x02, 0x41, 12}, {0x02, 0x55, 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(icom_meter_level(c.hundreds, c.tens_units), c.level) << int(c.hundreds) << " " << int(c.tens_units);
}

TEST_F(IcomReader, FrequencyReply)
{
    // After FE FE come the receiver (00, this program), the sender (08, the radio), the command,
    // its data and FD. The data 00 00 50 45 01 read backwards is 0145500000 Hz.
    EXPECT_EQ(feed({0xFE, 0xFE, 0x00, 0x08, 0x03, 0x00, 0x00, 0x50, 0x45, 0x01, 0xFD}), 1);
    EXPECT_EQ(radio_return_data.flags, RR_FREQ);
    EXPECT_EQ(radio_return_data.freq, 14550000u);
    EXPECT_EQ(resend_flag, 0);
    EXPECT_EQ(packetndx, -1);
}

TEST_F(IcomReader, EchoOfOwnCommandIsDroppedBeforeTheReply)
{
    // Set beforehand so that the test can see who clears it: the echo, addressed to 08 and not to
    // 00, must leave it alone, and the accepted mode reply must reset it.
    resend_flag = 1;
    EXPECT_EQ(feed({0xFE, 0xFE, 0x08, 0x00, 0x04, 0xFD}), 0);
    EXPECT_EQ(packetndx, -1);
    EXPECT_EQ(resend_flag, 1); // untouched by a dropped frame
    EXPECT_EQ(feed({0xFE, 0xFE, 0x00, 0x08, 0x04, 0x02, 0xFD}), 1);
    EXPECT_EQ(radio_return_data.flags, RR_MODE);
    EXPECT_EQ(radio_return_data.mode, 3); // AM
    EXPECT_EQ(resend_flag, 0);
}

TEST_F(IcomReader, ForeignAndMalformedFramesAreDropped)
{
    const Bytes dropped[] = {
        {0xFE, 0xFE, 0x00, 0x10, 0xFB, 0xFD},                               // another radio
        {0xFE, 0xFE, 0xE0, 0x08, 0xFB, 0xFD},                               // reply to another controller
        {0xFE, 0xFE, 0x00, 0x08, 0xFD},                                     // no command
        {0xFE, 0xFE, 0x00, 0x08, 0x03, 0xFD},                               // no frequency
        {0xFE, 0xFE, 0x00, 0x08, 0x03, 0x00, 0xA0, 0x50, 0x45, 0x01, 0xFD}, // not BCD
        {0xFE, 0xFE, 0x00, 0x08, 0x04, 0xFD},                               // no mode
        {0xFE, 0xFE, 0x00, 0x08, 0x15, 0x01, 0xFD},                         // no squelch byte
        {0xFE, 0xFE, 0x00, 0x08, 0x15, 0x02, 0x01, 0xFD},                   // short level
        {0xFC, 0xFC, 0xFC, 0xFD},                                           // bus collision
    };
    // Nothing is reset between the rows, so each frame also proves that the one before it left the
    // reader ready for a new start. A leftover index would make the next frame go wrong.
    for (const auto& frame : dropped) {
        EXPECT_EQ(feed(frame), 0);
        EXPECT_EQ(packetndx, -1);
        EXPECT_EQ(radio_return_data.flags, 0);
    }
}

TEST_F(IcomReader, LineNoiseBeforeAFrameIsSkipped)
{
    // Reading must begin at the FE FE pair. If the two stray bytes were kept, the address bytes
    // would be looked for in the wrong places and the OK would be lost.
    EXPECT_EQ(feed({0x00, 0x13, 0xFE, 0xFE, 0x00, 0x08, 0xFB, 0xFD}), 1);
    EXPECT_EQ(radio_return_data.flags, RR_ACK);
}

TEST_F(IcomReader, OkDoesNotCountAsTheFrequencyAndNgAsksForAResend)
{
    // Old flags are put in place to show that an OK replaces them all, while a frequency reply
    // further down adds its flag to those present. NG changes only resend_flag, which the next
    // good reply clears again.
    radio_return_data.flags = RR_FREQ | RR_MODE;
    EXPECT_EQ(feed({0xFE, 0xFE, 0x00, 0x08, 0xFB, 0xFD}), 1);
    EXPECT_EQ(radio_return_data.flags, RR_ACK); // exactly: a frequency request is not ended by it
    EXPECT_EQ(feed({0xFE, 0xFE, 0x00, 0x08, 0xFA, 0xFD}), 1);
    EXPECT_EQ(resend_flag, 1);
    EXPECT_EQ(radio_return_data.flags, RR_ACK);
    EXPECT_EQ(feed({0xFE, 0xFE, 0x00, 0x08, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFD}), 1);
    EXPECT_EQ(resend_flag, 0);
    EXPECT_EQ(radio_return_data.flags, RR_ACK | RR_FREQ);
    EXPECT_EQ(radio_return_data.freq, 0u); // empty channel
}

TEST_F(IcomReader, UnsolicitedReportsAndModeWithoutProgramMode)
{
    // Two reports arrive in one buffer and both must be counted and kept, since the second adds
    // its flag to the first. Mode bytes 05 00 give index 6, SSB.
    EXPECT_EQ(feed({0xFE, 0xFE, 0x00, 0x08, 0x00, 0x00, 0x50, 0x62, 0x46, 0x01, 0xFD, 0xFE, 0xFE, 0x00, 0x08, 0x01,
                    0x05, 0x00, 0xFD}),
              2);
    EXPECT_EQ(radio_return_data.flags, RR_FREQ | RR_MODE);
    EXPECT_EQ(radio_return_data.freq, 14662500u);
    EXPECT_EQ(radio_return_data.mode, 6); // SSB
    radio_return_data.flags = 0;
    // The frame is well formed and counts as one, but 17 lies above the highest mode index. No
    // mode flag is set, so a caller does not take an old mode for a new one.
    EXPECT_EQ(feed({0xFE, 0xFE, 0x00, 0x08, 0x04, 0x17, 0xFD}), 1); // complete, but names no mode
    EXPECT_EQ(radio_return_data.flags, 0);
}

TEST_F(IcomReader, OptoScanSquelchAndLevel)
{
    // Slot 5 holds the OptoScan by default. Changing radio_select changes both the address the
    // reader accepts and the formula it uses for the level.
    radio_select = PROT_OPTOSCAN; // slot 5: address 88
    struct Case {
        Bytes frame;
        int signal;
    } cases[] = {
        {{0xFE, 0xFE, 0x00, 0x88, 0x15, 0x01, 0x01, 0xFD}, 9},
        {{0xFE, 0xFE, 0x00, 0x88, 0x15, 0x01, 0x00, 0xFD}, 0},
        {{0xFE, 0xFE, 0x00, 0x88, 0x15, 0x02, 0x00, 0x15, 0xFD}, 12},
        {{0xFE, 0xFE, 0x00, 0x88, 0x15, 0x02, 0x01, 0x25, 0xFD}, 1},
        {{0xFE, 0xFE, 0x00, 0x88, 0x15, 0x02, 0x02, 0x00, 0xFD}, 0}, // formula -6: below the scale
    };
    for (const auto& c : cases) {
        radio_return_data.flags = 0;
        // A value no frame can produce, so that the rows expecting 0 fail if the reader sets the
        // flag but leaves the signal as it was.
        radio_return_data.signal = 77;
        EXPECT_EQ(feed(c.frame), 1);
        EXPECT_EQ(radio_return_data.flags, RR_SIGNAL);
        EXPECT_EQ(radio_return_data.signal, c.signal);
    }
    // The ICOM address is not this radio's.
    EXPECT_EQ(feed({0xFE, 0xFE, 0x00, 0x08, 0xFB, 0xFD}), 0);
}

// The squelch answer (15 01) has only open and closed, reported as 9 and 0. The meter answer (15
// 02) carries two digit bytes and goes through the rising S-meter scale: 00 93 gives 7.
TEST_F(IcomReader, IcomSquelchAndSMeter)
{
    struct Case {
        Bytes frame;
        int signal;
    } cases[] = {
        {{0xFE, 0xFE, 0x00, 0x08, 0x15, 0x01, 0x01, 0xFD}, 9},
        {{0xFE, 0xFE, 0x00, 0x08, 0x15, 0x01, 0x00, 0xFD}, 0},
        {{0xFE, 0xFE, 0x00, 0x08, 0x15, 0x02, 0x00, 0x93, 0xFD}, 7},
        {{0xFE, 0xFE, 0x00, 0x08, 0x15, 0x02, 0x02, 0x41, 0xFD}, 12},
        {{0xFE, 0xFE, 0x00, 0x08, 0x15, 0x02, 0x00, 0x00, 0xFD}, 0},
    };
    for (const auto& c : cases) {
        radio_return_data.flags = 0;
        EXPECT_EQ(feed(c.frame), 1);
        EXPECT_EQ(radio_return_data.flags, RR_SIGNAL);
        EXPECT_EQ(radio_return_data.signal, c.signal);
    }
}

// ---- the routines over the serial link, against a radio played byte by byte ----

namespace {

std::string text(std::initializer_list<uint8_t> b)
{
    // Built from a pair of iterators because frames contain 00 bytes; a C string would end at the
    // first one.
    return std::string(b.begin(), b.end());
}

// A command of this program to the radio at `addr` (also its echo on the bus).
std::string to_radio(uint8_t addr, std::initializer_list<uint8_t> body)
{
    // The receiver's address comes before the sender's, so a command and its answer differ in the
    // order of these two bytes. That order is how the reader tells an echo from a reply.
    return text({0xFE, 0xFE, addr, 0x00}) + text(body) + text({0xFD});
}

// The radio's answer to this program.
std::string from_radio(uint8_t addr, std::initializer_list<uint8_t> body)
{
    return text({0xFE, 0xFE, 0x00, addr}) + text(body) + text({0xFD});
}

// A step where the radio echoes the command and answers it.
PtyPeer::Step exchange(const std::string& name, uint8_t addr, std::initializer_list<uint8_t> command,
                       std::initializer_list<uint8_t> answer)
{
    const std::string cmd = to_radio(addr, command);
    // With an empty answer the radio sends back only the echo. This stands for a command after
    // which the program is not expected to wait for an OK.
    return {name, cmd, answer.size() == 0 ? cmd : cmd + from_radio(addr, answer)};
}

const uint8_t OK = 0xFB, NG = 0xFA;

// Plays the radio on the far side of a pseudo terminal. A test lays down the expected commands
// with peer.play, calls one radio routine, and then calls finished() before it looks at the
// results.
class IcomLink : public RadioLinkTest {
protected:
    void SetUp() override
    {
        RadioLinkTest::SetUp();
        radio_protocol[SLOT] = PROT_ICOM;
        radio_txadr[SLOT] = 0x08;
        ack = 1;
        vfo_freq = 0;
        vfo_mode = 0;
        // The slot's protocol and address are set before the port is opened. A failed ASSERT in
        // SetUp keeps the test body from running.
        ASSERT_TRUE(open_port());
    }
    void TearDown() override
    {
        // Some tests and the OptoScan fixture use another address, so the ICOM one is put back for
        // whatever runs next in this process.
        radio_txadr[SLOT] = 0x08;
        ack = 1;
        RadioLinkTest::TearDown();
    }
    // The script went as planned and nothing else was sent.
    void finished()
    {
        EXPECT_EQ(peer.finish(), std::vector<std::string>{});
        // Listens on until the line stays quiet, because a surplus command could come after the
        // last step of the script and would otherwise go unnoticed.
        EXPECT_EQ(printable(peer.receive_until_quiet(100)), "");
    }
    bool shown(const std::string& line) const
    {
        for (const auto& m : messages())
            if (m == line) return true;
        return false;
    }
};

} // namespace

TEST_F(IcomLink, FrequencyReadSkipsTheEchoAndAnOk)
{
    // The echo, an OK and the frequency arrive together. The OK sets only RR_ACK, so the wait for
    // RR_FREQ must go on past it to the third frame; stopping earlier would leave the VFO at 0.
    peer.play({
        {"read frequency", to_radio(0x08, {0x03}),
         to_radio(0x08, {0x03}) + from_radio(0x08, {OK}) + from_radio(0x08, {0x03, 0x00, 0x00, 0x50, 0x45, 0x01})},
        exchange("read mode", 0x08, {0x04}, {0x04, 0x01, 0x01}),
    });
    get_vfo_freq();
    finished();
    EXPECT_EQ(vfo_freq, 14550000u);
    EXPECT_EQ(vfo_mode, 7); // 01 01 reads back as CW
}

TEST_F(IcomLink, TuningWaitsForTheModeOkOnlyWithAck)
{
    for (int with_ack : {1, 0}) {
        SCOPED_TRACE(with_ack);
        ack = with_ack;
        vfo_freq = 14550000;
        vfo_mode = 3; // AM
        // Even with ack on, the frequency command gets only its echo; the OK that is waited for
        // belongs to the mode command 06. With ack off the peer stays silent, and the routine must
        // finish without any answer.
        if (with_ack) {
            peer.play({exchange("frequency", 0x08, {0x00, 0x00, 0x00, 0x50, 0x45, 0x01}, {}),
                       exchange("mode", 0x08, {0x06, 0x02}, {OK})});
        } else {
            peer.play({{"frequency", to_radio(0x08, {0x00, 0x00, 0x00, 0x50, 0x45, 0x01}), ""},
                       {"mode", to_radio(0x08, {0x01, 0x02}), ""}});
        }
        set_vfo_freq();
        finished();
        EXPECT_EQ(vfo_freq, 14550000u);
    }
}

TEST_F(IcomLink, StoreSelectsHighPairFirstThenTunesAndWrites)
{
    memory_channel = 123;
    vfo_freq = 14550000;
    vfo_mode = 5; // USB
    // Write (09) stores what the radio is tuned to in the channel that is selected, so it has to
    // come last. With the selection after it, the data would land in the channel selected before.
    peer.play({
        exchange("select 123", 0x08, {0x08, 0x01, 0x23}, {OK}),
        exchange("frequency", 0x08, {0x00, 0x00, 0x00, 0x50, 0x45, 0x01}, {}),
        exchange("mode", 0x08, {0x06, 0x01}, {OK}),
        exchange("write", 0x08, {0x09}, {OK}),
    });
    store_memory();
    finished();
    EXPECT_EQ(rec.count(UM_SHOW_MEMORY), 1);
}

TEST_F(IcomLink, StoreOfFrequencyZeroClears)
{
    memory_channel = 1234;
    vfo_freq = 0;
    // Clearing needs the selection but no tuning: 0B follows the select command directly, and no
    // frequency or mode may be sent.
    peer.play({exchange("select 1234", 0x08, {0x08, 0x12, 0x34}, {OK}), exchange("clear", 0x08, {0x0B}, {OK})});
    store_memory();
    finished();
}

// An NG is resent at once, four sends in all; a silent radio gets four sends
// and the not-responding message. Either way the store writes nothing over
// the channel the radio still has selected. (Whether the fourth NG arrives
// before the link gives up depends on the reader's 32 ms poll, so the message
// is checked only for the silent radio.)
TEST_F(IcomLink, StoreAfterARefusedSelectWritesNothing)
{
    struct Case {
        const char* name;
        uint8_t answer; // 0: silence
        bool not_responding;
    } cases[] = {{"NG", NG, false}, {"silence", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        comm_lost = 0;
        // The recorded messages are emptied for each row; without this the second row could pass
        // on the message left by the first.
        rec.clear();
        memory_channel = 5;
        // The NG row is a store and the silent row, with frequency 0, is a clear. Together they
        // show that neither 09 nor 0B is sent after a failed selection.
        vfo_freq = c.answer ? 14550000 : 0;
        std::vector<PtyPeer::Step> steps;
        for (int send = 1; send <= 4; ++send)
            steps.push_back(c.answer ? exchange("select", 0x08, {0x08, 0x05}, {c.answer})
                                     : PtyPeer::Step{"select", to_radio(0x08, {0x08, 0x05}), ""});
        peer.play(steps);
        store_memory();
        finished();
        EXPECT_TRUE(shown("Channel 5 not selected by the radio: nothing stored"));
        if (c.not_responding) {
            EXPECT_TRUE(shown("Radio Not Responding...."));
        }
    }
}

TEST_F(IcomLink, NgIsResentUntilTheRadioTakesIt)
{
    memory_channel = 42;
    // Channel 42 is the single digit byte 42. The first answer sets resend_flag, which brings the
    // same command once more, and the OK then leaves RR_ACK as the only flag.
    peer.play({exchange("select, NG", 0x08, {0x08, 0x42}, {NG}), exchange("select again", 0x08, {0x08, 0x42}, {OK})});
    select_mem_chan();
    finished();
    EXPECT_EQ(radio_return_data.flags, RR_ACK);
}

TEST_F(IcomLink, ReadingAMemoryChannel)
{
    memory_channel = 1234;
    // Once the channel is selected, its content is read with the same commands 03 and 04 as the
    // VFO. A lone 05 is index 5, FMw.
    peer.play({
        exchange("select 1234", 0x08, {0x08, 0x12, 0x34}, {OK}),
        exchange("frequency", 0x08, {0x03}, {0x03, 0x00, 0x50, 0x62, 0x46, 0x01}),
        exchange("mode", 0x08, {0x04}, {0x04, 0x05}),
    });
    get_mem_info();
    finished();
    EXPECT_EQ(vfo_freq, 14662500u);
    EXPECT_EQ(vfo_mode, 2); // FMw

    memory_channel = 7;
    // An empty channel answers with five FF bytes, which become frequency 0. The mode is still
    // asked for, so the script needs that step too.
    peer.play({
        exchange("select 7", 0x08, {0x08, 0x07}, {OK}),
        exchange("empty", 0x08, {0x03}, {0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
        exchange("mode", 0x08, {0x04}, {0x04, 0x05}),
    });
    get_mem_info();
    finished();
    EXPECT_EQ(vfo_freq, 0u);
}

// A channel the radio will not select is no channel: its VFO is not read in
// its place and the VFO variables stay as they were.
TEST_F(IcomLink, ReadingAChannelTheRadioRefusesReadsNothing)
{
    memory_channel = 1234;
    // A marker that the radio does not send in this script: if it is still there at the end, no
    // reply was written over the VFO variables.
    vfo_freq = 777;
    std::vector<PtyPeer::Step> steps;
    // One send and three repeats, each refused. No step for 03 or 04 follows, so an attempt to
    // read after the refusals would show up in finished().
    for (int send = 1; send <= 4; ++send) steps.push_back(exchange("select 1234", 0x08, {0x08, 0x12, 0x34}, {NG}));
    peer.play(steps);
    get_mem_info();
    finished();
    EXPECT_EQ(radio_return_data.flags & RR_FREQ, 0);
    EXPECT_EQ(vfo_freq, 777u);
    EXPECT_TRUE(shown("Channel 1234 not selected by the radio: nothing read"));
}

TEST_F(IcomLink, SelectVfoTakesTheAnswerOffTheLine)
{
    vfo_select = 1;
    peer.play({exchange("VFO B", 0x08, {0x07, 0x01}, {OK})});
    select_vfo();
    finished();
    vfo_select = 0;
    // Counts the bytes waiting in the ring; adding the size first keeps the result right when the
    // write position has wrapped round to a lower number than the read position. An OK left there
    // would be taken for the answer to the next command.
    EXPECT_EQ((write_ptr - read_ptr + CIRC_BUFF_SIZE) % CIRC_BUFF_SIZE, 0);
}

TEST_F(IcomLink, ReportsOfTheKnobReachTheVfoInManual)
{
    // An address other than the default shows that reports are matched against the slot's own
    // setting.
    radio_txadr[SLOT] = 0x5A;
    const std::string reports =
        from_radio(0x5A, {0x00, 0x00, 0x50, 0x62, 0x46, 0x01}) + from_radio(0x5A, {0x01, 0x05, 0x00});
    peer.send(reports);
    // Waits until both reports are in the ring in full, so that each listen below finds a whole
    // frame and does not depend on timing.
    ASSERT_TRUE(ring_holds(int(reports.size())));
    unsolicited(1); // a listen takes one report
    EXPECT_EQ(vfo_freq, 14662500u);
    unsolicited(1);
    EXPECT_EQ(vfo_mode, 6); // SSB
    EXPECT_GE(rec.count(UM_SHOW_VFO), 1);
}

// Uses the ICOM link and its script helpers for the OptoScan, which speaks the same frames at
// address 88. The slot is switched over after the base fixture has set it up as an ICOM.
class OptoLink : public IcomLink {
protected:
    // A squelch break opens a log record with the tuned frequency.
    const PtyPeer::Step log_frequency =
        exchange("frequency for the log", 0x88, {0x03}, {0x03, 0x00, 0x00, 0x50, 0x45, 0x01});
    const PtyPeer::Step log_mode = exchange("mode for the log", 0x88, {0x04}, {0x04, 0x02});

    void SetUp() override
    {
        IcomLink::SetUp();
        radio_protocol[SLOT] = PROT_OPTOSCAN;
        radio_txadr[SLOT] = 0x88;
    }
    void TearDown() override
    {
        // Tests here turn on software or combined detection; it goes back to 0 so that later tests
        // do not send signal questions they have no script for.
        radio_signal[SLOT] = 0;
        IcomLink::TearDown();
    }
};

// A radio on a USB cable has no carrier-detect line: the squelch state
// and the S-meter tell the signal.
TEST_F(IcomLink, SoftwareDetectionReadsSquelchThenSMeter)
{
    radio_signal[SLOT] = 1;
    const auto log_frequency = exchange("frequency for the log", 0x08, {0x03}, {0x03, 0x00, 0x00, 0x50, 0x45, 0x01});
    const auto log_mode = exchange("mode for the log", 0x08, {0x04}, {0x04, 0x02});
    // The log steps are in this script only, because this check goes from no signal to a signal.
    // In the next one the signal is still present and no new record is opened. Meter reading 93
    // gives 7.
    peer.play({exchange("squelch", 0x08, {0x15, 0x01}, {0x15, 0x01, 0x01}),
               exchange("S-meter", 0x08, {0x15, 0x02}, {0x15, 0x02, 0x00, 0x93}), log_frequency, log_mode});
    signal_check();
    finished();
    EXPECT_EQ(signal_strength, 7);

    // Squelch open below S1: still a signal.
    peer.play({exchange("squelch", 0x08, {0x15, 0x01}, {0x15, 0x01, 0x01}),
               exchange("S-meter", 0x08, {0x15, 0x02}, {0x15, 0x02, 0x00, 0x00})});
    signal_check();
    finished();
    EXPECT_EQ(signal_strength, 1);

    // A closed squelch settles the matter: the meter is not asked, and the script has no step for
    // it.
    peer.play({exchange("squelch closed", 0x08, {0x15, 0x01}, {0x15, 0x01, 0x00})});
    signal_check();
    finished();
    EXPECT_EQ(signal_strength, 0);
    radio_signal[SLOT] = 0;
}

TEST_F(OptoLink, RemoteOnAtStartAndOffAtStop)
{
    // Remote control is switched on with 7F 02 when the radio is started and off with 7F 01 when
    // it is stopped. Each script has to be in place before the call that sends the command.
    peer.play({exchange("remote on", 0x88, {0x7F, 0x02}, {OK})});
    start_radio();
    finished();
    peer.play({exchange("remote off", 0x88, {0x7F, 0x01}, {OK})});
    EXPECT_EQ(stop_radio(), 0);
    finished();
}

TEST_F(OptoLink, SoftwareDetectionAsksSquelchThenLevel)
{
    radio_signal[SLOT] = 1;
    // Level 65 gives 13 - 60 / 10 = 7. The log steps follow since the signal has just appeared.
    peer.play({exchange("squelch", 0x88, {0x15, 0x01}, {0x15, 0x01, 0x01}),
               exchange("level", 0x88, {0x15, 0x02}, {0x15, 0x02, 0x00, 0x65}), log_frequency, log_mode});
    signal_check();
    finished();
    EXPECT_EQ(signal_strength, 7);

    peer.play({exchange("squelch closed", 0x88, {0x15, 0x01}, {0x15, 0x01, 0x00})});
    signal_check();
    finished();
    EXPECT_EQ(signal_strength, 0);

    // Weaker than the scale: no signal, not the top of the meter.
    peer.play({exchange("squelch", 0x88, {0x15, 0x01}, {0x15, 0x01, 0x01}),
               exchange("level", 0x88, {0x15, 0x02}, {0x15, 0x02, 0x02, 0x00})});
    signal_check();
    finished();
    EXPECT_EQ(signal_strength, 0);
}

TEST_F(OptoLink, BothDetectionsAskTheLevelWhileCarrierDetectIsHigh)
{
    radio_signal[SLOT] = 2;
    // Carrier detect takes the place of the squelch question, so the level is asked at once.
    // Reading 35 gives 13 - 30 / 10 = 10.
    fake_lines().modem = MSR_DCD;
    peer.play({exchange("level", 0x88, {0x15, 0x02}, {0x15, 0x02, 0x00, 0x35}), log_frequency, log_mode});
    signal_check();
    finished();
    EXPECT_EQ(signal_strength, 10);

    fake_lines().modem = 0;
    signal_check();
    finished(); // nothing asked
    EXPECT_EQ(signal_strength, 0);
}

TEST_F(OptoLink, NoMemoryCommands)
{
    memory_channel = 5;
    vfo_freq = 14550000;
    // No script is played before these three calls, so finished() fails if any of them sends a
    // byte. The frequency set above must also survive the read.
    store_memory();
    get_mem_info();
    select_mem_chan();
    finished();
    EXPECT_EQ(vfo_freq, 14550000u);
}

// ---- end to end: kestravo-radio against kestravo-radiosim ----

namespace {

class IcomEndToEnd : public EndToEnd {};

} // namespace

TEST_F(IcomEndToEnd, SoftwareDetectionOfTheSimulatedIcom)
{
    start({"--protocol", "icom", "--signal", "145.5=7", "--signal", "146=11"});
    // The --slot option counts from 1 while the slots in the program count from 0, so ICOM in slot
    // 0 is asked for as 1. Detection 1 in the profile selects the software method.
    const std::string icom = "--profile " + profile(PROT_ICOM, 99, 1) + " --slot 1 ";
    struct Case {
        const char *freq, *tuned, *level;
    } cases[] = {{"145.5", "0145.50000 AM\n", "7\n"}, {"146", "0146.00000 AM\n", "11\n"}, {"147", "0147.00000 AM\n", "0\n"}};
    // Tuning and reading the signal are separate runs of the program, so the level depends on the
    // frequency the simulator has kept. No signal was set up at 147, hence 0.
    for (const Case& c : cases) {
        EXPECT_EQ(radio(icom + "set-freq " + c.freq + " AM"), c.tuned);
        EXPECT_EQ(radio(icom + "signal"), c.level) << c.freq;
    }
}

TEST_F(IcomEndToEnd, OptoScanSignalLevel)
{
    start({"--protocol", "optoscan", "--signal", "145.5=7"});
    const std::string opto = "--profile " + profile(PROT_OPTOSCAN, 0, 1) + " --slot 6 ";
    EXPECT_EQ(radio(opto + "set-freq 145.5 AM"), "0145.50000 AM\n");
    EXPECT_EQ(radio(opto + "signal"), "7\n");
    EXPECT_EQ(radio(opto + "set-freq 146 AM"), "0146.00000 AM\n");
    EXPECT_EQ(radio(opto + "signal"), "0\n");
    // The simulator's own output confirms that the program took remote control and gave it back,
    // which the program's output does not show.
    EXPECT_TRUE(sim.wait_for_line("remote on"));
    EXPECT_TRUE(sim.wait_for_line("remote off"));
}
