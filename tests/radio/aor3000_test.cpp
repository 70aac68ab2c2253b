// SPDX-License-Identifier: GPL-3.0-or-later
#include "radio/aor3000.h"

#include "core/messages.h"
#include "core/state.h"
#include "radio/radio.h"
#include "radio/serial.h"
#include "support/packet_feed.h"
#include "support/radio_link.h"
#include "support/recorder.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Checks the AOR3000 protocol in three layers: command texts and mode characters, the reader fed
// with answers up to the prompt, and radio operations against a scripted peer. Commands and status
// lines carry a channel's last two digits, so the bank kept in aor3000_bank completes the number
// and must be right before a channel is recalled, read or written. The last tests follow that
// order through, including what happens when the radio stays silent.
const std::vector<std::string> no_errors;
const std::string ACK = "\r\n>";

std::string status(const std::string& line)
{
    return line + "\r\n>";
}

class Aor3000Radio : public RadioLinkTest {
protected:
    void SetUp() override
    {
        RadioLinkTest::SetUp();
        radio_protocol[SLOT] = PROT_AOR3000;
        ASSERT_TRUE(open_port());
        start_radio();
        ack = 1;
        // The antenna picks the first letter of the tune command, T for 0 and R for 1, so a
        // leftover 1 would break the scripts.
        vfo_ant = 0;
    }
    void TearDown() override
    {
        ack = 1;
        RadioLinkTest::TearDown();
    }
};

} // namespace

