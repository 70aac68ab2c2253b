// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/timer.h"

#include "os/sem.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The semaphore is borrowed: it must live until the timer is stopped or, for a single shot, has
// fired.
struct Timer {
    Clock::time_point due;
    std::chrono::milliseconds period;
    EventSem* sem;
    bool periodic;
};

// The service thread lives for the whole process; it is never joined, so the
// state it uses is never destroyed either.
struct TimerService {
    std::mutex m;
    std::condition_variable cv;
    std::map<TimerHandle, Timer> timers;
    TimerHandle next = 1;

    TimerService()
    {
        // The members are initialised before this body runs, so the thread finds them ready.
        std::thread([this] { run(); }).detach();
    }

    // Holds m except while waiting. Each wake-up, early or spurious, leads to a new scan for the
    // earliest timer, as the map is ordered by handle and not by due time.
    void run()
    {
        std::unique_lock lock(m);
        for (;;) {
            if (timers.empty()) {
                cv.wait(lock);
                continue;
            }
            auto first = timers.begin();
            for (auto it = timers.begin(); it != timers.end(); ++it)
                if (it->second.due < first->second.due) first = it;
            // The node may be erased while the lock is released: wait on a copy.
            const Clock::time_point due = first->second.due;
            if (Clock::now() < due) {
                cv.wait_until(lock, due);
                continue;
            }
            // Posting under m means that no post can follow once os_timer_stop has returned.
            first->second.sem->post();
            // Stepping from the old due time avoids drift and makes up late posts: with a period
            // of 100 due at 1000 but served at 1250, three posts go out at once and the next is
            // due at 1300.
            if (first->second.periodic)
                first->second.due += first->second.period;
            else
                timers.erase(first);
        }
    }
};

TimerService& service()
{
    static TimerService* s = new TimerService;
    return *s;
}

} // namespace

TimerHandle os_timer_start(uint32_t ms, EventSem& sem, bool periodic)
{
    TimerService& s = service();
    // Comes before the timer is entered, so it cannot wipe out the new timer's first post.
    sem.reset();
    std::lock_guard lock(s.m);
    TimerHandle h = s.next++;
    if (s.next == 0) s.next = 1;
    // A period of 0 would never move the due time on, and run() would post without end.
    auto period = std::chrono::milliseconds(ms == 0 && periodic ? 1 : ms);
    s.timers[h] = Timer{Clock::now() + period, period, &sem, periodic};
    s.cv.notify_all();
    return h;
}

void os_timer_stop(TimerHandle handle)
{
    if (handle == 0) return;
    TimerService& s = service();
    std::lock_guard lock(s.m);
    s.timers.erase(handle);
    s.cv.notify_all();
}
