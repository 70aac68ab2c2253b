// SPDX-License-Identifier: GPL-3.0-or-later
// A fixture for tests that reach a radio through the real serial link.
//
// SetUp starts the serial port thread (once per process), installs a
// recorder, makes radio slot SLOT the selected radio (LOCAL protocol, no
// port, 9600 baud, 8 data bits, no handshake, no delays) and saves the
// driver records, at the pace test_pace() gives. open_port() gives the slot port 1 on the pseudo-terminal
// peer and opens it. TearDown puts the records back, clears the fake lines
// and selects "no port", which closes the link for the next test.
//
//     TEST_F(RadioLinkTest, Example)
//     {
//         radio_protocol[SLOT] = PROT_KENWOOD;
//         ASSERT_TRUE(open_port());
//         peer.play({{"frequency", "FA;", "FA00146520000;"}});
//         get_vfo_freq();
//         EXPECT_EQ(peer.finish(), std::vector<std::string>{});
//     }
#pragma once

#include "radio/radio.h"
#include "support/fake_lines.h"
#include "support/pty_peer.h"
#include "support/recorder.h"

#include <gtest/gtest.h>
#include <string>

// The link pace the radio tests run at: PACE_FAST unless the environment
// variable KESTRAVO_TEST_PACE is "design" (ctest runs them at both).
uint16_t test_pace();

class RadioLinkTest : public ::testing::Test {
protected:
    static constexpr int SLOT = 7;

    void SetUp() override;
    void TearDown() override;

    // Port 1 of SLOT on the peer, opened; false when the port did not open.
    bool open_port();
    // A request made the way the radio operations make them: the requester
    // hands the reply back (reply_taken) once serial_req returns.
    void request(int32_t kind, const std::string& bytes, uint8_t expect);
    // True once the receive ring holds at least n unread bytes (within 2 s).
    bool ring_holds(int n);
    // The message-line texts shown so far, without their date.
    std::vector<std::string> messages() const;

    Recorder rec;
    PtyPeer peer;

private:
    radio_driver saved_drivers_[PROTOCOL_COUNT];
};
