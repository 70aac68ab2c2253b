// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/request_queue.h"

#include "os/thread.h"

#include <gtest/gtest.h>

// Checks that a RequestQueue accepts requests only while open, drops unread ones on close, and
// makes read block until another thread writes.
TEST(RequestQueue, RefusesWritesWhileClosedAndForgetsWhatWasLeft)
{
    RequestQueue q;
    EXPECT_FALSE(q.is_open());
    EXPECT_FALSE(q.write(1));
    q.open();
    EXPECT_TRUE(q.write(7));
    EXPECT_TRUE(q.write(8));
    EXPECT_EQ(q.read(), 7u);
    q.close(); // 8 is dropped with the reader
    EXPECT_FALSE(q.write(9));
    q.open();
    q.write(10);
    // A queue that kept its old contents would deliver 8 here before 10.
    EXPECT_EQ(q.read(), 10u);
}

TEST(RequestQueue, ReadWaitsForAWriterOnAnotherThread)
{
    RequestQueue q;
    q.open();
    ThreadId t = os_start_thread([&] {
        os_sleep(5);
        q.write(42);
    });
    EXPECT_EQ(q.read(), 42u);
    os_wait_thread(t);
}
