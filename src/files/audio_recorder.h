// SPDX-License-Identifier: GPL-3.0-or-later
// The sound of every squelch break in a file of its own. A ring of the last
// seconds of sound lets a file start half a second before the break opened
// (the squelch and the serial poll lag behind the voice); the file runs on
// for a hang time after the break ends; a break shorter than a minimum
// keeps no file. Each file is written under a temporary name and renamed
// when complete, so a reader never sees half a file.
#pragma once

#include "files/actlog.h"
#include "os/audio_capture.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

enum class AudioFormat { Flac, Opus };

struct recording_settings {
    std::string source; // PulseAudio source name; empty for the default source
    AudioFormat format = AudioFormat::Flac;
    int rate = 16000;     // samples per second, mono
    double preroll = 0.5; // seconds kept before the break opened
    double hang = 1.0;    // seconds recorded after the break ended
    double minimum = 0.5; // breaks shorter than this keep no file
    double hold = 5.0;    // seconds a break's sound waits in memory for its facts before its file opens
    std::string folder;   // empty: $XDG_STATE_HOME/kestravo/audio
    uint64_t budget_bytes = uint64_t(2) << 30; // 0: no limit
    int budget_days = 30;                      // 0: no limit
    std::string station;                       // the station tag of the files

    bool operator==(const recording_settings&) const = default;
};

// The profile's recording settings (core/recording.h); `station` tags the files.
recording_settings profile_recording_settings(const std::string& station);
// The folder recordings go to under `settings` (the default when none is set).
std::string recording_folder(const recording_settings& settings);
// "HHMMSS_FFFF.FFFFF_chNNNN.flac" (or ".opus") for a break, in local time.
std::string recording_file_name(const break_facts& facts, AudioFormat format);

class AudioRecorder final : public BreakListener, public AudioSink {
public:
    explicit AudioRecorder(recording_settings settings);
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;
    ~AudioRecorder() override;

    void break_opened(const break_facts& facts) override;
    std::string break_closed(const break_facts& facts) override;

    void audio_samples(const int16_t* samples, size_t count) override;
    void audio_lost(const std::string& why) override;
    void audio_back() override;

    // Waits up to `timeout_ms` for the breaks that have ended to finish
    // their hang.
    void wait_for_hangs(int timeout_ms);
    // Recording ends (no more sound comes): breaks that have ended keep
    // what their files hold so far; the file of a break still open is
    // dropped, since its row will name no file.
    void finish();

private:
    struct Take;
    using TakePtr = std::unique_ptr<Take>;

    uint64_t seconds_to_samples(double s) const;
    // Under mutex_:
    bool too_short(const Take& take) const;
    std::string close_open(const break_facts* facts);
    void write_takes(std::vector<TakePtr>& done);
    bool open_file(Take& take);
    bool write_file(Take& take, uint64_t until);
    bool file_error(Take& take, const std::string& why);
    std::string claim_name(const break_facts& facts);
    void end_take_now(TakePtr& take, std::vector<TakePtr>& done);
    void drop(Take& take);
    static void display_message_once(bool& said, const std::string& text);
    // Without it:
    void complete(std::vector<TakePtr>& done);
    void prune_if_due(uint64_t bytes_added);

    const recording_settings settings_;
    const std::string folder_;

    std::mutex mutex_;
    std::vector<int16_t> ring_; // sample i at ring_[i % size]
    uint64_t total_ = 0;        // samples captured so far
    uint64_t connected_at_ = 0; // first sample of the current connection
    bool source_up_ = false;
    std::vector<TakePtr> takes_; // breaks whose files are not complete yet
    uint64_t next_id_ = 1;
    uint64_t open_id_ = 0;          // the take of the break now open; 0: none
    std::string open_done_path_;    // the open break's file, when it ended early (source lost)
    std::set<std::string> claimed_; // final names given out, not yet renamed to
    bool file_error_said_ = false;
    bool lost_said_ = false;

    // Capture thread only (and finish() once it has ended).
    bool budget_said_ = false;
    uint64_t bytes_since_prune_ = 0;
    uint64_t bytes_at_prune_ = 0;
    std::chrono::steady_clock::time_point next_prune_{};
};

// Recording as the program and the logger run it: the recorder listening
// to the breaks and the capture feeding it, until stop(), which lets the
// breaks that have ended finish their hang.
class AudioRecording {
public:
    explicit AudioRecording(const recording_settings& settings);
    ~AudioRecording();
    void stop();

private:
    AudioRecorder recorder_;
    AudioCapture capture_;
    int hang_wait_ms_;
    bool running_ = true;
};
