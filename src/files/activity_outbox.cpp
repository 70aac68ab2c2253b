// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/activity_outbox.h"

#include "files/sqlite_rows.h"

#include <atomic>
#include <sys/stat.h>

namespace {

// Keeps rows in a local SQLite table until another store has taken them. A row goes in through
// append, comes out in insertion order through waiting and is deleted by sent, so a row that was
// read but not confirmed is read again. open must come first: it sets up the file and notes its
// device and inode, which append compares with the path before it writes. The methods that use the
// database take mutex_; the _locked helpers expect it to be held.
const std::atomic<bool> never_abandoned{false};

// Each new row's rowid is above every rowid in the table: rows go out in
// the order they came.
const std::string create_sql = std::string("CREATE TABLE IF NOT EXISTS outbox (") + sqlite_activity_columns + ")";
// A row_key already in the table leaves the first row as it is and still counts as success, so a
// row may be appended twice.
const char* const append_sql =
    "INSERT INTO outbox (row_key, station, slot, channel, frequency_hz, modulation, mode, start_time, duration,"
    " signal, service, audio_path) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (row_key) DO NOTHING";
const char* const waiting_sql = "SELECT row_key, station, slot, channel, frequency_hz, modulation, mode, start_time,"
                                " duration, signal, service, audio_path FROM outbox ORDER BY rowid LIMIT ?";
const char* const sent_sql = "DELETE FROM outbox WHERE row_key = ?";

} // namespace

std::string outbox_path_for(const std::string& log_path)
{
    return log_path.empty() ? std::string() : log_path + ".outbox";
}

// Returns false in every case, so a caller can return its result. It takes the message from db_,
// so it has to run before close_locked.
bool ActivityOutbox::fail(const std::string& what, std::string& error)
{
    error = "cannot " + what + " the activity outbox " + path_ + ": " + (db_ ? sqlite3_errmsg(db_) : "not open");
    return false;
}

bool ActivityOutbox::open(std::string& error)
{
    std::lock_guard lock(mutex_);
    close_locked();
    struct stat st;
    if (stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = "cannot open the activity outbox " + path_ + ": it is no regular file";
        return false;
    }
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        fail("open", error);
        close_locked();
        return false;
    }
    set_sqlite_busy_wait(db_, &never_abandoned);
    // Every append is on the disk before the log line that goes with it.
    if (sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, create_sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail("set up", error);
        close_locked();
        return false;
    }
    // Taken only now, when the set-up has created the file, because in_place_locked compares
    // against this device and inode.
    if (stat(path_.c_str(), &st) != 0) {
        error = "cannot open the activity outbox " + path_ + ": it went away";
        close_locked();
        return false;
    }
    device_ = st.st_dev;
    inode_ = st.st_ino;
    return true;
}

bool ActivityOutbox::is_open() const
{
    std::lock_guard lock(mutex_);
    return db_ != nullptr;
}

bool ActivityOutbox::in_place() const
{
    std::lock_guard lock(mutex_);
    return in_place_locked();
}

bool ActivityOutbox::in_place_locked() const
{
    struct stat st;
    return db_ && stat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

bool ActivityOutbox::append(const activity_row& row, std::string& error)
{
    std::lock_guard lock(mutex_);
    // SQLite could go on writing to a file that no longer has a name, and those rows would be gone
    // once it is closed. A closed outbox passes this test and gets its message from fail.
    if (db_ && !in_place_locked()) {
        error = "the activity outbox " + path_ + " has gone away";
        return false;
    }
    sqlite3_stmt* st = nullptr;
    if (!db_ || sqlite3_prepare_v2(db_, append_sql, -1, &st, nullptr) != SQLITE_OK) return fail("write", error);
    bind_activity_row(st, row);
    int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE || fail("write", error);
}

bool ActivityOutbox::waiting(size_t limit, std::vector<activity_row>& out, std::string& error)
{
    std::lock_guard lock(mutex_);
    sqlite3_stmt* st = nullptr;
    if (!db_ || sqlite3_prepare_v2(db_, waiting_sql, -1, &st, nullptr) != SQLITE_OK) return fail("read", error);
    sqlite3_bind_int64(st, 1, int64_t(limit));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) out.push_back(activity_row_of(st));
    sqlite3_finalize(st);
    return rc == SQLITE_DONE || fail("read", error);
}

// All deletions go in one transaction: the whole batch is forgotten or none of it. A key no longer
// in the table deletes nothing and is no error.
bool ActivityOutbox::sent(const std::vector<activity_row>& rows, std::string& error)
{
    std::lock_guard lock(mutex_);
    sqlite3_stmt* st = nullptr;
    if (!db_ || sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("write", error);
    int rc = sqlite3_prepare_v2(db_, sent_sql, -1, &st, nullptr);
    for (size_t i = 0; rc == SQLITE_OK && i < rows.size(); ++i) {
        // SQLITE_STATIC makes no copy of the key; rows outlives the step, and the next round binds
        // a new key after the reset.
        sqlite3_bind_text(st, 1, rows[i].key.c_str(), -1, SQLITE_STATIC);
        rc = sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    if (rc == SQLITE_OK && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    // The message is taken before ROLLBACK, which would replace it.
    fail("write", error);
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

size_t ActivityOutbox::count()
{
    std::lock_guard lock(mutex_);
    sqlite3_stmt* st = nullptr;
    size_t n = 0;
    if (db_ && sqlite3_prepare_v2(db_, "SELECT count(*) FROM outbox", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        n = size_t(sqlite3_column_int64(st, 0));
    // Finalizing a null statement does nothing, so this line also fits a closed outbox or a failed
    // prepare.
    sqlite3_finalize(st);
    return n;
}

void ActivityOutbox::close()
{
    std::lock_guard lock(mutex_);
    close_locked();
}

void ActivityOutbox::close_locked()
{
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}
