// SPDX-License-Identifier: GPL-3.0-or-later
#include "radio/aor8000.h"

#include "core/freqtext.h"
#include "core/state.h"
#include "radio/radio.h"
#include "radio/serial.h"
#include "support/packet_feed.h"
#include "support/radio_link.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Checks the AOR8000 protocol: channel names, command texts and mode characters, then the reader,
// then radio operations against a scripted peer. The reader takes a reply field by field and adds
// up flags in radio_return_data until the line ends, so its tests clear the reply before a new
// line; noise sets resend_flag, which blocks further fields until the command is sent again.
// Tuning and storing are played without an answer from the radio, while reads are answered with a
// full line.
const std::vector<std::string> no_errors;
const std::string TERM = " \r\n";

class Aor8000Radio : public RadioLinkTest {
protected:
    void SetUp() override
    {
        RadioLinkTest::SetUp();
        // The store test puts a service text on this heap and reads the channel tables, so both
        // must exist before a test runs.
        ASSERT_TRUE(svc_heap_create());
        init_scan_data(CHANNEL_COUNT);
        radio_protocol[SLOT] = PROT_AOR8000;
        ASSERT_TRUE(open_port());
        peer.play({{"wake", " \r", ""}});
        start_radio();
        EXPECT_EQ(peer.finish(), no_errors);
        // VFO A and a 5 kHz step, in units of 10 Hz; tests that need something else set it
        // themselves.
        vfo_select = 0;
        vfo_step = 500;
    }
};

} // namespace

