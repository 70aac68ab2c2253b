// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/audio_recorder.h"

#include "core/freqtext.h"
#include "core/recording.h"
#include "core/state.h"
#include "core/window_port.h"
#include "files/audio_budget.h"
#include "os/atomic_file.h"
#include "os/state_dir.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sndfile.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// Cuts a continuous stream of samples into one sound file per break. audio_samples copies each
// block into a ring and advances total_, the running count on which takes mark their begin and
// end. break_opened and break_closed add, mark or drop takes; the files are written as sound
// arrives. Finished takes leave the list under mutex_ and go to complete, which flushes them to
// disk without the lock, renames them and prunes. AudioRecording ties this to a capture and shuts
// both down in order.
constexpr double RING_SPARE_SECONDS = 2; // beyond pre-roll and hold, for a late write
constexpr auto PRUNE_PERIOD = std::chrono::minutes(10);
constexpr int HANG_WAIT_SPARE_MS = 200; // the capture's block and a little more

std::tm local_time(long t)
{
    std::time_t tt = t;
    std::tm tm{};
    localtime_r(&tt, &tm);
    return tm;
}

std::string day_folder(const std::string& root, long start)
{
    // The local date of the start decides, so a break that runs past midnight stays in the folder
    // of the day it began.
    std::tm tm = local_time(start);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &tm);
    return root + "/" + day;
}

const char* extension(AudioFormat format)
{
    return format == AudioFormat::Opus ? ".opus" : ".flac";
}

int sndfile_format(AudioFormat format)
{
    return format == AudioFormat::Opus ? SF_FORMAT_OGG | SF_FORMAT_OPUS : SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
}

std::string size_text(uint64_t bytes)
{
    return std::to_string(bytes >> 20) + " MB";
}

} // namespace

// One break's file: the samples from `begin` (the pre-roll before the break
// opened) to `end` (the hang after it ended; unset while it is open).
struct AudioRecorder::Take {
    uint64_t id = 0;
    // Positions on the scale of total_, not offsets into the ring; `begin` is never after
    // `opened_at`.
    uint64_t begin = 0, opened_at = 0, end = 0;
    bool closed = false;
    break_facts facts;
    std::string temp_path, final_path;
    SNDFILE* file = nullptr;
    // Owned beside `file`, since fsync needs the descriptor after sf_close; hence sf_open_fd is
    // told not to close it.
    int fd = -1;
    uint64_t written = 0; // next sample to write
    bool failed = false;
};

recording_settings profile_recording_settings(const std::string& station)
{
    recording_settings s;
    s.source = audio_source;
    s.format = audio_format == AUDIO_FORMAT_OPUS ? AudioFormat::Opus : AudioFormat::Flac;
    s.preroll = audio_preroll_ms / 1000.0;
    s.hang = audio_hang_ms / 1000.0;
    s.minimum = audio_minimum_ms / 1000.0;
    s.folder = audio_folder;
    s.budget_bytes = uint64_t(audio_budget_mb) << 20;
    s.budget_days = audio_budget_days;
    s.station = station;
    return s;
}

std::string recording_folder(const recording_settings& settings)
{
    return settings.folder.empty() ? state_path("audio") : settings.folder;
}

std::string recording_file_name(const break_facts& facts, AudioFormat format)
{
    std::tm tm = local_time(facts.start);
    char name[64];
    std::snprintf(name, sizeof name, "%02d%02d%02d_%s_ch%04u%s", tm.tm_hour, tm.tm_min, tm.tm_sec,
                  freq_text(facts.frequency).c_str(), unsigned(facts.channel), extension(format));
    return name;
}

AudioRecorder::AudioRecorder(recording_settings settings)
    : settings_(std::move(settings)), folder_(recording_folder(settings_))
{
    // Room for all that may be unwritten when a file is first opened, plus the spare: 1 s of
    // pre-roll, 3 s of hold and 16000 samples a second would make 6 s, or 96000 samples.
    ring_.resize(seconds_to_samples(settings_.preroll + settings_.hold + RING_SPARE_SECONDS));
}

AudioRecorder::~AudioRecorder()
{
    finish();
}

uint64_t AudioRecorder::seconds_to_samples(double s) const
{
    return uint64_t(std::llround(std::max(0.0, s) * settings_.rate));
}

