// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/heap.h"
#include "os/queue.h"
#include "os/sem.h"
#include "os/thread.h"
#include "os/timer.h"

#include <atomic>
#include <gtest/gtest.h>

// Exercises the threading primitives: event semaphores, timers that post them, a blocking queue
// and a fixed-block heap. Waits that should succeed get a generous limit of 5000, so a slow
// machine does not fail them, while waits that should time out are kept short.
TEST(EventSem, PostResetWaitQuery)
{
    EventSem s;
    EXPECT_FALSE(s.wait(0));
    s.post();
    s.post();
    // Posts are counted: two posts give 2, and reset returns that count while clearing it.
    EXPECT_EQ(s.query(), 2u);
    EXPECT_TRUE(s.wait(0));
    EXPECT_TRUE(s.wait(SEM_INDEFINITE_WAIT)); // stays posted until reset
    EXPECT_EQ(s.reset(), 2u);
    EXPECT_FALSE(s.wait(5));
    EventSem posted(true);
    EXPECT_TRUE(posted.wait(0));
}

TEST(EventSem, WakesAWaiterOnAnotherThread)
{
    EventSem s;
    ThreadId t = os_start_thread([&] {
        os_sleep(5);
        s.post();
    });
    EXPECT_TRUE(s.wait(5000));
    os_wait_thread(t);
    EXPECT_FALSE(os_thread_running(t));
}

TEST(Timer, OneShotPostsOnceAndStopsByHandle)
{
    // Created posted, so the count of 0 after the start can only come from os_timer_start
    // resetting it.
    EventSem s(true);
    TimerHandle h = os_timer_start(10, s, false);
    EXPECT_NE(h, 0u);
    EXPECT_EQ(s.query(), 0u); // starting resets the semaphore
    EXPECT_TRUE(s.wait(5000));
    os_timer_stop(h); // already expired: nothing happens

    EventSem never;
    TimerHandle stopped = os_timer_start(30, never, false);
    os_timer_stop(stopped);
    // The wait of 80 outlasts the timer's 30, so a timer that was not stopped would be noticed.
    EXPECT_FALSE(never.wait(80));
    os_timer_stop(0);
}

TEST(Timer, PeriodicKeepsPosting)
{
    EventSem s;
    TimerHandle h = os_timer_start(5, s, true);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(s.wait(5000));
        // The semaphore stays posted, so without this reset the next wait would return at once and
        // prove no further tick.
        s.reset();
    }
    os_timer_stop(h);
}

TEST(Queue, FifoWithBlockingRead)
{
    FifoQueue<int> q;
    ThreadId t = os_start_thread([&] {
        for (int i = 0; i < 100; ++i) q.write(i);
    });
    // Reader and writer run at the same time: read blocks while the queue is empty, and the values
    // must arrive in order.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(q.read(), i);
    os_wait_thread(t);
    EXPECT_FALSE(q.read_for(1));
}

TEST(Heap, FixedBlocksAndAFullHeapRefuses)
{
    BlockHeap h;
    ASSERT_TRUE(h.create(3));
    char* a = h.take();
    char* b = h.take();
    char* c = h.take();
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(h.take(), nullptr);
    h.give_back(b);
    char outside[80];
    h.give_back(outside); // not ours: ignored
    h.give_back(nullptr);
    EXPECT_EQ(h.blocks_free(), 1u);
    // b is the only free block, because a and c are still taken, so take must return that same
    // address.
    EXPECT_EQ(h.take(), b);
    EXPECT_EQ(b[0], 0);
}
