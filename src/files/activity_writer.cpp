// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/activity_writer.h"

#include "core/window_port.h"

#include <atomic>
#include <cstdio>
#include <random>
#include <unistd.h>

namespace {

std::atomic<ActivityWriter*> current_writer{nullptr};

// 64 random bits as hex: rows of different runs never share a key.
std::string new_run_id()
{
    std::random_device rd;
    uint64_t v = (uint64_t(rd()) << 32) ^ rd();
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

} // namespace

std::string host_station_name()
{
    char name[256] = "";
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
    return name;
}

void set_activity_writer(ActivityWriter* writer)
{
    current_writer.store(writer, std::memory_order_release);
}

ActivityWriter* activity_writer()
{
    return current_writer.load(std::memory_order_acquire);
}

ActivityWriter::ActivityWriter(std::unique_ptr<ActivityStore> store, activity_writer_settings settings)
    : store_(std::move(store)), settings_(std::move(settings)), run_id_(new_run_id())
{
    if (settings_.station.empty()) settings_.station = host_station_name();
    if (settings_.batch == 0) settings_.batch = 1;
    if (!settings_.outbox.empty() && !store_->on_this_machine())
        outbox_ = std::make_unique<ActivityOutbox>(settings_.outbox);
}

ActivityWriter::~ActivityWriter()
{
    stop(0);
}

std::string ActivityWriter::waiting_place() const
{
    return outbox_ && !outbox_trouble_ ? "in the outbox " + outbox_->path() : "in memory";
}

bool ActivityWriter::start(std::string& error)
{
    if (outbox_) {
        std::string why;
        if (!outbox_->open(why)) {
            outbox_trouble_ = true;
            display_message("Activity outbox cannot be written, rows wait in memory: " + why);
        } else if (size_t left = outbox_->count()) {
            std::lock_guard lock(mutex_);
            outbox_rows_ = true;
            display_message("Activity outbox " + outbox_->path() + " holds " + std::to_string(left) +
                            " rows of an earlier run to send");
        }
    }
    StoreFailure failure = StoreFailure::Retry;
    {
        std::lock_guard lock(store_mutex_);
        open_ = store_->open(error, failure);
        if (!open_ && failure == StoreFailure::Fatal) return false;
        if (!open_) {
            display_message("Activity store unreachable, rows wait " + waiting_place() + ": " + error);
            unreachable_ = true;
        }
    }
    error.clear();
    thread_ = std::thread([this] { run(); });
    return true;
}

// Keeps the row where it survives this process: in the outbox, or in the
// store itself when that is on this machine. Under mutex_.
bool ActivityWriter::journal(const activity_row& row)
{
    std::string error;
    if (outbox_) {
        if (!outbox_->is_open()) return false; // not started, or start said why
        if (outbox_->append(row, error)) {
            outbox_rows_ = true;
            if (outbox_trouble_.exchange(false)) display_message("Activity outbox usable again: " + outbox_->path());
            return true;
        }
        if (!outbox_trouble_.exchange(true))
            display_message("Activity outbox cannot be written, rows wait in memory: " + error);
        return false;
    }
    if (!store_->on_this_machine()) return false;
    std::lock_guard lock(store_mutex_);
    if (!open_) return false;
    if (store_->write({row}, error)) {
        ++stored_;
        return true;
    }
    store_failed(error);
    return false;
}

void ActivityWriter::add(activity_row row)
{
    {
        std::lock_guard lock(mutex_);
        row.key = run_id_ + "-" + std::to_string(++sequence_);
        if (row.station.empty()) row.station = settings_.station;
        // Rows waiting in memory go first, so a new one joins them.
        if (!(queue_.empty() && journal(row))) {
            if (queue_.size() >= settings_.capacity) {
                ++dropped_;
                return;
            }
            queue_.push_back(std::move(row));
        }
    }
    wake_.notify_one();
}

void ActivityWriter::stop(int wait_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    {
        std::unique_lock lock(mutex_);
        if (!thread_.joinable()) return;
        stopping_ = true;
        stop_deadline_ = deadline;
        wake_.notify_one();
        // A store call that hangs (a server stopped, a lock held) is given
        // up at the deadline.
        if (!finished_cv_.wait_until(lock, deadline, [&] { return finished_; })) store_->abandon();
    }
    thread_.join();
    report_drops();
    if (size_t lost = pending())
        display_message("Activity store: " + std::to_string(lost) + " rows could not be stored in " + store_->name());
    if (size_t kept = outbox_ ? outbox_->count() : 0)
        display_message("Activity store: " + std::to_string(kept) + " rows wait in the outbox " + outbox_->path() +
                        " for the next run");
    std::lock_guard lock(store_mutex_);
    store_->close();
    open_ = false;
}

uint64_t ActivityWriter::stored() const
{
    std::lock_guard lock(mutex_);
    return stored_;
}

uint64_t ActivityWriter::dropped() const
{
    std::lock_guard lock(mutex_);
    return dropped_;
}

size_t ActivityWriter::pending() const
{
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void ActivityWriter::report_drops()
{
    uint64_t dropped;
    {
        std::lock_guard lock(mutex_);
        if (dropped_ == dropped_reported_) return;
        dropped = dropped_;
        dropped_reported_ = dropped_;
    }
    display_message("Activity store queue full: " + std::to_string(dropped) + " rows dropped");
}

// Closes the store after a failed call and reports the outage once. Under
// store_mutex_.
void ActivityWriter::store_failed(const std::string& error)
{
    if (open_) store_->close();
    open_ = false;
    if (!unreachable_) display_message("Activity store unreachable, rows wait " + waiting_place() + ": " + error);
    unreachable_ = true;
}

// Opens the store if needed and writes the batch; on failure the batch
// stays for the next try.
bool ActivityWriter::write_batch(std::vector<activity_row>& batch)
{
    std::lock_guard lock(store_mutex_);
    std::string error;
    StoreFailure failure = StoreFailure::Retry;
    if (!open_) open_ = store_->open(error, failure);
    if (open_ && store_->write(batch, error)) {
        if (unreachable_) display_message("Activity store reachable again: " + store_->name());
        unreachable_ = false;
        return true;
    }
    store_failed(error);
    return false;
}

// Rows that wait in memory go into the outbox once it can be written again
// (opened anew when its folder was gone and its old file holds nothing).
// Under mutex_.
void ActivityWriter::to_outbox()
{
    if (!outbox_ || queue_.empty()) return;
    std::string ignored;
    if (!outbox_->in_place() && outbox_->count() == 0) outbox_->open(ignored);
    while (!queue_.empty() && journal(queue_.front())) queue_.pop_front();
}

// The next rows to send: the outbox's oldest, else the memory queue's.
// Under mutex_.
bool ActivityWriter::take_batch(std::vector<activity_row>& batch, bool& from_outbox)
{
    batch.clear();
    from_outbox = false;
    if (outbox_ && outbox_rows_) {
        outbox_rows_ = false;
        std::string ignored;
        if (outbox_->waiting(settings_.batch, batch, ignored) && !batch.empty()) {
            from_outbox = true;
            outbox_rows_ = batch.size() == settings_.batch; // more may wait
            return true;
        }
        batch.clear();
    }
    if (queue_.empty()) return false;
    size_t n = std::min(queue_.size(), settings_.batch);
    batch.assign(queue_.begin(), queue_.begin() + std::ptrdiff_t(n));
    return true;
}

void ActivityWriter::run()
{
    using Clock = std::chrono::steady_clock;
    int retry_ms = settings_.retry_ms;
    Clock::time_point next_try = Clock::now();
    std::vector<activity_row> batch;
    auto out_of_time = [&] { return stopping_ && Clock::now() >= stop_deadline_; };
    auto work = [&] { return !queue_.empty() || outbox_rows_; };
    for (;;) {
        bool from_outbox = false;
        {
            std::unique_lock lock(mutex_);
            // After a failure, wait for the retry time; a stop request
            // shortens the wait to its own deadline.
            while (!out_of_time() && Clock::now() < next_try)
                wake_.wait_until(lock, stopping_ ? std::min(next_try, stop_deadline_) : next_try);
            wake_.wait(lock, [&] { return stopping_ || work(); });
            // A part batch waits a little for more rows.
            if (!stopping_ && queue_.size() < settings_.batch)
                wake_.wait_for(lock, std::chrono::milliseconds(settings_.linger_ms),
                               [&] { return stopping_ || queue_.size() >= settings_.batch; });
            to_outbox();
            if (out_of_time() || !take_batch(batch, from_outbox)) break;
        }
        report_drops();
        const bool written = write_batch(batch);
        std::lock_guard lock(mutex_);
        if (written) {
            std::string ignored;
            if (from_outbox)
                outbox_->sent(batch, ignored); // a row left there is sent again and passed over by its key
            else
                queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(batch.size()));
            stored_ += batch.size();
            retry_ms = settings_.retry_ms;
            next_try = Clock::now();
        } else {
            outbox_rows_ = outbox_rows_ || from_outbox;
            next_try = Clock::now() + std::chrono::milliseconds(retry_ms);
            retry_ms = std::min(retry_ms * 2, settings_.retry_max_ms);
        }
    }
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    finished_cv_.notify_all();
}