// Reserves a free path; the caller holds mutex_. The file gets this name only at the rename in
// complete, so the disk check alone would let two waiting takes share it. The number goes on the
// bare stem each time: -2, then -3.
std::string AudioRecorder::claim_name(const break_facts& facts)
{
    const std::string dir = day_folder(folder_, facts.start);
    std::string name = recording_file_name(facts, settings_.format);
    const std::string stem = name.substr(0, name.rfind('.'));
    // Two breaks of one second on one channel get a file each.
    for (int n = 2;; ++n) {
        std::string path = dir + "/" + name;
        struct stat st {};
        if (!claimed_.count(path) && lstat(path.c_str(), &st) != 0) {
            claimed_.insert(path);
            return path;
        }
        name = stem + "-" + std::to_string(n) + extension(settings_.format);
    }
}

void AudioRecorder::break_opened(const break_facts& facts)
{
    std::lock_guard lock(mutex_);
    // A break that was never said to end ends where the next begins.
    if (open_id_ != 0) close_open(nullptr);
    open_done_path_.clear();
    if (!source_up_ || folder_.empty()) return;
    auto take = std::make_unique<Take>();
    take->id = next_id_++;
    take->opened_at = total_;
    // The pre-roll reaches back neither before the first sample nor across a loss of the source.
    // With total_ 20000, connected_at_ 15000 and a pre-roll of 8000 samples, `begin` is 15000, not
    // 12000.
    take->begin = std::max(connected_at_, total_ - std::min(total_, seconds_to_samples(settings_.preroll)));
    take->written = take->begin;
    take->facts = facts;
    open_id_ = take->id;
    takes_.push_back(std::move(take));
}

std::string AudioRecorder::break_closed(const break_facts& facts)
{
    std::lock_guard lock(mutex_);
    return close_open(&facts);
}

// A break shorter than the minimum keeps no file, and neither does one
// during which no sound came at all (a minimum of 0, a source just gone).
bool AudioRecorder::too_short(const Take& take) const
{
    // Counted from `opened_at`, so the pre-roll does not help a short break over the minimum.
    return total_ - take.opened_at < std::max<uint64_t>(1, seconds_to_samples(settings_.minimum));
}

// Returns the path the file is to get, empty when there is none; the file itself is finished later
// by write_takes and complete. Null `facts` keep those given at the opening.
std::string AudioRecorder::close_open(const break_facts* facts)
{
    const uint64_t id = open_id_;
    open_id_ = 0;
    // If a loss of the source already ended the take, end_take_now left its path here, and it is
    // handed out once.
    if (id == 0) return std::exchange(open_done_path_, {});
    auto it = std::find_if(takes_.begin(), takes_.end(), [id](const TakePtr& t) { return t->id == id; });
    // audio_lost drops a short take without clearing open_id_, so the id may have no take left.
    if (it == takes_.end()) return {};
    Take& take = **it;
    if (too_short(take)) {
        drop(take);
        takes_.erase(it);
        return {};
    }
    if (facts) take.facts = *facts;
    take.closed = true;
    // Lies ahead of the sound received so far: closing at 80000 with a hang of 8000 samples gives
    // 88000, and write_takes releases the take once it has written up to there.
    take.end = total_ + seconds_to_samples(settings_.hang);
    take.final_path = claim_name(take.facts);
    return take.final_path;
}

bool AudioRecorder::file_error(Take& take, const std::string& why)
{
    // Said once until complete stores a file again. The mark makes write_takes drop the take.
    display_message_once(file_error_said_, "Audio not recorded: " + why);
    take.failed = true;
    return false;
}

bool AudioRecorder::open_file(Take& take)
{
    const std::string dir = day_folder(folder_, take.facts.start);
    if (!make_directories(dir)) return file_error(take, "cannot make the folder " + dir + ": " + std::strerror(errno));
    std::string path = recording_temporary_template(dir);
    // Made in the day folder, so the later rename stays within one file system. mkstemps needs the
    // length of the suffix after the X's, here 5.
    int fd = mkstemps(path.data(), int(std::strlen(".part")));
    if (fd < 0) return file_error(take, "cannot write in " + dir + ": " + std::strerror(errno));
    take.temp_path = path;
    take.fd = fd;
    SF_INFO info{};
    info.samplerate = settings_.rate;
    info.channels = 1;
    info.format = sndfile_format(settings_.format);
    take.file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (!take.file) return file_error(take, "cannot write " + path + ": " + sf_strerror(nullptr));
    const break_facts& f = take.facts;
    const std::string frequency = freq_text(f.frequency);
    char comment[160];
    std::snprintf(comment, sizeof comment, "f=%s %s ch=%04u %s", frequency.c_str(), f.modulation.c_str(),
                  unsigned(f.channel), f.mode.c_str());
    std::tm tm = local_time(f.start);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &tm);
    // The tags are set before the first sample, as both formats keep them ahead of the sound. A
    // take opened while its break lasts therefore carries the facts of the opening.
    sf_set_string(take.file, SF_STR_TITLE, f.service.empty() ? frequency.c_str() : f.service.c_str());
    sf_set_string(take.file, SF_STR_COMMENT, comment);
    sf_set_string(take.file, SF_STR_ARTIST, settings_.station.c_str());
    sf_set_string(take.file, SF_STR_DATE, date);
    sf_set_string(take.file, SF_STR_SOFTWARE, "Kestravo");
    return true;
}

