// SPDX-License-Identifier: GPL-3.0-or-later
// The three table views of the panel: one memory channel (first_dply), one
// scan bank (scan_dply) and one search bank (search_dply), filled from the
// tables, and stored back into them.
//
// Storing a view back takes only the fields the user has edited since the
// view was last filled: an untouched field never overwrites what an engine
// wrote into the table meanwhile (a SEARCH storing a heard frequency in the
// channel on view, say). An edited frequency field shows the stored value in
// its normal form afterwards.
#pragma once

#include <QByteArray>

class Panel;

void freq_to_dply(Panel& panel);
void scan_to_dply(Panel& panel);
void search_to_dply(Panel& panel);
// Each holds the engine while it writes the tables.
void dply_to_freq(Panel& panel);
void scan_from_dply(Panel& panel);
void search_from_dply(Panel& panel);
// The text of a field, at most `limit` characters (Latin-1).
QByteArray field_bytes(Panel& panel, int id, int limit = 120);
