#include "engine/modes.h"

const mode_routine mode_routines[5] = {manual_mode, scan_mode, search_mode, load_mode, set_mode};
