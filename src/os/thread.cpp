// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/thread.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// Each thread is detached at once; its end is signalled through a shared
// record, so waiting never depends on who created it and no std::thread
// object outlives the process in a joinable state.
struct Record {
    std::mutex m;
    std::condition_variable cv;
    bool ended = false;
};

struct Registry {
    std::mutex m;
    std::map<ThreadId, std::shared_ptr<Record>> threads;
    ThreadId next = 1;
};

Registry& registry()
{
    // Never deleted, so a detached thread that calls in while the process exits still finds it.
    static Registry* r = new Registry;
    return *r;
}

std::shared_ptr<Record> find(ThreadId id)
{
    Registry& r = registry();
    std::lock_guard lock(r.m);
    auto it = r.threads.find(id);
    // The returned copy keeps the record alive once the lock is gone, even if another waiter
    // erases the entry.
    return it == r.threads.end() ? nullptr : it->second;
}

} // namespace

ThreadId os_start_thread(std::function<void()> entry)
{
    Registry& r = registry();
    auto rec = std::make_shared<Record>();
    ThreadId id;
    {
        std::lock_guard lock(r.m);
        id = r.next++;
        // Id 0 means failure, so the count goes from 4294967295 back to 1.
        if (r.next == 0) r.next = 1;
        r.threads[id] = rec;
    }
    try {
        // The thread holds its own reference to the record, so erasing the registry entry cannot
        // pull it away. An exception that leaves entry ends the process.
        std::thread([rec, entry = std::move(entry)] {
            entry();
            std::lock_guard lock(rec->m);
            // Set under the lock, or a waiter that has just tested the flag could miss the
            // notification and sleep for ever.
            rec->ended = true;
            rec->cv.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        std::lock_guard lock(r.m);
        r.threads.erase(id);
        return 0;
    }
    return id;
}

// Sleeps on the record's own mutex with the registry unlocked, so other threads can be started and
// waited for meanwhile. The flag stays set, so a thread that ended earlier is not waited on.
void os_wait_thread(ThreadId id)
{
    auto rec = find(id);
    if (!rec) return;
    {
        std::unique_lock lock(rec->m);
        rec->cv.wait(lock, [&] { return rec->ended; });
    }
    Registry& r = registry();
    std::lock_guard lock(r.m);
    r.threads.erase(id);
}

bool os_thread_running(ThreadId id)
{
    auto rec = find(id);
    if (!rec) return false;
    std::lock_guard lock(rec->m);
    return !rec->ended;
}

void os_sleep(uint32_t ms)
{
    if (ms == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void os_yield()
{
    std::this_thread::yield();
}
