// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds bytes to a packet reader the way the serial thread does: each byte
// appended to hexpacket, the reader called, the packet emptied after every
// complete reply (and when it grows too long).
//
//     EXPECT_EQ(feed(kenwood_packet, "BY1;"), 1);
#pragma once

#include "radio/radio.h"

#include <cstdint>
#include <string>
#include <vector>

// Starts from an empty packet; returns the number of complete replies.
int feed(packet_routine reader, const std::string& bytes);
int feed(packet_routine reader, const std::vector<uint8_t>& bytes);
// Forgets the last reply: no fields valid, no resend asked for.
void clear_reply();

// What a reply should leave in radio_return_data; only the fields its flags
// mark valid are compared.
struct ReplyFields {
    uint8_t flags;
    int32_t signal = 0;
    int32_t channel = 0;
    uint32_t freq = 0;
    int32_t mode = 0;
    int32_t antenna = 0;
};
void expect_reply(const ReplyFields& want, const std::string& label);