bool AudioRecorder::write_file(Take& take, uint64_t until)
{
    const uint64_t size = ring_.size();
    // With more unwritten samples than the ring holds, the oldest are already overwritten. In a
    // ring of 96000, a take written up to 10000 fails once total_ passes 106000.
    if (total_ - take.written > size) return file_error(take, "the disk was too slow for " + take.temp_path);
    while (take.written < until) {
        const uint64_t at = take.written % size;
        // Stops at the ring's end, and the next round goes on at index 0: with a size of 96000,
        // samples 95000 to 98000 go out as 1000 and then 2000.
        const sf_count_t n = sf_count_t(std::min(until - take.written, size - at));
        if (sf_write_short(take.file, &ring_[at], n) != n)
            return file_error(take, "cannot write " + take.temp_path + ": " + sf_strerror(take.file));
        take.written += uint64_t(n);
    }
    return true;
}

void AudioRecorder::drop(Take& take)
{
    if (take.file) sf_close(take.file);
    take.file = nullptr;
    if (take.fd >= 0) close(take.fd);
    take.fd = -1;
    if (!take.temp_path.empty()) unlink(take.temp_path.c_str());
    claimed_.erase(take.final_path);
}

// The sound the ring holds goes into the files; files whose breaks have
// ended and whose hang is over move to `done`.
void AudioRecorder::write_takes(std::vector<TakePtr>& done)
{
    const uint64_t hold = seconds_to_samples(settings_.hold);
    for (auto it = takes_.begin(); it != takes_.end();) {
        Take& take = **it;
        // A break stays in the ring alone until `begin` lies `hold` back, so one dropped before
        // then never touches the disk. The pre-roll counts: with 1 s of it and a hold of 3 s, the
        // file opens 2 s into the break.
        const bool due = take.file || take.closed || total_ - take.begin >= hold;
        if (due && (take.file || open_file(take))) write_file(take, take.closed ? std::min(total_, take.end) : total_);
        if (take.failed) {
            if (take.id == open_id_) open_id_ = 0;
            drop(take);
            it = takes_.erase(it);
        } else if (take.closed && take.written >= take.end) {
            done.push_back(std::move(*it));
            it = takes_.erase(it);
        } else {
            ++it;
        }
    }
}

// Ends a take where the sound stops: kept when long enough, its file
// written as far as the ring goes.
void AudioRecorder::end_take_now(TakePtr& take, std::vector<TakePtr>& done)
{
    if (!take->closed) {
        if (too_short(*take)) {
            drop(*take);
            return;
        }
        take->closed = true;
        take->end = total_;
        take->final_path = claim_name(take->facts);
        if (take->id == open_id_) {
            open_id_ = 0;
            // Kept for break_closed, which is still to come for this break.
            open_done_path_ = take->final_path;
        }
    }
    take->end = std::min(take->end, total_); // the hang is cut short
    if ((take->file || open_file(*take)) && write_file(*take, take->end)) {
        done.push_back(std::move(take));
        return;
    }
    // No file came of it, so break_closed must not name one.
    if (open_done_path_ == take->final_path) open_done_path_.clear();
    drop(*take);
}

void AudioRecorder::audio_samples(const int16_t* samples, size_t count)
{
    std::vector<TakePtr> done;
    {
        std::lock_guard lock(mutex_);
        const uint64_t size = ring_.size();
        for (size_t i = 0; i < count; ++i) ring_[(total_ + i) % size] = samples[i];
        total_ += count;
        write_takes(done);
    }
    // complete takes mutex_ itself and waits on the disk, so the lock ends first. It runs even
    // with nothing done, which keeps the periodic pruning going.
    complete(done);
}

void AudioRecorder::audio_lost(const std::string& why)
{
    std::vector<TakePtr> done;
    {
        std::lock_guard lock(mutex_);
        source_up_ = false;
        for (TakePtr& take : takes_) end_take_now(take, done);
        takes_.clear();
        display_message_once(lost_said_, "Audio recording paused: " + why + "; it resumes when the source is back");
    }
    complete(done);
}

