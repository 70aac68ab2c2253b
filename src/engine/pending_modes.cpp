// Stand-ins for the mode threads until the engines are built: each returns
// at once.
#include "engine/modes.h"

void manual_mode() {}
void scan_mode() {}
void search_mode() {}
void load_mode() {}
void set_mode() {}
