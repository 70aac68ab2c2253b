#include "engine/modes.h"

#include "core/state.h"

#include <iterator>

// ORDER MODE
const mode_routine mode_routines[] = {manual_mode, scan_mode, search_mode, load_mode, set_mode};
static_assert(std::size(mode_routines) == MODE_COUNT);
