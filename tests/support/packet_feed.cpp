#include "support/packet_feed.h"

#include "radio/serial.h"

#include <gtest/gtest.h>

int feed(packet_routine reader, const std::string& bytes)
{
    packetndx = -1;
    int complete = 0;
    for (char c : bytes) {
        const int ndx = packetndx + 1;
        if (ndx > HEXPACKET_LAST) {
            packetndx = -1;
            continue;
        }
        hexpacket[ndx] = uint8_t(c);
        packetndx = ndx;
        if (reader() == 0) continue;
        packetndx = -1;
        ++complete;
    }
    return complete;
}

void clear_reply()
{
    radio_return_data = radio_return{};
    resend_flag = 0;
}

void expect_reply(const ReplyFields& want, const std::string& label)
{
    const radio_return& got = radio_return_data;
    EXPECT_EQ(got.flags, want.flags) << label;
    if (want.flags & RR_SIGNAL) {
        EXPECT_EQ(got.signal, want.signal) << label;
    }
    if (want.flags & RR_CHANNEL) {
        EXPECT_EQ(got.channel, want.channel) << label;
    }
    if (want.flags & RR_FREQ) {
        EXPECT_EQ(got.freq, want.freq) << label;
    }
    if (want.flags & RR_MODE) {
        EXPECT_EQ(got.mode, want.mode) << label;
    }
    if (want.flags & RR_ANT) {
        EXPECT_EQ(got.antenna, want.antenna) << label;
    }
}
