// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/audio_capture.h"

#include <chrono>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <vector>

namespace {

constexpr int BLOCK_MS = 20;      // one read; also how far a break's start may be off
constexpr int RETRY_MS = 1000;    // between attempts while the source is missing
constexpr int RETRY_STEP_MS = 50; // how quickly stop() ends a retry pause
constexpr const char* CLIENT = "Kestravo";
constexpr const char* STREAM = "Squelch-break recording";

} // namespace

AudioCapture::AudioCapture(AudioSink& sink, std::string source, int rate)
    : sink_(sink), source_(std::move(source)), rate_(rate)
{}

AudioCapture::~AudioCapture()
{
    stop();
}

void AudioCapture::start()
{
    if (thread_.joinable()) return;
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

void AudioCapture::stop()
{
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
}

void AudioCapture::run()
{
    bool down = false;
    while (!stopping_) {
        std::string why;
        bool opened = capture(why);
        if (stopping_) break;
        // A source that opened and then failed is a new outage; one that
        // keeps failing to open is the old one.
        if (opened || !down) sink_.audio_lost(why);
        down = true;
        for (int waited = 0; waited < RETRY_MS && !stopping_; waited += RETRY_STEP_MS)
            std::this_thread::sleep_for(std::chrono::milliseconds(RETRY_STEP_MS));
    }
}

bool AudioCapture::capture(std::string& why)
{
    pa_sample_spec format{PA_SAMPLE_S16LE, uint32_t(rate_), 1};
    const uint32_t block_bytes = uint32_t(rate_ / (1000 / BLOCK_MS)) * sizeof(int16_t);
    // Without a fragment size the server hands sound over in blocks of
    // seconds, and a break's start could not be placed in it.
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    attr.fragsize = block_bytes;
    const std::string label = source_.empty() ? std::string("(the default)") : source_;
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, CLIENT, PA_STREAM_RECORD, source_.empty() ? nullptr : source_.c_str(),
                                      STREAM, &format, nullptr, &attr, &error);
    if (!stream) {
        why = "cannot open the audio source " + label + ": " + pa_strerror(error);
        return false;
    }
    std::vector<int16_t> block(block_bytes / sizeof(int16_t));
    // A new stream may take a second before its first sound: the source
    // counts as back once sound comes.
    for (bool flowing = false; !stopping_; flowing = true) {
        if (pa_simple_read(stream, block.data(), block_bytes, &error) < 0) {
            why = "the audio source " + label + " went away: " + pa_strerror(error);
            break;
        }
        if (!flowing) sink_.audio_back();
        sink_.audio_samples(block.data(), block.size());
    }
    pa_simple_free(stream);
    return true;
}
