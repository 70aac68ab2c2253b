// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/manual.h"

#include "core/messages.h"
#include "core/state.h"
#include "core/window_port.h"
#include "engine/modes.h"
#include "radio/radio.h"

manual_pauses manual_timing;

void manual_mode()
{
    resume_count = resume_interval;
    signal_sim = 0;
    post_main(UM_PRIORITY_CLEAR);
    post_main(UM_SHOW_RESUME_COUNT);
    post_main(UM_PRIORITY_CLEAR);
    post_main(UM_SIGNAL_RESET);
    select_vfo();
    get_vfo_freq();
    // The pauses end early on a stop, so that a mode change does not wait
    // them out.
    mode_stop.wait(int32_t(manual_timing.settle));
    post_main(UM_SHOW_VFO);
    mode_stop.wait(int32_t(manual_timing.shown));
    while (!die_flag[MODE_MANUAL]) {
        scan_suspend.wait();
        if (die_flag[MODE_MANUAL]) break; // stopped while paused
        unsolicited(1);
        signal_check();
        mode_stop.wait(int32_t(manual_timing.poll));
    }
}