TEST(Aor3000Commands, TextsAndByteCounts)
{
    // Channel 123 is number 23 in bank 2, hence 23Z after a 2X. Banks run from 1 to 4 and channels
    // from 0 to 399; outside that the text is empty, and empty means nothing to send. An unknown
    // mode such as 200 falls back to N.
    struct Case {
        std::string got, want;
    } cases[] = {
        {aor3000_bank_command(2), "2X\r"},
        {aor3000_bank_command(5), ""},
        {aor3000_recall_command(123), "23Z\r"},
        {aor3000_recall_command(5), "05Z\r"},
        {aor3000_recall_command(400), ""},
        {aor3000_recall_command(-1), ""},
        {aor3000_write_command(399), "99M\r"},
        {aor3000_tune_command(14652000, 2, 0), "T0146.52000W\r"},
        {aor3000_tune_command(123456789, 5, 1), "R1234.56789U\r"},
        {aor3000_tune_command(4294967295u, 200, 0), "T2949.67295N\r"}, // the 10 GHz digit is dropped
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
    EXPECT_EQ(aor3000_tune_command(14652000, 2, 0).size(), 13u);
}

TEST(Aor3000Commands, ModeLettersAndStatusCharacters)
{
    // Indexed by mode. Modes 6, 7 and 8 share C, so they cannot be told apart once sent.
    const char sent[MODULATION_COUNT + 1] = "NNWALUCCCN";
    for (int mode = 0; mode < MODULATION_COUNT; ++mode) EXPECT_EQ(aor3000_mode_char(mode), sent[mode]);
    // The radio reports modes with other characters than it is sent: Q to X and 1 to 8 run through
    // the same eight meanings, and the last two of each run read as mode 1.
    const std::string shown = "QRSTUVWX12345678";
    const int mode[] = {1, 2, 3, 4, 5, 7, 1, 1, 1, 2, 3, 4, 5, 7, 1, 1};
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(aor3000_mode_decode(uint8_t(shown[i])), mode[i]) << shown[i];
    // N is a letter for sending; in a status line it means nothing.
    EXPECT_EQ(aor3000_mode_decode('N'), -1);
    EXPECT_EQ(aor3000_mode_decode('9'), -1);
}

TEST(Aor3000Reader, WhatEachAnswerTells)
{
    // Levels count from A as 1, with % as 0, so G is 7 and P is 16. A channel is (bank - 1) * 100
    // plus the two digits: #07 in bank 2 is 107, and #123 in bank 3 uses the 12 and gives 212.
    // With bank 0 the channel is left out of the flags. J0X is antenna 0 and J0W is antenna 1.
    struct Case {
        int bank;
        std::string answer; // up to the prompt
        ReplyFields want;
    } cases[] = {
        {0, "%", {RR_SIGNAL, 0}},
        {0, "G", {RR_SIGNAL, 7}},
        {0, "G\r\n", {RR_SIGNAL, 7}},
        {0, "L\r\n", {RR_SIGNAL, 12}},
        {0, "P\r\n", {RR_SIGNAL, 16}}, // the strongest, shown as 12
        {0, "", {RR_ACK}},
        {0, "\r\n", {RR_ACK}},
        {0, "OK\r\n", {RR_ACK}},
        {2, "#07 J0X Z01250 Y014652000 Q\r\n", {RR_CHANNEL | RR_ANT | RR_FREQ | RR_MODE, 0, 107, 14652000, 1, 0}},
        {4, "#99J0WZ01250Y012345678R\r\n", {RR_CHANNEL | RR_ANT | RR_FREQ | RR_MODE, 0, 399, 12345678, 2, 1}},
        {0, "#07 J0X Z01250 Y014652000 Q\r\n", {RR_ANT | RR_FREQ | RR_MODE, 0, 0, 14652000, 1, 0}}, // no bank known
        {1, "J0W Z00500 Y000123400 S\r\n", {RR_ANT | RR_FREQ | RR_MODE, 0, 0, 123400, 3, 1}},       // VFO mode
        {1, "#05 J0X Z01250 Y\r\n", {RR_CHANNEL | RR_ANT, 0, 5}},                                   // no frequency
        {1, "#05 J0X Y014652000 N\r\n", {RR_CHANNEL | RR_ANT | RR_FREQ, 0, 5, 14652000}},           // no known mode
        {0, "%%%\r\n", {RR_SIGNAL, 0}},
        {3, "#123 J0X Y000000100 Q\r\n", {RR_CHANNEL | RR_ANT | RR_FREQ | RR_MODE, 0, 212, 100, 1}}, // two digits only
    };
    for (const Case& c : cases) {
        clear_reply();
        aor3000_bank = c.bank;
        EXPECT_EQ(feed(aor3000_packet, c.answer + ">"), 1) << c.answer;
        expect_reply(c.want, c.answer);
        EXPECT_EQ(resend_flag, 0);
    }
    // Back to no bank known, as the value outlives the test.
    aor3000_bank = 0;
}

TEST(Aor3000Reader, ForeignCharactersEndTheAnswerAndBadAnswersAreShown)
{
    Recorder rec;
    clear_reply();
    EXPECT_EQ(feed(aor3000_packet, "G\r\n"), 0); // the answer goes on until the prompt
    // The first of the three also ends the G still waiting for its prompt, so that level is never
    // reported.
    EXPECT_EQ(feed(aor3000_packet, "ab*"), 3);   // lower case and "*" end it with nothing
    EXPECT_EQ(radio_return_data.flags, 0);

    EXPECT_EQ(feed(aor3000_packet, "Q12\r\n34>"), 1);
    EXPECT_EQ(radio_return_data.flags, 0);
    EXPECT_EQ(feed(aor3000_packet, "?\r\n>"), 1); // refused: sent again, no acknowledgement
    EXPECT_EQ(radio_return_data.flags, 0);
    EXPECT_EQ(resend_flag, 1);
    const std::vector<std::string> shown = rec.texts(UM_SHOW_MESSAGE);
    // The garbled answer is the one thing shown; the foreign characters and the refusal add no
    // message.
    ASSERT_EQ(shown.size(), 1u);
    // The text in front of the message ends in a colon at position 20 or later, so the search
    // starts there. The line end inside the answer is shown as two blanks.
    EXPECT_EQ(shown[0].substr(shown[0].find(':', 20) + 1), "rcvd bad packet: Q12  34");
}

TEST_F(Aor3000Radio, ReadingChannel123AfterChannel5ChangesTheBankFirst)
{
    memory_channel = 5;
    peer.play({{"bank 1", "1X\r", ACK}, {"channel 5", "05Z\r", status("#05 J0X Z01250 Y014652000 Q")}});
    get_mem_info();
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(vfo_freq, 14652000u);
    EXPECT_EQ(vfo_mode, 1);

    memory_channel = 123;
    peer.play({{"bank 2", "2X\r", ACK}, {"channel 23", "23Z\r", status("#23 J0W Z01250 Y012345678 S")}});
    auto t0 = Clock::now();
    get_mem_info();
    // The radio's pause after a bank change; at the fast pace its
    // acknowledgement says it is ready.
    if (link_pace == PACE_FIXED) EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(100));
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(vfo_freq, 12345678u);
    EXPECT_EQ(vfo_mode, 3);
    EXPECT_EQ(vfo_ant, 1);

    // Asked for an empty channel the radio shows the next one: empty here.
    memory_channel = 124;
    // Bank 2 is still selected, so no 2X goes out. The answer names number 30 instead of 24, and
    // that mismatch makes the frequency 0.
    peer.play({{"same bank", "24Z\r", status("#30 J0X Z01250 Y014652000 Q")}});
    get_mem_info();
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(vfo_freq, 0u);

    memory_channel = 400; // beyond the four banks
    vfo_freq = 777;
    get_mem_info();
    EXPECT_EQ(peer.receive_until_quiet(50), "");
    EXPECT_EQ(vfo_freq, 777u);
    EXPECT_TRUE(messages().empty());
}

