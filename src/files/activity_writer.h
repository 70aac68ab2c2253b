// SPDX-License-Identifier: GPL-3.0-or-later
// The writer between the activity log and the activity store: the signal
// check hands it rows through a bounded queue and never waits for the
// store; its own thread commits them in batches and retries while the store
// cannot be reached.
#pragma once

#include "files/activity_store.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct activity_writer_settings {
    size_t capacity = 100000; // rows the queue holds; more are dropped and counted
    size_t batch = 1000;      // rows per transaction at most
    int linger_ms = 200;      // how long a part batch waits for more rows
    int retry_ms = 1000;      // first wait after a failure; doubles up to retry_max_ms
    int retry_max_ms = 10000;
    std::string station; // empty: the host name
};

class ActivityWriter {
public:
    explicit ActivityWriter(std::unique_ptr<ActivityStore> store, activity_writer_settings settings = {});
    ActivityWriter(const ActivityWriter&) = delete;
    ActivityWriter& operator=(const ActivityWriter&) = delete;
    ~ActivityWriter();

    // Opens the store and starts the thread. A store that cannot be reached
    // now is retried by the thread (true, and the message line says so); a
    // store that can never be used gives false with the reason in `error`.
    bool start(std::string& error);
    // Queues one row and returns at once: any thread, never waits on the store.
    void add(activity_row row);
    // Commits what the queue holds, for at most `wait_ms`, and ends the
    // thread. Rows left over are reported with their number.
    void stop(int wait_ms);

    uint64_t stored() const;
    uint64_t dropped() const;
    size_t pending() const;
    const std::string& station() const { return settings_.station; }
    std::string store_name() const { return store_->name(); }

private:
    void run();
    bool write_batch(std::vector<activity_row>& batch);
    void report_drops();

    std::unique_ptr<ActivityStore> store_;
    activity_writer_settings settings_;
    std::string run_id_;
    uint64_t sequence_ = 0; // under mutex_

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<activity_row> queue_;
    bool stopping_ = false;
    std::chrono::steady_clock::time_point stop_deadline_{};
    uint64_t stored_ = 0, dropped_ = 0, dropped_reported_ = 0;
    bool open_ = false;        // writer thread only
    bool unreachable_ = false; // writer thread only: reported once per outage
    std::thread thread_;
};

// The host name, or "localhost" when there is none.
std::string host_station_name();

// Where the activity log hands its rows: nullptr for nowhere. Not owned;
// clear it before the writer ends.
void set_activity_writer(ActivityWriter* writer);
ActivityWriter* activity_writer();
