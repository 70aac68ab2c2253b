// SPDX-License-Identifier: GPL-3.0-or-later
// The writer between the activity log and the activity store. A row is kept
// on this machine before its log line is written: in the store itself when
// that is an SQLite file here, otherwise in the outbox, a small SQLite file
// synced to disk. The writer's own thread moves the outbox's rows to the
// store in batches, retries while the store cannot be reached, and leaves
// what it could not send for the next run. Only where neither the store nor
// the outbox can be written do rows wait in memory.
#pragma once

#include "files/activity_outbox.h"
#include "files/activity_store.h"

#include <atomic>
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
    size_t capacity = 100000; // rows the memory queue holds; more are dropped and counted
    size_t batch = 1000;      // rows per transaction at most
    int linger_ms = 200;      // how long a part batch waits for more rows
    int retry_ms = 1000;      // first wait after a failure; doubles up to retry_max_ms
    int retry_max_ms = 10000;
    std::string station; // empty: the host name
    std::string outbox;  // the outbox file for a store elsewhere; empty: none
};

class ActivityWriter {
public:
    explicit ActivityWriter(std::unique_ptr<ActivityStore> store, activity_writer_settings settings = {});
    ActivityWriter(const ActivityWriter&) = delete;
    ActivityWriter& operator=(const ActivityWriter&) = delete;
    ~ActivityWriter();

    // Opens the outbox and the store and starts the thread. A store that
    // cannot be reached now is retried by the thread (true, and the message
    // line says so); a store that can never be used gives false with the
    // reason in `error`.
    bool start(std::string& error);
    // Keeps one row: in the store when it is on this machine, else in the
    // outbox, else in memory. Any thread; never waits on a distant store.
    void add(activity_row row);
    // Sends what is waiting, for at most `wait_ms`, and ends the thread
    // (a store call still running is given up). Rows left in the outbox
    // and rows lost from memory are reported with their number.
    void stop(int wait_ms);

    uint64_t stored() const;
    uint64_t dropped() const;
    // Rows waiting in memory.
    size_t pending() const;
    const std::string& station() const { return settings_.station; }
    std::string store_name() const { return store_->name(); }

private:
    void run();
    bool write_batch(std::vector<activity_row>& batch);
    void store_failed(const std::string& error);
    bool journal(const activity_row& row);
    void to_outbox();
    bool take_batch(std::vector<activity_row>& batch, bool& from_outbox);
    void report_drops();
    std::string waiting_place() const;

    std::unique_ptr<ActivityStore> store_;
    activity_writer_settings settings_;
    std::string run_id_;
    std::unique_ptr<ActivityOutbox> outbox_; // null when the store is on this machine or none is named

    // Lock order: mutex_ before store_mutex_.
    mutable std::mutex mutex_;
    std::condition_variable wake_, finished_cv_;
    uint64_t sequence_ = 0;
    std::deque<activity_row> queue_;
    bool outbox_rows_ = false;                // the outbox may hold rows to send
    std::atomic<bool> outbox_trouble_{false}; // reported once per outage
    bool stopping_ = false, finished_ = false;
    std::chrono::steady_clock::time_point stop_deadline_{};
    uint64_t stored_ = 0, dropped_ = 0, dropped_reported_ = 0;

    std::mutex store_mutex_;
    bool open_ = false;        // under store_mutex_
    bool unreachable_ = false; // under store_mutex_: reported once per outage
    std::thread thread_;
};

// The host name, or "localhost" when there is none.
std::string host_station_name();

// Where the activity log hands its rows: nullptr for nowhere. Not owned;
// clear it before the writer ends.
void set_activity_writer(ActivityWriter* writer);
ActivityWriter* activity_writer();
