// SPDX-License-Identifier: GPL-3.0-or-later
// Modem lines and transmit queue that a test sets in place of the port's.
//
// The first call of fake_lines() installs an opener that wraps every port
// the program opens from then on. A value of -1 leaves that reading to the
// real device (a pseudo-terminal has no modem lines and an empty queue).
//
//     fake_lines().modem = MSR_DCD; // carrier detect high
//     signal_check();
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

struct FakeLines {
    std::atomic<int> modem{-1};    // MSR_* bits the port reports
    std::atomic<int> held{-1};     // 1: flow control holds the program's output
    std::atomic<int> tx_queue{-1}; // bytes waiting in the transmit queue
    std::atomic<int> discards{0};  // how often the program dropped queued bytes
    // When set (before the port opens), asked for the modem lines in place
    // of `modem`: a simulator's squelch read as the carrier-detect line.
    std::function<uint8_t()> modem_source;

    // Back to the real device's readings.
    void reset();
};

FakeLines& fake_lines();
