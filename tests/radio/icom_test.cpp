#include "radio/icom.h"

#include "core/state.h"
#include "radio/radio.h"
#include "radio/serial.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes(const civ_frame& f)
{
    return Bytes(f.bytes, f.bytes + f.length);
}

// The reader as the serial thread drives it: one byte at a time, the packet
// emptied after each complete reply. Returns the number of complete replies.
int feed(const Bytes& in)
{
    int complete = 0;
    for (uint8_t b : in) {
        packetndx = packetndx + 1;
        hexpacket[packetndx] = b;
        if (icom_packet() != 0) {
            packetndx = -1;
            ++complete;
        }
    }
    return complete;
}

class IcomReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        init_radio_slots();
        radio_select = PROT_ICOM; // slot 0: ICOM at address 08
        packetndx = -1;
        resend_flag = 0;
        radio_return_data.flags = 0;
    }
};

} // namespace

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
        Bytes want = {0xFE, 0xFE, 0x88, 0x00, 0x00};
        want.insert(want.end(), c.data.begin(), c.data.end());
        want.push_back(0xFD);
        EXPECT_EQ(bytes(icom_freq_frame(0x88, c.freq)), want) << c.freq;
    }
}

TEST(IcomFrames, ModeBytesOfEveryProgramMode)
{
    const Bytes mode_bytes[MODULATION_COUNT] = {
        {0x05, 0x02}, {0x05, 0x02}, {0x05}, {0x02}, {0x00}, {0x01}, {0x05, 0x00}, {0x03}, {0x04}, {0x05, 0x01},
    };
    for (int mode = 0; mode < MODULATION_COUNT; ++mode) {
        for (bool ack : {true, false}) {
            Bytes want = {0xFE, 0xFE, 0x08, 0x00, uint8_t(ack ? 0x06 : 0x01)};
            want.insert(want.end(), mode_bytes[mode].begin(), mode_bytes[mode].end());
            want.push_back(0xFD);
            EXPECT_EQ(bytes(icom_mode_frame(0x08, mode, ack)), want) << modulation_text[mode] << " ack " << ack;
        }
    }
    // Out of the table: sent as "???".
    EXPECT_EQ(bytes(icom_mode_frame(0x08, 200, true)), bytes(icom_mode_frame(0x08, MODE_UNKNOWN, true)));
}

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
        const int n = icom_mode_bytes(mode, out);
        EXPECT_EQ(icom_mode_decode(out[0], n == 2 ? out[1] : 0xFD), back[mode]) << modulation_text[mode];
    }
}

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
        uint32_t freq = 77;
        EXPECT_EQ(cvt_icom_freq(c.data.data(), int(c.data.size()), freq), c.ok) << c.data.size();
        if (c.ok) {
            EXPECT_EQ(freq, c.freq);
        }
    }
}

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

TEST_F(IcomReader, FrequencyReply)
{
    EXPECT_EQ(feed({0xFE, 0xFE, 0x00, 0x08, 0x03, 0x00, 0x00, 0x50, 0x45, 0x01, 0xFD}), 1);
    EXPECT_EQ(radio_return_data.flags, RR_FREQ);
    EXPECT_EQ(radio_return_data.freq, 14550000u);
    EXPECT_EQ(resend_flag, 0);
    EXPECT_EQ(packetndx, -1);
}

TEST_F(IcomReader, EchoOfOwnCommandIsDroppedBeforeTheReply)
{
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
    for (const auto& frame : dropped) {
        EXPECT_EQ(feed(frame), 0);
        EXPECT_EQ(packetndx, -1);
        EXPECT_EQ(radio_return_data.flags, 0);
    }
}

TEST_F(IcomReader, LineNoiseBeforeAFrameIsSkipped)
{
    EXPECT_EQ(feed({0x00, 0x13, 0xFE, 0xFE, 0x00, 0x08, 0xFB, 0xFD}), 1);
    EXPECT_EQ(radio_return_data.flags, RR_ACK);
}

TEST_F(IcomReader, OkDoesNotCountAsTheFrequencyAndNgAsksForAResend)
{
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
    EXPECT_EQ(feed({0xFE, 0xFE, 0x00, 0x08, 0x00, 0x00, 0x50, 0x62, 0x46, 0x01, 0xFD, 0xFE, 0xFE, 0x00, 0x08, 0x01,
                    0x05, 0x00, 0xFD}),
              2);
    EXPECT_EQ(radio_return_data.flags, RR_FREQ | RR_MODE);
    EXPECT_EQ(radio_return_data.freq, 14662500u);
    EXPECT_EQ(radio_return_data.mode, 6); // SSB
    radio_return_data.flags = 0;
    EXPECT_EQ(feed({0xFE, 0xFE, 0x00, 0x08, 0x04, 0x17, 0xFD}), 1); // complete, but names no mode
    EXPECT_EQ(radio_return_data.flags, 0);
}

TEST_F(IcomReader, OptoScanSquelchAndLevel)
{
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
        radio_return_data.signal = 77;
        EXPECT_EQ(feed(c.frame), 1);
        EXPECT_EQ(radio_return_data.flags, RR_SIGNAL);
        EXPECT_EQ(radio_return_data.signal, c.signal);
    }
    // The ICOM address is not this radio's.
    EXPECT_EQ(feed({0xFE, 0xFE, 0x00, 0x08, 0xFB, 0xFD}), 0);
}
