// SPDX-License-Identifier: GPL-3.0-or-later
// The activity store: one row for every squelch break that the activity log
// records, kept beside the text log in an SQLite file on this machine or in
// a PostgreSQL database that several stations share.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One squelch break.
struct activity_row {
    std::string key;        // unique per row (writer run and sequence): a batch retried is stored once
    std::string station;    // the machine or site that heard it
    int slot = 0;           // radio slot 1..8
    int channel = 0;        // memory channel
    uint32_t frequency = 0; // 10 Hz steps; stored as Hz
    std::string modulation; // "FM", "AM", ...
    std::string mode;       // running mode: "SCAN", "SEARCH", "MANUAL", ...
    int64_t start = 0;      // calendar seconds when the signal began
    uint32_t duration = 0;  // seconds
    int signal = 0;         // signal strength when the signal began
    std::string service;    // the channel's description; empty for none
    std::string audio;      // the file that keeps the break's sound; empty for none
};

// Which rows a reader wants; unset fields match every row.
struct activity_filter {
    std::optional<int64_t> since, until; // start >= since, start < until
    std::string station;                 // empty: every station
    std::optional<uint32_t> frequency;   // 10 Hz steps
};

// What a failed open means for the caller.
enum class StoreFailure {
    Retry, // the store cannot be reached now (server down, disk full): try again later
    Fatal, // the store can never be used as named (bad path, wrong table shape, bad connection string)
};

class ActivityStore {
public:
    virtual ~ActivityStore() = default;
    // Connects (again) and makes sure the table is there, of the known shape
    // and schema version. False with a sentence in `error`.
    virtual bool open(std::string& error, StoreFailure& failure) = 0;
    // Stores the rows in one transaction; a row whose key is stored already
    // is passed over. False with `error`; the store is then closed and must
    // be opened again.
    virtual bool write(const std::vector<activity_row>& rows, std::string& error) = 0;
    // The rows the filter matches, oldest first.
    virtual bool read(const activity_filter& filter, std::vector<activity_row>& out, std::string& error) = 0;
    virtual void close() = 0;
    // The store as messages name it (a connection string without password).
    virtual std::string name() const = 0;
    // True for a file on this machine: a row written there is as safe as in
    // a local outbox.
    virtual bool on_this_machine() const { return false; }
    // Gives up: a call in progress in another thread, and every call after
    // this, fails at once. Any thread; for an end that cannot wait longer.
    virtual void abandon() {}
};

// Version 2 added audio_path; a writer brings a version 1 store up to it
// with activity_upgrade_sql, a reader reads version 1 with no audio.
constexpr int ACTIVITY_SCHEMA_VERSION = 2;
constexpr int ACTIVITY_SCHEMA_NO_AUDIO = 1;
extern const char* const activity_upgrade_sql;

// "$XDG_STATE_HOME/kestravo/activity.sqlite" (default ~/.local/state/...).
std::string default_activity_store_path();
// True for "postgresql://..." and "postgres://..." connection strings.
bool is_postgresql_store(const std::string& store_name);
// The store `store_name` names: a PostgreSQL connection string or an SQLite file
// path; empty for the default file, whose folder is made on first use.
// A store opened for `reading` is never created or changed.
std::unique_ptr<ActivityStore> make_activity_store(const std::string& store_name, bool reading = false);

std::unique_ptr<ActivityStore> make_sqlite_store(const std::string& path, bool make_folder, bool reading);
std::unique_ptr<ActivityStore> make_postgresql_store(const std::string& conninfo, bool reading);

// How long one call to a store may take before it counts as failed: a hung
// server or a held lock must not stop the writer for ever.
constexpr int STORE_CALL_LIMIT_MS = 30000;
constexpr int STORE_CONNECT_LIMIT_MS = 10000;

// The column names of the activity table, in the order both stores use.
extern const char* const activity_columns[12];
// The columns of schema `version` that `present` lacks, as a blank-separated
// text; empty when every column is there.
std::string missing_activity_columns(const std::vector<std::string>& present, int version);
// Why a store of schema `version` cannot be used (`reading` or writing);
// empty when it can.
std::string activity_version_problem(const std::string& store, long version, bool reading);
