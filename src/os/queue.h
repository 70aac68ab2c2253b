// SPDX-License-Identifier: GPL-3.0-or-later
// A FIFO queue between threads with a blocking read.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

template <typename T>
class FifoQueue {
public:
    void write(T item)
    {
        {
            std::lock_guard lock(m_);
            items_.push_back(std::move(item));
        }
        cv_.notify_one();
    }

    // Blocks until an element is there.
    T read()
    {
        std::unique_lock lock(m_);
        cv_.wait(lock, [this] { return !items_.empty(); });
        T item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

    // Waits at most timeout_ms; empty when nothing came.
    std::optional<T> read_for(int timeout_ms)
    {
        std::unique_lock lock(m_);
        if (!cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return !items_.empty(); }))
            return std::nullopt;
        T item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

    size_t size() const
    {
        std::lock_guard lock(m_);
        return items_.size();
    }

private:
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::deque<T> items_;
};
