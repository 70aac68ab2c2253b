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

struct FakeLines {
    std::atomic<int> modem{-1};    // MSR_* bits the port reports
    std::atomic<int> held{-1};     // 1: flow control holds the program's output
    std::atomic<int> tx_queue{-1}; // bytes waiting in the transmit queue
    std::atomic<int> discards{0};  // how often the program dropped queued bytes

    // Back to the real device's readings.
    void reset();
};

FakeLines& fake_lines();
