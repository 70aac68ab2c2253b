// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/activity_store.h"

#include "os/state_dir.h"

#include <algorithm>

const char* const activity_columns[11] = {
    "row_key", "station",    "slot",     "channel", "frequency_hz", "modulation",
    "mode",    "start_time", "duration", "signal",  "service",
};

std::string default_activity_store_path()
{
    return state_path("activity.sqlite");
}

bool is_postgresql_store(const std::string& store_name)
{
    return store_name.rfind("postgresql://", 0) == 0 || store_name.rfind("postgres://", 0) == 0;
}

std::unique_ptr<ActivityStore> make_activity_store(const std::string& store_name, bool reading)
{
    if (is_postgresql_store(store_name)) return make_postgresql_store(store_name, reading);
    if (store_name.empty()) return make_sqlite_store(default_activity_store_path(), true, reading);
    return make_sqlite_store(store_name, false, reading);
}

std::string missing_activity_columns(const std::vector<std::string>& present)
{
    std::string missing;
    for (const char* column : activity_columns) {
        if (std::find(present.begin(), present.end(), column) != present.end()) continue;
        if (!missing.empty()) missing += ' ';
        missing += column;
    }
    return missing;
}
