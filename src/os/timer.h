// SPDX-License-Identifier: GPL-3.0-or-later
// Timers that post an event semaphore: one-shot or periodic, identified by a
// non-zero handle and stopped by it. One service thread runs them all.
#pragma once

#include <cstdint>

class EventSem;

using TimerHandle = uint32_t;

// The semaphore is reset when the timer starts, as the engines expect of a
// fresh dwell or priority interval.
TimerHandle os_timer_start(uint32_t ms, EventSem& sem, bool periodic);
// Stopping an unknown or expired handle (or 0) does nothing.
void os_timer_stop(TimerHandle handle);
