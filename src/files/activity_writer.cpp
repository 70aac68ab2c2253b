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
}

ActivityWriter::~ActivityWriter()
{
    stop(0);
}

bool ActivityWriter::start(std::string& error)
{
    StoreFailure failure = StoreFailure::Retry;
    open_ = store_->open(error, failure);
    if (!open_ && failure == StoreFailure::Fatal) return false;
    if (!open_) {
        display_message("Activity store unreachable, rows wait in memory: " + error);
        unreachable_ = true;
    }
    error.clear();
    thread_ = std::thread([this] { run(); });
    return true;
}

void ActivityWriter::add(activity_row row)
{
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() >= settings_.capacity) {
            ++dropped_;
            return;
        }
        row.key = run_id_ + "-" + std::to_string(++sequence_);
        if (row.station.empty()) row.station = settings_.station;
        queue_.push_back(std::move(row));
    }
    wake_.notify_one();
}

void ActivityWriter::stop(int wait_ms)
{
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) return;
        stopping_ = true;
        stop_deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    }
    wake_.notify_one();
    thread_.join();
    report_drops();
    size_t left = pending();
    if (left != 0)
        display_message("Activity store: " + std::to_string(left) + " rows could not be stored in " + store_->name());
    store_->close();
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

// Opens the store if needed and writes the batch; on failure the store is
// closed, the outage reported once, and the batch stays for the next try.
bool ActivityWriter::write_batch(std::vector<activity_row>& batch)
{
    std::string error;
    StoreFailure failure = StoreFailure::Retry;
    if (!open_) open_ = store_->open(error, failure);
    if (open_ && store_->write(batch, error)) {
        if (unreachable_) display_message("Activity store reachable again: " + store_->name());
        unreachable_ = false;
        return true;
    }
    if (open_) store_->close();
    open_ = false;
    if (!unreachable_) display_message("Activity store unreachable, rows wait in memory: " + error);
    unreachable_ = true;
    return false;
}

void ActivityWriter::run()
{
    using Clock = std::chrono::steady_clock;
    int retry_ms = settings_.retry_ms;
    Clock::time_point next_try = Clock::now();
    std::vector<activity_row> batch;
    auto out_of_time = [&] { return stopping_ && Clock::now() >= stop_deadline_; };
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // After a failure, wait for the retry time; a stop request
            // shortens the wait to its own deadline.
            while (!out_of_time() && Clock::now() < next_try)
                wake_.wait_until(lock, stopping_ ? std::min(next_try, stop_deadline_) : next_try);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            // A part batch waits a little for more rows.
            if (!stopping_ && queue_.size() < settings_.batch)
                wake_.wait_for(lock, std::chrono::milliseconds(settings_.linger_ms),
                               [&] { return stopping_ || queue_.size() >= settings_.batch; });
            if (queue_.empty() || out_of_time()) return;
            size_t n = std::min(queue_.size(), settings_.batch);
            batch.assign(queue_.begin(), queue_.begin() + std::ptrdiff_t(n));
        }
        report_drops();
        if (write_batch(batch)) {
            std::lock_guard lock(mutex_);
            queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(batch.size()));
            stored_ += batch.size();
            retry_ms = settings_.retry_ms;
            next_try = Clock::now();
        } else {
            next_try = Clock::now() + std::chrono::milliseconds(retry_ms);
            retry_ms = std::min(retry_ms * 2, settings_.retry_max_ms);
        }
        batch.clear();
    }
}
