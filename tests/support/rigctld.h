// SPDX-License-Identifier: GPL-3.0-or-later
// Hamlib's rigctld with its dummy radio (model 1) on 127.0.0.1, run by a
// test as a child process, for the Hamlib protocol through model 2.
#pragma once

#include "support/child_process.h"
#include "support/temp_dir.h"

#include <string>

class Rigctld {
public:
    // Starts it on a free port and waits until it takes connections. False
    // with the reason in `why` when rigctld is not installed or did not start.
    bool start(std::string& why);
    // Stops it (the port stays the same for a start again).
    void stop();
    // "127.0.0.1:PORT"
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    ChildProcess child_;
    TempDir dir_;
    int port_ = 0;
};
