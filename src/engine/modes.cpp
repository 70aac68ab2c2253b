// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/modes.h"

#include "core/state.h"
#include "radio/radio.h"

#include <iterator>

namespace {

// A mode thread's first request must not reach the port before the radio's
// start has sent its own commands (an OptoScan refuses commands before its
// remote mode is on).
template <mode_routine mode>
void after_radio_start()
{
    wait_radio_started();
    mode();
}

} // namespace

// ORDER MODE
const mode_routine mode_routines[] = {after_radio_start<manual_mode>, after_radio_start<scan_mode>,
                                      after_radio_start<search_mode>, after_radio_start<load_mode>,
                                      after_radio_start<set_mode>};
static_assert(std::size(mode_routines) == MODE_COUNT);
