// SPDX-License-Identifier: GPL-3.0-or-later
#include "radio/local.h"

#include "radio/radio.h"
#include "radio/serial.h"
#include "support/radio_link.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

// Tests the simulated radio, whose channels 0 to 300 live in a table that start_radio() fills and
// stop_radio() takes away. Data passes through the VFO globals: a store copies them into the
// channel in memory_channel, a read copies that channel back. An operation on a channel that does
// not exist leaves the VFO as it was, which the tests use to tell a real read from a refused one.
struct Channel {
    uint32_t freq;
    uint8_t mode;
    int32_t ant;
    bool operator==(const Channel&) const = default;
};

// No invented channel can equal this: those have frequencies divisible by 1000 and antenna 0.
const Channel marker{1234500, 4, 1};

class LocalRadio : public RadioLinkTest {
protected:
    void SetUp() override
    {
        RadioLinkTest::SetUp();
        // Set before start_radio(), which builds the channels. 300 is the last channel, not the
        // count.
        radio_chan[SLOT] = 300;
        start_radio();
    }
    void TearDown() override
    {
        // May be the second stop, since one test stops the radio itself.
        stop_radio();
        RadioLinkTest::TearDown();
    }

    Channel read_channel(int ch)
    {
        memory_channel = ch;
        get_mem_info();
        return {vfo_freq, vfo_mode, vfo_ant};
    }
    // The VFO keeps these values even when the store is refused, so channel 9999 serves to preset
    // the VFO alone.
    void write_channel(int ch, Channel c)
    {
        memory_channel = ch;
        vfo_freq = c.freq;
        vfo_mode = c.mode;
        vfo_ant = c.ant;
        store_memory();
    }
};

} // namespace

TEST_F(LocalRadio, StartInventsChannelsOfTenKilohertzSteps)
{
    int empty = 0;
    for (int ch = 0; ch <= 300; ++ch) {
        write_channel(9999, marker); // out of range: the VFO keeps the marker
        Channel c = read_channel(ch);
        ASSERT_NE(c, marker) << "channel " << ch << " was not read";
        EXPECT_EQ(c.freq % 1000, 0u) << ch;
        EXPECT_LE(c.freq, 32767000u) << ch;
        EXPECT_LE(c.mode, 6) << ch;
        EXPECT_EQ(c.ant, 0) << ch;
        empty += c.freq == 0;
    }
    EXPECT_LT(empty, 10);
}

TEST_F(LocalRadio, SetAllThenLoadAllGivesTheChannelsBack)
{
    // The added 40 keeps channel 0 from having frequency 0, which means empty; channel 3 becomes
    // 7540, mode 3, antenna 1.
    auto channel = [](int ch) { return Channel{uint32_t(ch) * 2500 + 40, uint8_t(ch % 10), ch % 3 == 0}; };
    for (int ch = 0; ch <= 300; ++ch) write_channel(ch, channel(ch));
    write_channel(17, {0, 0, 0}); // an empty entry clears the channel
    for (int ch = 0; ch <= 300; ++ch) {
        Channel want = ch == 17 ? Channel{0, 0, 0} : channel(ch);
        ASSERT_EQ(read_channel(ch), want) << "channel " << ch;
    }
}

TEST_F(LocalRadio, ChannelsOutsideTheRadioAreNeitherStoredNorRead)
{
    for (int ch : {-1, 301, 9999}) {
        write_channel(ch, {5550000, 1, 0});
        vfo_freq = marker.freq;
        vfo_mode = marker.mode;
        vfo_ant = marker.ant;
        EXPECT_EQ(read_channel(ch), marker) << ch;
        EXPECT_EQ(radio_return_data.flags, 0) << ch;
    }
    stop_radio(); // no table: nothing stored, nothing read
    write_channel(5, {5550000, 1, 0});
    // The refused store above left 5550000 here.
    vfo_freq = marker.freq;
    EXPECT_EQ(read_channel(5).freq, marker.freq);
}

TEST_F(LocalRadio, VfoReadsBackWhatWasSetAndTakesTheTimeOfARadio)
{
    write_channel(9999, {14652000, 2, 1});
    set_vfo_freq();
    vfo_freq = 0;
    vfo_mode = 0;
    vfo_ant = 0;
    auto t0 = std::chrono::steady_clock::now();
    get_vfo_freq();
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(32));
    EXPECT_EQ(vfo_freq, 14652000u);
    EXPECT_EQ(vfo_mode, 2);
    EXPECT_EQ(vfo_ant, 1);
}

TEST_F(LocalRadio, OnAPortAnyByteAnswersTheVfoQuery)
{
    ASSERT_TRUE(open_port());
    // The length is given because the query contains a zero byte, which would otherwise end the
    // string.
    peer.play({{"query", std::string("junk\0", 5), "*"}});
    get_vfo_freq();
    EXPECT_EQ(peer.finish(), std::vector<std::string>{});
    EXPECT_EQ(peer.receive_until_quiet(50), ""); // answered: no second send
    EXPECT_TRUE(messages().empty());
}
