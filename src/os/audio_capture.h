// SPDX-License-Identifier: GPL-3.0-or-later
// Sound from a PulseAudio (or PipeWire) source on a thread of its own: mono
// 16-bit samples in short blocks, handed to a sink as they come. While the
// server or the source is missing the thread tries again every second, so
// the sound comes back by itself.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

// Where the captured sound goes; called on the capture thread only.
class AudioSink {
public:
    virtual ~AudioSink() = default;
    virtual void audio_samples(const int16_t* samples, size_t count) = 0;
    // The source could not be opened or went away; `why` names the cause.
    // Said once per outage, not at every retry.
    virtual void audio_lost(const std::string& why) = 0;
    // The source delivers (again): called with its first sound.
    virtual void audio_back() = 0;
};

class AudioCapture {
public:
    // `source`: a source name of the server; empty for its default source.
    AudioCapture(AudioSink& sink, std::string source, int rate);
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;
    ~AudioCapture();

    void start();
    // Ends the thread within a block (20 ms) of sound or a retry pause.
    void stop();

private:
    void run();
    // Reads until the source fails or stop(); false when it never opened.
    bool capture(std::string& why);

    AudioSink& sink_;
    std::string source_;
    int rate_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};
