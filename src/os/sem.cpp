// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/sem.h"

#include <chrono>

void EventSem::post()
{
    // Notify under the lock: a waiter may destroy the semaphore as soon as it
    // sees the post (a request's `done` lives in the requester's frame).
    std::lock_guard lock(m_);
    ++count_;
    cv_.notify_all();
}

uint32_t EventSem::reset()
{
    std::lock_guard lock(m_);
    uint32_t before = count_;
    count_ = 0;
    return before;
}

bool EventSem::wait(int32_t timeout_ms)
{
    std::unique_lock lock(m_);
    if (timeout_ms < 0) {
        cv_.wait(lock, [this] { return count_ != 0; });
        return true;
    }
    return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return count_ != 0; });
}

uint32_t EventSem::query() const
{
    std::lock_guard lock(m_);
    return count_;
}
