// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/activity_store.h"

#include "os/state_dir.h"

#include <algorithm>
#include <vector>

// Decides from a store's name which kind of store to make, and holds the schema facts against
// which an opened store is checked. The two checks return their finding as text, where empty means
// no objection. audio_path must stay last in this list, because version 1 is taken to be its first
// eleven names.
const char* const activity_columns[12] = {
    "row_key", "station",  "slot",   "channel", "frequency_hz", "modulation",
    "mode",    "start_time", "duration", "signal", "service",    "audio_path",
};

const char* const activity_upgrade_sql = "ALTER TABLE activity ADD COLUMN audio_path TEXT NOT NULL DEFAULT '';"
                                         "UPDATE kestravo_schema SET version = 2;";

std::string default_activity_store_path()
{
    return state_path("activity.sqlite");
}

bool is_postgresql_store(const std::string& store_name)
{
    // Searching backwards from position 0 can match only at the very start.
    return store_name.rfind("postgresql://", 0) == 0 || store_name.rfind("postgres://", 0) == 0;
}

std::unique_ptr<ActivityStore> make_activity_store(const std::string& store_name, bool reading)
{
    if (is_postgresql_store(store_name)) return make_postgresql_store(store_name, reading);
    // Only the default file has its folder made; a named path needs an existing one.
    if (store_name.empty()) return make_sqlite_store(default_activity_store_path(), true, reading);
    return make_sqlite_store(store_name, false, reading);
}

std::string activity_version_problem(const std::string& store, long version, bool reading)
{
    // A reader accepts versions 1 and 2, a writer only 2.
    if (version == ACTIVITY_SCHEMA_VERSION || (reading && version == ACTIVITY_SCHEMA_NO_AUDIO)) return {};
    return store + " has activity schema version " + std::to_string(version) + ", this program knows version " +
           std::to_string(ACTIVITY_SCHEMA_VERSION);
}

std::string missing_activity_columns(const std::vector<std::string>& present, int version)
{
    std::string missing;
    const int count = version == ACTIVITY_SCHEMA_NO_AUDIO ? 11 : 12;
    for (const char* column : std::vector<const char*>(activity_columns, activity_columns + count)) {
        // A table lacking signal and service gives "signal service".
        if (std::find(present.begin(), present.end(), column) != present.end()) continue;
        if (!missing.empty()) missing += ' ';
        missing += column;
    }
    return missing;
}
