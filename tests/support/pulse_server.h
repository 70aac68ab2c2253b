// SPDX-License-Identifier: GPL-3.0-or-later
// A PulseAudio server of the test's own: no sound card, one null sink at
// 16 kHz mono whose monitor carries what is played into it, reached through
// a socket in the test's folder. Runs as whatever user the test runs as.
#pragma once

#include "support/child_process.h"

#include <memory>
#include <string>
#include <vector>

class PulseServer {
public:
    explicit PulseServer(std::string dir);
    ~PulseServer();

    // Starts the server and waits until it answers. False with the reason
    // (no pulseaudio installed, it would not start).
    bool start(std::string& why);
    // Ends it at once, as a crash would (SIGKILL).
    void kill();
    // Plays a 440 Hz tone into the sink for `seconds`, in the background.
    bool play_tone(int seconds, std::string& why);

    // For PULSE_SERVER.
    std::string address() const { return "unix:" + socket_; }
    static constexpr const char* monitor = "kestravo_test.monitor";
    std::vector<std::string> env() const;

private:
    std::string dir_, socket_;
    std::unique_ptr<ChildProcess> server_, player_;
};

// Seconds of sound in an audio file (soxi), or -1.
double audio_seconds(const std::string& path);
// The largest sample of the file, 0 to 1 (sox stat), or -1.
double audio_peak(const std::string& path);
