// SPDX-License-Identifier: GPL-3.0-or-later
// The activity store in an SQLite file (write-ahead log, so readers never
// wait for the writer).
#include "files/activity_store.h"

#include "files/sqlite_rows.h"
#include "os/state_dir.h"

#include <atomic>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// Keeps activity rows in an SQLite file through one connection and one prepared insert. A writer's
// open creates or upgrades the tables, checks them and prepares the insert that write reuses for
// its rows; a reader's open only checks. Reads build their own statement from the filter, with the
// columns chosen by the version that open found. abandon may come from another thread and reaches
// the connection under db_mutex_, but the other calls use it without that lock, so callers must
// keep them from overlapping.
const std::string create_sql = std::string("CREATE TABLE IF NOT EXISTS kestravo_schema (version INTEGER NOT NULL);"
                                           "CREATE TABLE IF NOT EXISTS activity (") +
                               sqlite_activity_columns + ");";
const char* const index_sql = "CREATE INDEX IF NOT EXISTS activity_start ON activity (start_time);";
// The order of the columns must match the parameter order in which bind_activity_row fills them.
const char* const insert_sql =
    "INSERT INTO activity (row_key, station, slot, channel, frequency_hz, modulation, mode, start_time, duration,"
    " signal, service, audio_path) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (row_key) DO NOTHING";

// A busy database or a full disk may pass; anything else will not.
StoreFailure failure_of(int code)
{
    // Extended result codes keep the primary code in the low byte: 517 (SQLITE_BUSY_SNAPSHOT) &
    // 0xff is 5, SQLITE_BUSY.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_IOERR:
        return StoreFailure::Retry;
    default:
        return StoreFailure::Fatal;
    }
}

class SqliteStore final : public ActivityStore {
public:
    SqliteStore(std::string path, bool make_folder, bool reading)
        : path_(std::move(path)), make_folder_(make_folder), reading_(reading)
    {}
    ~SqliteStore() override { close(); }

    bool open(std::string& error, StoreFailure& failure) override
    {
        // Dropping an earlier connection first lets the same object be opened again after a
        // failure.
        close();
        // The early returns below keep this value; only prepare and check_shape can turn it into
        // Retry.
        failure = StoreFailure::Fatal;
        if (path_.empty()) {
            error = "there is no folder for the activity store: neither XDG_STATE_HOME nor a home folder is set";
            return false;
        }
        if (!reading_ && make_folder_ && !make_state_dir()) {
            error = "cannot make the folder " + state_dir() + " for the activity store";
            return false;
        }
        // A pipe or a device would hold the open for ever: regular files only.
        struct stat st;
        if (stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            error = "cannot open the activity store " + path_ + ": it is no regular file";
            return false;
        }
        int flags = reading_ ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(path_.c_str(), &db, flags, nullptr);
        {
            std::lock_guard lock(db_mutex_);
            // SQLite hands back a handle even when opening fails, unless memory ran out. It is
            // stored before rc is checked so that the error text can be read from it and close can
            // release it.
            db_ = db;
        }
        if (rc != SQLITE_OK) {
            error = "cannot open the activity store " + path_ + ": " + (db_ ? sqlite3_errmsg(db_) : "no memory");
            close();
            return false;
        }
        set_sqlite_busy_wait(db_, &abandoned_);
        // A reader never gets an insert statement, so write on its store returns false.
        if (!(reading_ ? check_shape(error, failure) : prepare(error, failure))) {
            close();
            return false;
        }
        return true;
    }

    bool write(const std::vector<activity_row>& rows, std::string& error) override
    {
        if (!db_ || !insert_ || abandoned_) {
            error = "the activity store " + path_ + " is not open";
            return false;
        }
        // If the third of five rows fails, the first two are undone as well, so the caller can
        // send the whole batch again.
        if (!exec("BEGIN", error)) return false;
        for (const activity_row& r : rows) {
            bind_activity_row(insert_, r);
            int rc = sqlite3_step(insert_);
            // The statement must be reset before the next row can be bound, whether or not this
            // step succeeded.
            sqlite3_reset(insert_);
            if (rc != SQLITE_DONE) {
                // The text is fetched before ROLLBACK, which would replace the connection's last
                // error.
                error = message("cannot store a row in");
                std::string ignored;
                exec("ROLLBACK", ignored);
                return false;
            }
        }
        if (exec("COMMIT", error)) return true;
        // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail.
        std::string ignored;
        exec("ROLLBACK", ignored);
        return false;
    }

