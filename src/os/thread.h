// SPDX-License-Identifier: GPL-3.0-or-later
// Threads, sleep and yield. A started thread runs at once; its id (non-zero)
// can be waited for once. Threads nobody waits for end with the process.
#pragma once

#include <cstdint>
#include <functional>

using ThreadId = uint32_t;

// Returns 0 when the thread could not be created.
ThreadId os_start_thread(std::function<void()> entry);
// Blocks until the thread has ended; returns at once for 0 or an id already
// waited for.
void os_wait_thread(ThreadId id);
// True while the thread runs.
bool os_thread_running(ThreadId id);

void os_sleep(uint32_t ms);
// Gives the rest of the time slice away (sleep 0).
void os_yield();
