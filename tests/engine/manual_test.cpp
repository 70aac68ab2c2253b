// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/manual.h"

#include "core/messages.h"
#include "engine/modes.h"
#include "engine_fixture.h"
#include "os/thread.h"

#include <atomic>
#include <chrono>
#include <vector>

namespace {

using Manual = EngineTest;

} // namespace

TEST_F(Manual, ManualWithoutAPortFollowsTheSimulatedSignal)
{
    manual_pauses kept = manual_timing;
    // manual_timing is global. The short pauses keep the polls quick, and the old values are put
    // back at the end for other tests.
    manual_timing = {1, 1, 1};
    signal_sim = 7;
    resume_count = 3;
    // Starts at -1 so that the expected 0 can only come from the hook. It shows that the 7 set
    // above was cleared before the first UM_SHOW_VFO.
    int sim_at_start = -1;
    // UM_SHOW_VFO comes once at start and once with every poll.
    rec.on_post = [&sim_at_start, shown = 0](int msg) mutable {
        if (msg != UM_SHOW_VFO) return;
        ++shown;
        if (shown == 1) {
            sim_at_start = signal_sim;
            signal_sim = 4;
        }
        // Post 1 is the start, post 2 the first poll and post 3 the second, which asks for the
        // stop.
        if (shown == 3) die_flag[MODE_MANUAL] = 1;
    };
    rec.clear();
    manual_mode();
    manual_timing = kept;
    EXPECT_EQ(sim_at_start, 0);
    EXPECT_EQ(signal_strength, 4);
    EXPECT_EQ(resume_count, resume_interval);
    std::vector<int> first;
    for (const Recorded& r : rec.all())
        if (first.size() < 4) first.push_back(r.id);
    EXPECT_EQ(first, (std::vector<int>{UM_PRIORITY_CLEAR, UM_SHOW_RESUME_COUNT, UM_PRIORITY_CLEAR, UM_SIGNAL_RESET}));
}

// A stop ends MANUAL's pauses at once: a mode change does not wait them out.
TEST_F(Manual, StopEndsManualsPauses)
{
    manual_pauses kept = manual_timing;
    // The limit of 30 seconds below is half of one pause, so a pause waited out in full fails the
    // test.
    manual_timing = {60000, 60000, 60000};
    std::atomic<bool> started{false};
    rec.on_post = [&started](int msg) {
        if (msg == UM_SIGNAL_RESET) started = true;
    };
    // An old post would end a pause early, so the event is reset before the thread starts.
    mode_stop.reset();
    die_flag[MODE_MANUAL] = 0;
    ThreadId thread = os_start_thread(mode_routines[MODE_MANUAL]);
    for (int i = 0; i < 2000 && !started; ++i) os_sleep(5);
    const auto asked = std::chrono::steady_clock::now();
    // The flag is set before the post, so the thread finds it when it wakes.
    die_flag[MODE_MANUAL] = 1;
    mode_stop.post();
    os_wait_thread(thread);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(30));
    rec.on_post = nullptr;
    manual_timing = kept;
}
