// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/radio_link.h"

#include "core/messages.h"
#include "core/state.h"
#include "os/serial_device.h"
#include "radio/serial.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

// Drives the real serial link against a pseudo-terminal, through the program's global radio
// settings. SetUp gives those globals known values with no port chosen; open_port() then points
// port 1 at the peer and asks the serial thread to open it. Requests go through serial_req, and
// tests look at the outcome in the receive ring or in the recorded messages. TearDown closes the
// port and restores the driver table, which outlives each test.
uint16_t test_pace()
{
    const char* pace = std::getenv("KESTRAVO_TEST_PACE");
    return pace && std::string(pace) == "design" ? PACE_DESIGN : PACE_FAST;
}

void RadioLinkTest::SetUp()
{
    ASSERT_NE(start_serial_port_thread(), 0u);
    ASSERT_TRUE(peer.ok());
    std::copy_n(radio_drivers, PROTOCOL_COUNT, saved_drivers_);
    fake_lines().reset();

    radio_select = SLOT;
    radio_protocol[SLOT] = PROT_LOCAL;
    radio_com[SLOT] = 0;
    radio_baud[SLOT] = 4;
    radio_bits[SLOT] = 8;
    radio_stop[SLOT] = 0;
    radio_flow[SLOT] = 0;
    radio_signal[SLOT] = 0;
    radio_origin[SLOT] = 0;
    radio_chan[SLOT] = 99;
    radio_delay[SLOT] = 0;
    char_delay = 0;
    link_pace = test_pace();
    settle_delay = 0;
    keep_wait(0);
    comm_lost = 0;
    tx_hold_limit = 2000;
    signal_strength = 0;
    last_logged_signal = 0;
    signal_limit = 0;
    signal_sim = 0;
    vfo_tone = 0;
    scan_mode_ndx = MODE_MANUAL;
    serial_req(SREQ_OPEN, nullptr, 0, 0, KEEP_WAIT);
}

void RadioLinkTest::TearDown()
{
    // Selected again because a test may have switched to another slot, and the request below must
    // act on the one whose port is set to 0.
    radio_select = SLOT;
    radio_com[SLOT] = 0;
    serial_req(SREQ_OPEN, nullptr, 0, 0, KEEP_WAIT);
    std::copy_n(saved_drivers_, PROTOCOL_COUNT, radio_drivers);
    fake_lines().reset();
    com_device[0][0] = '\0';
}

bool RadioLinkTest::open_port()
{
    if (std::getenv("KESTRAVO_COM1")) unsetenv("KESTRAVO_COM1");
    // Ports count from 1 and the table from 0, so port 1 is entry 0.
    std::snprintf(com_device[0], COM_DEVICE_LEN, "%s", peer.path().c_str());
    radio_com[SLOT] = 1;
    serial_req(SREQ_OPEN, nullptr, 0, 0, KEEP_WAIT);
    return com_handle != 0;
}

void RadioLinkTest::request(int32_t kind, const std::string& bytes, uint8_t expect)
{
    serial_req(kind, bytes.data(), int32_t(bytes.size()), expect, KEEP_WAIT);
    reply_taken();
}

bool RadioLinkTest::ring_holds(int n)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Adding the size keeps the difference positive after the write pointer has wrapped: in a ring
    // of 100, write 3 and read 98 give 5 unread bytes. Equal pointers count as empty.
    while ((write_ptr - read_ptr + CIRC_BUFF_SIZE) % CIRC_BUFF_SIZE < n) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::vector<std::string> RadioLinkTest::messages() const
{
    std::vector<std::string> out;
    // The date and its colon take 25 characters. A line no longer than that is kept whole.
    for (const std::string& line : rec.texts(UM_SHOW_MESSAGE)) {
        // "<24-character date>:<text>"
        out.push_back(line.size() > 25 ? line.substr(25) : line);
    }
    return out;
}
