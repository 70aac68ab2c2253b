// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/packet_feed.h"

#include "radio/serial.h"

#include <gtest/gtest.h>

namespace {

// Drives a packet reader byte by byte through the global hexpacket and packetndx, counting the
// replies it completes, and compares the decoded fields with what a test expects. Both feed()
// overloads end up here. packetndx is the index of the last byte stored, -1 when empty, and is
// updated before each reader call. Decoded values stay in radio_return_data, so clear_reply()
// belongs before a feed whose result is checked on its own.
int feed_bytes(packet_routine reader, const uint8_t* bytes, size_t length)
{
    packetndx = -1;
    int complete = 0;
    for (size_t i = 0; i < length; ++i) {
        const int ndx = packetndx + 1;
        // A byte that no longer fits is dropped along with the full packet; the next one starts
        // again at index 0.
        if (ndx > HEXPACKET_LAST) {
            packetndx = -1;
            continue;
        }
        hexpacket[ndx] = bytes[i];
        packetndx = ndx;
        // Zero means the packet is still incomplete. If "BY1;" completes at its last byte, the
        // reader runs four times, with packetndx going from 0 to 3.
        if (reader() == 0) continue;
        packetndx = -1;
        ++complete;
    }
    return complete;
}

} // namespace

int feed(packet_routine reader, const std::string& bytes)
{
    return feed_bytes(reader, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

int feed(packet_routine reader, const std::vector<uint8_t>& bytes)
{
    return feed_bytes(reader, bytes.data(), bytes.size());
}

void clear_reply()
{
    radio_return_data = radio_return{};
    resend_flag = 0;
}

void expect_reply(const ReplyFields& want, const std::string& label)
{
    const radio_return& got = radio_return_data;
    // The flags must match exactly, so an extra field in the reply fails too; the values are then
    // compared only where wanted.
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
