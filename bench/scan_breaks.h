// SPDX-License-Identifier: GPL-3.0-or-later
// SCAN on the LOCAL radio with every channel a short squelch break: each
// channel tuned is one break and one log line. For measuring what hangs off
// the log (the store, the web page) against the scan's channel rate.
#pragma once

#include "core/window_port.h"

#include <atomic>
#include <string>

// The LOCAL radio of slot 6 without a port, empty tables, the engine free
// to run.
void local_radio();
// Every channel valid, 12.5 kHz apart from 100 MHz.
void fill_valid_channels();

class ScanBreaks : public WindowPort {
public:
    // Every channel valid, logging to `log_path`, the radio started.
    explicit ScanBreaks(const std::string& log_path);
    ~ScanBreaks() override;
    // Scans until `channels` channels have been tuned.
    void run(long channels);

    void post(Window, int msg, long, long, std::string) override;

private:
    long limit_ = 0;
    std::atomic<long> seen_{0};
};