void AudioRecorder::audio_back()
{
    std::lock_guard lock(mutex_);
    source_up_ = true;
    connected_at_ = total_;
    if (lost_said_) display_message("Audio recording resumed");
    lost_said_ = false;
}

void AudioRecorder::wait_for_hangs(int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            // Only closed takes are waited for, as an open break has no end yet. The sound must
            // keep coming meanwhile, so the lock is released before each sleep.
            const bool pending = std::any_of(takes_.begin(), takes_.end(), [](const TakePtr& t) { return t->closed; });
            if (!pending || !source_up_) return;
        }
        if (std::chrono::steady_clock::now() >= deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void AudioRecorder::finish()
{
    std::vector<TakePtr> done;
    {
        std::lock_guard lock(mutex_);
        source_up_ = false;
        for (TakePtr& take : takes_) {
            // A closed take was promised a path and is kept, if need be with a shorter hang; one
            // still open is thrown away.
            if (take->closed)
                end_take_now(take, done);
            else
                drop(*take);
        }
        takes_.clear();
        open_id_ = 0;
        open_done_path_.clear();
    }
    complete(done);
}

// Closes the finished files and gives them their names; outside the lock,
// since flushing to disk may take a while.
void AudioRecorder::complete(std::vector<TakePtr>& done)
{
    uint64_t bytes = 0;
    for (TakePtr& take : done) {
        // Flushed to disk before the rename, so a file under its final name
        // is whole even after a power cut.
        std::string why;
        // sf_close writes out what the encoder still holds, so it must come before fsync, and its
        // error counts as a failed file.
        if (int rc = sf_close(take->file); rc != 0)
            why = sf_error_number(rc);
        else if (fsync(take->fd) != 0 || rename(take->temp_path.c_str(), take->final_path.c_str()) != 0)
            why = std::strerror(errno);
        take->file = nullptr;
        close(take->fd);
        take->fd = -1;
        struct stat st {};
        std::lock_guard lock(mutex_);
        if (why.empty() && stat(take->final_path.c_str(), &st) == 0) {
            bytes += uint64_t(st.st_size);
            file_error_said_ = false;
        } else {
            unlink(take->temp_path.c_str());
            display_message_once(file_error_said_, "Audio not recorded: cannot write " + take->final_path + ": " + why);
        }
        // After a good rename the file itself keeps the name taken; after a failure the name is
        // free again.
        claimed_.erase(take->final_path);
    }
    done.clear();
    prune_if_due(bytes);
}

void AudioRecorder::prune_if_due(uint64_t bytes_added)
{
    bytes_since_prune_ += bytes_added;
    const auto now = std::chrono::steady_clock::now();
    // Going over the budget does not wait for the period: with 1000 MB allowed, 990 kept last time
    // and 15 added since, pruning runs at once.
    const bool over = settings_.budget_bytes > 0 && bytes_at_prune_ + bytes_since_prune_ > settings_.budget_bytes;
    if (now < next_prune_ && !over) return;
    next_prune_ = now + PRUNE_PERIOD;
    budget_result r = prune_recordings(folder_, settings_.budget_bytes, settings_.budget_days, std::time(nullptr));
    bytes_at_prune_ = r.kept;
    bytes_since_prune_ = 0;
    if (r.deleted > 0 && !budget_said_) {
        budget_said_ = true;
        display_message("Audio recordings over their budget (" + size_text(settings_.budget_bytes) + ", " +
                        std::to_string(settings_.budget_days) + " days) in " + folder_ + ": the oldest are deleted");
    }
}

void AudioRecorder::display_message_once(bool& said, const std::string& text)
{
    if (said) return;
    said = true;
    display_message(text);
}

AudioRecording::AudioRecording(const recording_settings& settings)
    : recorder_(settings), capture_(recorder_, settings.source, settings.rate),
      hang_wait_ms_(int(settings.hang * 1000) + HANG_WAIT_SPARE_MS)
{
    capture_.start();
    set_break_listener(&recorder_);
}

AudioRecording::~AudioRecording()
{
    stop();
}

void AudioRecording::stop()
{
    if (!running_) return;
    running_ = false;
    // The order matters. With the listener cleared, no new break comes in; the capture runs on so
    // that closed takes get their hang; once it is stopped, finish ends what is left.
    set_break_listener(nullptr);
    recorder_.wait_for_hangs(hang_wait_ms_);
    capture_.stop();
    recorder_.finish();
}