TEST(Aor8000Channels, BankLetterAndNumber)
{
    // A hundred channels share a letter, the upper case for 0 to 49 and the lower case for 50 to
    // 99. Channel 175 is the second hundred, B, with 75 left: lower case, 75 - 50 = 25, so b25.
    struct Case {
        int channel;
        std::string text;
    } cases[] = {
        {0, "A00"},   {5, "A05"},   {49, "A49"},  {50, "a00"}, {99, "a49"},
        {100, "B00"}, {175, "b25"}, {999, "j49"}, {1000, ""},  {-1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(aor8000_channel_text(c.channel), c.text) << c.channel;
    // The round trip over the whole range shows that no two channels share a name.
    for (int ch = 0; ch <= AOR8000_CHANNEL_MAX; ++ch) {
        const std::string t = aor8000_channel_text(ch);
        ASSERT_EQ(aor8000_channel_number(uint8_t(t[0]), uint32_t(std::stoi(t.substr(1)))), ch) << t;
    }
    // A letter covers 50 channels, so 49 is the highest number behind it.
    EXPECT_EQ(aor8000_channel_number('A', 50), -1);
    EXPECT_EQ(aor8000_channel_number('#', 5), -1);
}

TEST(Aor8000Commands, TextsAndByteCounts)
{
    // Frequencies and steps are held in units of 10 Hz and sent in Hz, so 14652000 becomes
    // 0146520000 and a step of 5000 becomes 050000. A service text is cut to six characters, TOWER
    // ONE to TOWER and a blank, and control characters turn into blanks.
    struct Case {
        std::string got, want;
    } cases[] = {
        {aor8000_select_mem_command(175), "MRb25" + TERM},
        {aor8000_select_mem_command(5), "MRA05" + TERM},
        {aor8000_select_mem_command(1000), ""},
        {aor8000_vfo_command(false), "VA" + TERM},
        {aor8000_vfo_command(true), "VB" + TERM},
        {aor8000_tune_command(14652000, 5000, 0, 0, false), "VA0146520000 ST050000 AU0 MD0 AT0" + TERM},
        {aor8000_tune_command(129610000, 12500, 5, 1, true), "VB1296100000 ST125000 AU0 MD3 AT1" + TERM},
        {aor8000_placeholder_command(123), "MXB23 RF0000000100 ST000050 AU0 MD0 AT0 TM" + std::string(8, ' ') + "\r\n"},
        {aor8000_delete_command(), "MQ" + TERM},
        {aor8000_write_command(5, false, 14652000, 500, 3, 0, "TOWER ONE"),
         "MXA05 MP0 RF0146520000 ST005000 MD2 AT0 TMTOWER " + TERM},
        {aor8000_write_command(175, true, 14652000, 500, 0, 1, ""),
         "MXb25 MP1 RF0146520000 ST005000 MD0 AT1 TM       " + TERM},
        {aor8000_write_command(5, false, 14652000, 500, 0, 0, "AB\r\x01"),
         "MXA05 MP0 RF0146520000 ST005000 MD0 AT0 TMAB  " + TERM},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
    EXPECT_EQ(aor8000_select_mem_command(175).size(), 8u);
    EXPECT_EQ(aor8000_tune_command(14652000, 5000, 0, 0, false).size(), 36u);
    EXPECT_EQ(aor8000_placeholder_command(123).size(), 52u);
    EXPECT_EQ(aor8000_write_command(5, false, 14652000, 500, 3, 0, "TOWER ONE").size(), 51u);
    // One byte longer than with a text: an empty text is sent as seven blanks, while a real one
    // takes six characters at most.
    EXPECT_EQ(aor8000_write_command(5, false, 14652000, 500, 3, 0, "").size(), 52u);
}

TEST(Aor8000Commands, ModeCharactersAndWhatTheyReadBackAs)
{
    // Indexed by mode. Modes 0 and 2 both go out as 0, which reads back as 2, and modes 6 to 8 go
    // out as 5, which reads back as 7.
    const char sent[MODULATION_COUNT + 1] = "0102435551";
    const int back[MODULATION_COUNT] = {2, 1, 2, 3, 4, 5, 7, 7, 7, 1};
    for (int mode = 0; mode < MODULATION_COUNT; ++mode) {
        EXPECT_EQ(aor8000_mode_char(mode), sent[mode]) << modulation_text[mode];
        EXPECT_EQ(aor8000_mode_decode(uint8_t(sent[mode])), back[mode]) << modulation_text[mode];
    }
    EXPECT_EQ(aor8000_mode_decode('6'), 1);
    EXPECT_EQ(aor8000_mode_decode('8'), 2);
    EXPECT_EQ(aor8000_mode_decode('x'), -1);
}

TEST(Aor8000Reader, LevelIsHexadecimalWithTheSquelchInTheTopBit)
{
    // With the top bit clear the level is the value divided by 5, plus 1: 0x2F is 47, so 9 + 1 =
    // 10, and 0x00 still gives 1. With the top bit set, or fewer than two digits, it is 0, yet
    // still reported as a signal.
    struct Case {
        std::string reply;
        int32_t signal;
    } cases[] = {
        {"LM2F", 10}, {"LM2f", 10}, {"LM8A", 0}, {"LM00", 1}, {"LM0a", 3},
        {"LM7F", 26}, {"LMFF", 0},  {"LM%", 0},  {"LM", 0},   {"LM1", 0},
    };
    for (const Case& c : cases) {
        clear_reply();
        EXPECT_EQ(feed(aor8000_packet, c.reply + "\r"), 1) << c.reply;
        EXPECT_EQ(radio_return_data.flags, RR_SIGNAL) << c.reply;
        EXPECT_EQ(radio_return_data.signal, c.signal) << c.reply;
    }
}

TEST(Aor8000Reader, FieldsAddUpOverTheLine)
{
    clear_reply();
    // Five fields and the line end make six packets.
    EXPECT_EQ(feed(aor8000_packet, "VA0146520000 ST050000 AU0 MD0 AT0\r\n"), 6);
    EXPECT_EQ(radio_return_data.flags, RR_FREQ | RR_MODE | RR_ANT | RR_ACK);
    EXPECT_EQ(radio_return_data.freq, 14652000u);
    EXPECT_EQ(radio_return_data.mode, 2); // MD0 is wide FM
    EXPECT_EQ(radio_return_data.antenna, 0);

    clear_reply();
    feed(aor8000_packet, "MXb25 MP0 RF1296100000 ST005000 AU0 MD3 AT1 TMTOWER\r\n");
    EXPECT_EQ(radio_return_data.flags, RR_CHANNEL | RR_FREQ | RR_MODE | RR_ANT | RR_ACK);
    EXPECT_EQ(radio_return_data.channel, 175);
    EXPECT_EQ(radio_return_data.freq, 129610000u);
    EXPECT_EQ(radio_return_data.mode, 5);
    EXPECT_EQ(radio_return_data.antenna, 1);

    clear_reply();
    // A value other than 0, so that the 0 below must come from the dashes.
    radio_return_data.freq = 5;
    EXPECT_EQ(feed(aor8000_packet, "---\r\n"), 2); // an empty channel
    EXPECT_EQ(radio_return_data.flags, RR_FREQ | RR_MODE | RR_ANT | RR_ACK);
    EXPECT_EQ(radio_return_data.freq, 0u);

    clear_reply();
    EXPECT_EQ(feed(aor8000_packet, "*"), 1);
    // The four garbled fields count as packets but set no flag; the acknowledgement is all that is
    // left of the line.
    EXPECT_EQ(feed(aor8000_packet, "RFxyz ST MDq MX?? \r"), 5); // garbled values tell nothing
    EXPECT_EQ(radio_return_data.flags, RR_ACK);
    EXPECT_EQ(resend_flag, 0);
}

TEST(Aor8000Reader, LineNoiseDropsTheReplyAndAsksForItAgain)
{
    clear_reply();
    EXPECT_EQ(feed(aor8000_packet, "VA0146520000 MD0 A\x01T0\r\n"), 5);
    EXPECT_EQ(radio_return_data.flags, 0); // the reply is spoiled, before the noise and after it
    EXPECT_EQ(resend_flag, 1);             // until sending clears it
    // A clean field after the noise is taken but sets nothing, so the rest of a spoiled reply
    // cannot pass for a whole one.
    EXPECT_EQ(feed(aor8000_packet, "AT0 "), 1);
    EXPECT_EQ(radio_return_data.flags, 0);
    EXPECT_EQ(feed(aor8000_packet, "{"), 1);
    EXPECT_EQ(resend_flag, 1);
}

TEST_F(Aor8000Radio, TuneAndReadTheVfo)
{
    vfo_freq = 14652000;
    vfo_mode = 0;
    vfo_ant = 0;
    vfo_step = 5000;
    peer.play({{"tune", "VA0146520000 ST050000 AU0 MD0 AT0" + TERM, ""}});
    set_vfo_freq();
    EXPECT_EQ(peer.finish(), no_errors);

    vfo_select = 1;
    peer.play({{"read", "VB" + TERM, "VB1296100000 ST005000 AU0 MD3 AT1\r\n"}});
    get_vfo_freq();
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(vfo_freq, 129610000u);
    EXPECT_EQ(vfo_mode, 5);
    EXPECT_EQ(vfo_ant, 1);
    EXPECT_TRUE(messages().empty());
}

TEST_F(Aor8000Radio, MemoryRecallThatAnswersAnotherChannelReadsEmpty)
{
    memory_channel = 175;
    peer.play({{"recall", "MRb25" + TERM, "MXb25 MP0 RF0146520000 ST005000 AU0 MD1 AT0 TMTOWER\r\n"}});
    get_mem_info();
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(vfo_freq, 14652000u);
    EXPECT_EQ(vfo_mode, 1);

    memory_channel = 5;
    // The radio answers with A07 when asked for A05. The other channel's frequency must not be
    // taken over, so the result is 0.
    peer.play({{"recall", "MRA05" + TERM, "MXA07 MP0 RF0146520000 ST005000 AU0 MD1 AT0 TMNEXT\r\n"}});
    get_mem_info();
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(vfo_freq, 0u);
    EXPECT_TRUE(messages().empty());
}

TEST_F(Aor8000Radio, NoisyReplyIsAskedForAgain)
{
    memory_channel = 5;
    // The literal is split after \x02 because a hexadecimal escape would otherwise swallow the
    // digits that follow it.
    peer.play({{"recall", "MRA05" + TERM,
                "MXA05 MP0 RF01465\x02"
                "20000 ST005000 AU0 MD1 AT0 TM\r\n"},
               {"again", "MRA05" + TERM, "MXA05 MP0 RF0146520000 ST005000 AU0 MD1 AT0 TM\r\n"}});
    get_mem_info();
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(vfo_freq, 14652000u);
    EXPECT_TRUE(messages().empty());
}

TEST_F(Aor8000Radio, StoreWritesTheComputersChannel)
{
    memory_channel = 123; // empty in the tables: a placeholder, then deleted
    // The delete command names no channel, so the placeholder for B23 has to go out before it.
    peer.play({{"placeholder", "MXB23 RF0000000100 ST000050 AU0 MD0 AT0 TM" + std::string(8, ' ') + "\r\n", ""},
               {"delete", "MQ" + TERM, ""}});
    store_memory();
    EXPECT_EQ(peer.finish(), no_errors);

    frequency[5] = 14652000;
    modulation[5] = 3;
    c_flags[5] = CF_VALID | CF_ANTEN;
    svcenter(service[5], "AIRPORT TOWER");
    memory_channel = 5;
    // Mode 3 is sent as MD2, the antenna flag as AT1, and the service text is cut to AIRPOR.
    peer.play({{"write", "MXA05 MP0 RF0146520000 ST005000 MD2 AT1 TMAIRPOR" + TERM, ""}});
    store_memory();
    EXPECT_EQ(peer.finish(), no_errors);
    // The tables are global: the text goes back to the heap and the channel is empty again for
    // later tests.
    svc_free(service[5]);
    frequency[5] = 0;
}

TEST_F(Aor8000Radio, LevelIsAskedEveryTimeWhateverTheDetection)
{
    signal_strength = 3; // open already: a new level only redraws
    // No level is reused: the second round asks again although the first has just brought the same
    // 10.
    for (int setting : {1, 2}) {
        radio_signal[SLOT] = uint16_t(setting);
        peer.play({{"level", "LM" + TERM, "LM2F\r\n"}});
        signal_check();
        EXPECT_EQ(peer.finish(), no_errors) << setting;
        EXPECT_EQ(signal_strength, 10) << setting;
    }
}
