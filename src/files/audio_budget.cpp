// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/audio_budget.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Frees disk space under a root of day folders. prune_recordings gathers the finished recordings
// with their sizes, sorts them by age and deletes from the oldest on while a limit is exceeded.
// One prefix and suffix serve both to make temporary names and to recognise them, so leftovers are
// kept out of the budget.
constexpr const char* TEMP_PREFIX = ".kestravo-rec-";
constexpr const char* TEMP_SUFFIX = ".part";
constexpr long DAY = 24 * 60 * 60;

struct recording {
    fs::path path;
    std::time_t modified;
    uint64_t size;
};

bool is_day_folder(const std::string& name)
{
    if (name.size() != 10 || name[4] != '-' || name[7] != '-') return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
}

bool is_recording(const fs::path& p)
{
    return p.extension() == ".flac" || p.extension() == ".opus";
}

} // namespace

bool is_recording_temporary(const std::string& name)
{
    const std::string suffix = TEMP_SUFFIX;
    return name.rfind(TEMP_PREFIX, 0) == 0 && name.size() > suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string recording_temporary_template(const std::string& dir)
{
    return dir + "/" + TEMP_PREFIX + "XXXXXX" + TEMP_SUFFIX;
}

budget_result prune_recordings(const std::string& root, uint64_t max_bytes, int max_days, std::time_t now)
{
    budget_result result;
    std::vector<recording> files;
    std::vector<fs::path> days;
    std::error_code ec;
    for (const fs::directory_entry& day : fs::directory_iterator(root, ec)) {
        if (!day.is_directory(ec) || !is_day_folder(day.path().filename().string())) continue;
        days.push_back(day.path());
        for (const fs::directory_entry& f : fs::directory_iterator(day.path(), ec)) {
            struct stat st {};
            // lstat does not follow links, so a symbolic link is neither counted nor deleted.
            if (lstat(f.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            if (is_recording_temporary(f.path().filename().string())) {
                if (now - st.st_mtime >= DAY) fs::remove(f.path(), ec);
            } else if (is_recording(f.path())) {
                files.push_back({f.path(), st.st_mtime, uint64_t(st.st_size)});
                result.kept += uint64_t(st.st_size);
            }
        }
    }
    std::sort(files.begin(), files.end(), [](const recording& a, const recording& b) {
        return a.modified != b.modified ? a.modified < b.modified : a.path < b.path;
    });
    for (const recording& f : files) {
        bool too_old = max_days > 0 && now - f.modified > long(max_days) * DAY;
        bool too_much = max_bytes > 0 && result.kept > max_bytes;
        // The list runs from oldest to newest, so the first file within both limits ends the work.
        // Files of 40, 30 and 50 bytes under a limit of 100 start at 120; deleting the first
        // leaves 80, and the rest stay.
        if (!too_old && !too_much) break;
        // A file that cannot be removed still counts in `kept`, so a newer one may go in its
        // place.
        if (!fs::remove(f.path, ec)) continue;
        result.kept -= f.size;
        ++result.deleted;
    }
    // A folder changed within the day may be about to get a new file.
    for (const fs::path& day : days) {
        struct stat st {};
        // Deleting a file renews its folder's modification time, so a folder emptied above goes a
        // day later at the earliest.
        if (stat(day.c_str(), &st) == 0 && now - st.st_mtime >= DAY && fs::is_empty(day, ec)) fs::remove(day, ec);
    }
    return result;
}
