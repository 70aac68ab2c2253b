// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/sqlite_rows.h"

#include <chrono>
#include <thread>

// Carries activity rows into and out of SQLite statements and sets how long a locked database is
// waited for. The column order here is the contract: bind_activity_row numbers its parameters from
// 1 and activity_row_of its columns from 0, both in this order, so a change to one needs the same
// change in the others.
const char* const sqlite_activity_columns = " row_key TEXT PRIMARY KEY,"
                                            " station TEXT NOT NULL,"
                                            " slot INTEGER NOT NULL,"
                                            " channel INTEGER NOT NULL,"
                                            " frequency_hz INTEGER NOT NULL,"
                                            " modulation TEXT NOT NULL,"
                                            " mode TEXT NOT NULL,"
                                            " start_time INTEGER NOT NULL,"
                                            " duration INTEGER NOT NULL,"
                                            " signal INTEGER NOT NULL,"
                                            " service TEXT NOT NULL,"
                                            " audio_path TEXT NOT NULL DEFAULT ''";

namespace {

constexpr int BUSY_STEP_MS = 10;
constexpr int BUSY_LIMIT_MS = 5000;

std::string text_of(sqlite3_stmt* st, int col)
{
    // A NULL column gives a null pointer, read as empty text. SQLite owns the buffer and may reuse
    // it at the next step, hence the copy.
    const unsigned char* t = sqlite3_column_text(st, col);
    return t ? reinterpret_cast<const char*>(t) : "";
}

int busy_wait(void* abandoned, int tries)
{
    // `tries` counts the earlier calls for the same lock, so 500 * 10 ms reaches the limit.
    // Returning 0 makes SQLite give up with SQLITE_BUSY.
    if (static_cast<const std::atomic<bool>*>(abandoned)->load() || tries * BUSY_STEP_MS >= BUSY_LIMIT_MS) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(BUSY_STEP_MS));
    return 1;
}

} // namespace

// SQLITE_STATIC leaves SQLite pointing into `r`, which must stay alive and unchanged until the
// statement has run or is bound anew.
void bind_activity_row(sqlite3_stmt* st, const activity_row& r)
{
    sqlite3_bind_text(st, 1, r.key.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, r.station.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int(st, 3, r.slot);
    sqlite3_bind_int(st, 4, r.channel);
    // The column is in Hz and the field in steps of 10 Hz: 14550000 is stored as 145500000.
    // Widened first, since the product can exceed 32 bits.
    sqlite3_bind_int64(st, 5, int64_t(r.frequency) * 10);
    sqlite3_bind_text(st, 6, r.modulation.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 7, r.mode.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int64(st, 8, r.start);
    sqlite3_bind_int64(st, 9, r.duration);
    sqlite3_bind_int(st, 10, r.signal);
    sqlite3_bind_text(st, 11, r.service.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 12, r.audio.c_str(), -1, SQLITE_STATIC);
}

// Call only after a step that returned a row.
activity_row activity_row_of(sqlite3_stmt* st)
{
    activity_row r;
    r.key = text_of(st, 0);
    r.station = text_of(st, 1);
    r.slot = sqlite3_column_int(st, 2);
    r.channel = sqlite3_column_int(st, 3);
    // Back to steps of 10 Hz; a last digit other than 0 is dropped.
    r.frequency = uint32_t(sqlite3_column_int64(st, 4) / 10);
    r.modulation = text_of(st, 5);
    r.mode = text_of(st, 6);
    r.start = sqlite3_column_int64(st, 7);
    r.duration = uint32_t(sqlite3_column_int64(st, 8));
    r.signal = sqlite3_column_int(st, 9);
    r.service = text_of(st, 10);
    r.audio = text_of(st, 11);
    return r;
}

// The flag is read on every busy call, so it must not be null and must outlive the handler's use.
// The cast only fits SQLite's void pointer; busy_wait does not write to it.
void set_sqlite_busy_wait(sqlite3* db, const std::atomic<bool>* abandoned)
{
    sqlite3_busy_handler(db, busy_wait, const_cast<std::atomic<bool>*>(abandoned));
}
