// SPDX-License-Identifier: GPL-3.0-or-later
// The outbox: an SQLite file on this machine where every row for a distant
// store is kept, synced to disk, until the store has taken it. Rows that a
// run could not hand over are sent by the next one.
#pragma once

#include "files/activity_store.h"

#include <mutex>
#include <sqlite3.h>
#include <string>
#include <sys/types.h>
#include <vector>

class ActivityOutbox {
public:
    explicit ActivityOutbox(std::string path) : path_(std::move(path)) {}
    ActivityOutbox(const ActivityOutbox&) = delete;
    ActivityOutbox& operator=(const ActivityOutbox&) = delete;
    ~ActivityOutbox() { close(); }

    // Opens the file, made on first use. False with a sentence in `error`.
    bool open(std::string& error);
    bool is_open() const;
    // Open, and its path still names the file that is open: not removed,
    // not moved away with its folder.
    bool in_place() const;
    // Keeps the row; on disk when this returns true. Fails while the outbox
    // is not in place. Any thread.
    bool append(const activity_row& row, std::string& error);
    // The oldest `limit` rows not yet sent.
    bool waiting(size_t limit, std::vector<activity_row>& out, std::string& error);
    // Forgets rows the store has taken.
    bool sent(const std::vector<activity_row>& rows, std::string& error);
    // How many rows wait; 0 when the outbox cannot be read.
    size_t count();
    void close();
    const std::string& path() const { return path_; }

private:
    bool fail(const std::string& what, std::string& error);
    bool in_place_locked() const;
    void close_locked();

    std::string path_;
    mutable std::mutex mutex_;
    sqlite3* db_ = nullptr; // under mutex_
    dev_t device_ = 0;      // the open file, under mutex_
    ino_t inode_ = 0;
};

// The outbox beside the activity log `log_path`; none without a log.
std::string outbox_path_for(const std::string& log_path);
