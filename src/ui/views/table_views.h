// The three table views of the panel: one memory channel (first_dply), one
// scan bank (scan_dply) and one search bank (search_dply), filled from the
// tables.
#pragma once

class Panel;

void freq_to_dply(Panel& panel);
void scan_to_dply(Panel& panel);
void search_to_dply(Panel& panel);
