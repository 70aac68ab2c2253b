// SPDX-License-Identifier: GPL-3.0-or-later
// A FIFO of request values that its one reader opens and closes. Writers may
// hold on to it at any time: a write to a closed queue is refused, so no
// request ever reaches a reader that has gone, nor the next one.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

class RequestQueue {
public:
    // Opens the queue empty.
    void open()
    {
        std::lock_guard lock(m_);
        items_.clear();
        open_ = true;
    }

    // Refuses further writes and drops what was not read.
    void close()
    {
        std::lock_guard lock(m_);
        items_.clear();
        open_ = false;
    }

    bool is_open() const
    {
        std::lock_guard lock(m_);
        return open_;
    }

    // Requests written and not yet read.
    std::size_t pending() const
    {
        std::lock_guard lock(m_);
        return items_.size();
    }

    // False when the queue is closed.
    bool write(uint32_t value)
    {
        {
            std::lock_guard lock(m_);
            if (!open_) return false;
            items_.push_back(value);
        }
        cv_.notify_one();
        return true;
    }

    // Blocks until an element is there.
    uint32_t read()
    {
        std::unique_lock lock(m_);
        cv_.wait(lock, [this] { return !items_.empty(); });
        uint32_t value = items_.front();
        items_.pop_front();
        return value;
    }

private:
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::deque<uint32_t> items_;
    bool open_ = false;
};
