// SPDX-License-Identifier: GPL-3.0-or-later
// Event semaphores: posted or reset, with a post count, waited on with an
// optional time-out. A posted semaphore stays posted until reset, so every
// waiter passes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

constexpr int32_t SEM_INDEFINITE_WAIT = -1;

class EventSem {
public:
    explicit EventSem(bool posted = false) : count_(posted ? 1 : 0) {}
    EventSem(const EventSem&) = delete;
    EventSem& operator=(const EventSem&) = delete;

    void post();
    // Returns the post count before the reset.
    uint32_t reset();
    // True when the semaphore was posted within timeout_ms
    // (SEM_INDEFINITE_WAIT waits for ever, 0 only looks).
    bool wait(int32_t timeout_ms = SEM_INDEFINITE_WAIT);
    uint32_t query() const;

private:
    mutable std::mutex m_;
    std::condition_variable cv_;
    uint32_t count_;
};