TEST_F(Aor3000Radio, TuningWaitsForThePromptOnlyWithAcknowledgement)
{
    vfo_freq = 14652000;
    vfo_mode = 2;
    peer.play({{"tune", "T0146.52000W\r", ACK}});
    set_vfo_freq();
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_TRUE(messages().empty());

    ack = 0;
    vfo_ant = 1;
    set_vfo_freq(); // not waited for: a silent radio goes unnoticed
    // The text appears once: without acknowledgement the silence causes no resend.
    EXPECT_EQ(peer.receive_until_quiet(50), "R0146.52000W\r");
    EXPECT_TRUE(messages().empty());
}

TEST_F(Aor3000Radio, StoreRecallsTunesAndWrites)
{
    memory_channel = 5;
    vfo_freq = 14652000;
    vfo_mode = 2;
    // The write stores whatever is tuned into the recalled channel, so the recall and the tuning
    // have to come first. The recall answers with frequency 0; if that reached the VFO, the tune
    // command would send it.
    peer.play({{"bank", "1X\r", ACK},
               {"recall", "05Z\r", status("#05 J0X Z01250 Y000000000 Q")},
               {"tune", "T0146.52000W\r", ACK},
               {"write", "05M\r", ACK}});
    store_memory();
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(vfo_freq, 14652000u); // the recalled channel does not reach the VFO
    EXPECT_EQ(vfo_mode, 2);

    vfo_freq = 0; // the radio cannot empty a channel: nothing is sent
    store_memory();
    EXPECT_EQ(peer.receive_until_quiet(50), "");
    EXPECT_TRUE(messages().empty());
}

TEST_F(Aor3000Radio, NothingIsWrittenWhereTheRadioDidNotGo)
{
    memory_channel = 105;
    vfo_freq = 14652000;
    store_memory(); // the bank command goes unanswered
    // Four tries, then neither recall nor write. 05M does not name its bank, so it could land in
    // channel 5 of another one.
    EXPECT_EQ(peer.receive_until_quiet(50), "2X\r2X\r2X\r2X\r");
    EXPECT_EQ(messages(), (std::vector<std::string>{"Radio Not Responding....",
                                                    "Channel 105 not selected by the radio: nothing stored"}));
}

TEST_F(Aor3000Radio, NothingIsReadWhereTheRadioDidNotGo)
{
    memory_channel = 105;
    vfo_freq = 777;
    get_mem_info(); // the bank command goes unanswered
    EXPECT_EQ(peer.receive_until_quiet(50), "2X\r2X\r2X\r2X\r");
    EXPECT_EQ(radio_return_data.flags & RR_FREQ, 0);
    // The old value stays; a 0 here would pass for an empty channel.
    EXPECT_EQ(vfo_freq, 777u);
    EXPECT_EQ(messages(), (std::vector<std::string>{"Radio Not Responding....",
                                                    "Channel 105 not selected by the radio: nothing read"}));
}

TEST_F(Aor3000Radio, StatusAndSignal)
{
    // The garbled status is reported and makes the driver ask again. The second answer has no
    // channel number, as in VFO mode, and still sets frequency and mode.
    peer.play({{"status", "D\r", "Q123\r\n>"}, {"again", "D\r", status("J0X Z01250 Y012960000 R")}});
    get_vfo_freq();
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(vfo_freq, 12960000u);
    EXPECT_EQ(vfo_mode, 2);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].rfind("rcvd bad packet:", 0), 0u);

    signal_strength = 3; // open already: a new level only redraws
    // Both settings must lead to the same level query.
    for (int setting : {1, 2}) {
        radio_signal[SLOT] = uint16_t(setting);
        peer.play({{"level", "Y\r", "G\r\n>"}});
        signal_check();
        EXPECT_EQ(peer.finish(), no_errors);
        EXPECT_EQ(signal_strength, 7);
    }
}
