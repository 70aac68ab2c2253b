// SPDX-License-Identifier: GPL-3.0-or-later
// The disk budget of the recordings: files older than a number of days go,
// then the oldest until the rest fit in a number of bytes.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

struct budget_result {
    int deleted = 0;   // recordings deleted
    uint64_t kept = 0; // bytes of the recordings left
};

// Prunes the recordings in the day folders (YYYY-MM-DD) under `root`;
// `max_bytes` or `max_days` 0 is no limit. Temporary files a killed run
// left behind for a day or more go too; day folders left empty for a day are removed.
budget_result prune_recordings(const std::string& root, uint64_t max_bytes, int max_days, std::time_t now);

// Whether `name` is a temporary recording file (".kestravo-rec-*.part").
bool is_recording_temporary(const std::string& name);
// The template mkstemps fills for a temporary recording file in `dir`.
std::string recording_temporary_template(const std::string& dir);
