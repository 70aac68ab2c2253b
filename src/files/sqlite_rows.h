// SPDX-License-Identifier: GPL-3.0-or-later
// An activity row in SQLite statements, as the SQLite store and the outbox
// both keep it: the columns of activity_columns, in that order.
#pragma once

#include "files/activity_store.h"

#include <atomic>
#include <sqlite3.h>

// The column definitions after "CREATE TABLE name (".
extern const char* const sqlite_activity_columns;

// Binds the row's fields to parameters 1 to 12 (the texts are not copied).
void bind_activity_row(sqlite3_stmt* st, const activity_row& r);
// The row of the current result, from columns 0 to 11.
activity_row activity_row_of(sqlite3_stmt* st);
// A database locked by another connection is waited for, five seconds at
// most, and not at all once `*abandoned` is set.
void set_sqlite_busy_wait(sqlite3* db, const std::atomic<bool>* abandoned);
