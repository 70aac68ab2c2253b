// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/state_dir.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An unset, empty or relative HOME falls through to the password entry, which must be absolute
// too.
std::string home_dir()
{
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir == '/') return pw->pw_dir;
    return "";
}

} // namespace

std::string state_dir()
{
    const char* xdg = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (xdg && *xdg == '/')
        base = xdg;
    else if (std::string home = home_dir(); !home.empty())
        base = home + "/.local/state";
    else
        return ""; // no home at all
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // A base of "/" is dropped here so that the result is "/kestravo", not "//kestravo".
    return (base == "/" ? "" : base) + "/kestravo";
}

std::string state_path(const std::string& name)
{
    const std::string dir = state_dir();
    return dir.empty() ? "" : dir + "/" + name;
}

bool make_state_dir()
{
    const std::string dir = state_dir();
    if (dir.empty()) return false;
    // Makes one longer prefix per pass: /home, /home/u, and so on. The search starts at 1 to step
    // over the leading slash; at npos substr gives the whole path, so the last folder is made
    // before the break.
    for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        const std::string part = dir.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    // mkdir reports EEXIST for a plain file as well, so only this check proves a folder.
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