    bool read(const activity_filter& f, std::vector<activity_row>& out, std::string& error) override
    {
        std::string sql = "SELECT row_key, station, slot, channel, frequency_hz, modulation, mode, start_time,"
                          " duration, signal, service, ";
        // A version 1 table has no audio_path; the empty text keeps twelve result columns for
        // activity_row_of.
        sql += version_ == ACTIVITY_SCHEMA_NO_AUDIO ? "''" : "audio_path";
        // The constant condition lets each filter simply add an AND. Parameters carry fixed
        // numbers, so a filter by station alone gives "WHERE 1 AND station = ?3" and still binds
        // at 3.
        sql += " FROM activity WHERE 1";
        if (f.since) sql += " AND start_time >= ?1";
        if (f.until) sql += " AND start_time < ?2";
        if (!f.station.empty()) sql += " AND station = ?3";
        if (f.frequency) sql += " AND frequency_hz = ?4";
        // Rows that began in the same second fall back on rowid, which gives them a fixed order.
        sql += " ORDER BY start_time, rowid";
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            error = message("cannot read");
            return false;
        }
        if (f.since) sqlite3_bind_int64(st, 1, *f.since);
        if (f.until) sqlite3_bind_int64(st, 2, *f.until);
        if (!f.station.empty()) sqlite3_bind_text(st, 3, f.station.c_str(), -1, SQLITE_TRANSIENT);
        // 14550000 steps become 145500000 Hz; widening first keeps the product from overflowing 32
        // bits.
        if (f.frequency) sqlite3_bind_int64(st, 4, int64_t(*f.frequency) * 10);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) out.push_back(activity_row_of(st));
        sqlite3_finalize(st);
        // Rows are appended to `out` as they arrive, so after an error it still holds those read
        // before it.
        if (rc != SQLITE_DONE) {
            error = message("cannot read");
            return false;
        }
        return true;
    }

    void close() override
    {
        // The statement goes first, because sqlite3_close refuses a connection that still has
        // unfinalized statements.
        if (insert_) sqlite3_finalize(insert_);
        insert_ = nullptr;
        std::lock_guard lock(db_mutex_);
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
    }

    std::string name() const override { return path_; }
    bool on_this_machine() const override { return true; }

    void abandon() override
    {
        // The flag is set before the lock is taken, so a write that starts later sees it even when
        // there is nothing to interrupt. Holding the lock keeps close from freeing the connection
        // during the interrupt.
        abandoned_ = true;
        std::lock_guard lock(db_mutex_);
        if (db_) sqlite3_interrupt(db_);
    }

private:
    std::string message(const std::string& what) const
    {
        return what + " the activity store " + path_ + ": " + sqlite3_errmsg(db_);
    }

    bool exec(const char* sql, std::string& error)
    {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
        error = message("cannot write");
        return false;
    }

    // Creates the tables on first use, in one transaction so that two
    // writers starting at once agree; then checks what is there.
    bool prepare(std::string& error, StoreFailure& failure)
    {
        // The journal mode can't change to WAL inside a transaction, so this comes before BEGIN.
        // The result isn't checked: setup goes on in whatever mode the file has.
        sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        // IMMEDIATE takes the write lock at once, where a plain BEGIN would wait until the first
        // write and let two writers both look at an unprepared file.
        int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_exec(db_, create_sql.c_str(), nullptr, nullptr, nullptr);
        // Only an empty version table gets a row, so an older store keeps its number for the
        // upgrade test below. The literal 2 must stay equal to ACTIVITY_SCHEMA_VERSION.
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db_,
                              "INSERT INTO kestravo_schema (version) SELECT 2"
                              " WHERE NOT EXISTS (SELECT 1 FROM kestravo_schema)",
                              nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK && stored_version() == ACTIVITY_SCHEMA_NO_AUDIO)
            rc = sqlite3_exec(db_, activity_upgrade_sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            failure = failure_of(rc);
            error = message("cannot set up");
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        // Checking before COMMIT means that a file with an unknown version or wrong columns loses
        // the tables just made in it and stays as it was.
        if (!check_shape(error, failure)) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        // The index names start_time, so it waits until the check has found that column; otherwise
        // a plain SQL error would hide the list of missing ones.
        rc = sqlite3_exec(db_, index_sql, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        // By now the transaction is committed, so if preparing fails, the ROLLBACK below has
        // nothing to undo.
        if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db_, insert_sql, -1, &insert_, nullptr);
        if (rc != SQLITE_OK) {
            failure = failure_of(rc);
            error = message("cannot set up");
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        return true;
    }

    bool check_shape(std::string& error, StoreFailure& failure)
    {
        // An unsuitable version or a missing column is final, but a version query that fails on a
        // busy file becomes Retry.
        failure = StoreFailure::Fatal;
        std::vector<std::string> columns;
        sqlite3_stmt* st = nullptr;
        int rc = SQLITE_OK;
        const int64_t version = stored_version(&rc);
        if (rc != SQLITE_OK) {
            failure = failure_of(rc);
            error = path_ + " is no activity store: " + sqlite3_errmsg(db_);
            return false;
        }
        error = activity_version_problem(path_, long(version), reading_);
        if (!error.empty()) return false;
        version_ = int(version);
        // For a table that doesn't exist this yields no rows, and every expected column is then
        // reported as missing.
        if (sqlite3_prepare_v2(db_, "SELECT name FROM pragma_table_info('activity')", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        std::string missing = missing_activity_columns(columns, version_);
        if (!missing.empty()) {
            error = "the table activity in " + path_ + " has the wrong shape; it lacks: " + missing;
            return false;
        }
        return true;
    }

    // The schema version the file says it has; -1 for none.
    int64_t stored_version(int* result = nullptr)
    {
        int64_t version = -1;
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db_, "SELECT max(version) FROM kestravo_schema", -1, &st, nullptr);
        // max() over an empty table still returns one row, holding NULL, so the type is tested to
        // keep -1 for that case.
        if (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
            version = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        if (result) *result = rc;
        return version;
    }

    std::string path_;
    bool make_folder_, reading_;
    // Taken from the file by check_shape; it is 1 only for a reader on an older store.
    int version_ = ACTIVITY_SCHEMA_VERSION;
    sqlite3* db_ = nullptr;
    std::mutex db_mutex_; // db_ as abandon sees it from another thread
    // Nothing sets this back, so write refuses from then on, even after another open.
    std::atomic<bool> abandoned_{false};
    // Set at the end of a writer's prepare and owned here until close finalizes it.
    sqlite3_stmt* insert_ = nullptr;
};

} // namespace

std::unique_ptr<ActivityStore> make_sqlite_store(const std::string& path, bool make_folder, bool reading)
{
    return std::make_unique<SqliteStore>(path, make_folder, reading);
}
