// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/state_dir.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

// Sets or clears an environment variable for one scope.
class EnvVar {
public:
    // The old value is copied before the change, because setenv may invalidate the pointer getenv
    // returned. A null value unsets the variable, which differs from setting it to an empty
    // string.
    EnvVar(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // Restores the old value, or unsets the variable if there was none. Two objects for the same
    // name must be destroyed in reverse order, as nested scopes do.
    ~EnvVar() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    // Empty means the variable was not set, as opposed to set to an empty string.
    std::optional<std::string> old_;
};

} // namespace

TEST(StateDir, FollowsXdgStateHomeOnlyWhenAbsolute)
{
    struct Case {
        const char* xdg;
        const char* home;
        const char* dir;
    } cases[] = {
        {"/tmp/st", "/home/u", "/tmp/st/kestravo"},
        {"/tmp/st//", "/home/u", "/tmp/st/kestravo"},
        {nullptr, "/home/u", "/home/u/.local/state/kestravo"},
        {"", "/home/u", "/home/u/.local/state/kestravo"},
        {"relative/st", "/home/u", "/home/u/.local/state/kestravo"},
        {"/", "/home/u", "/kestravo"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so each case starts from the original environment. Trailing
        // slashes are dropped before the folder name is added: "/tmp/st//" gives
        // "/tmp/st/kestravo", and "/" gives "/kestravo".
        EnvVar xdg("XDG_STATE_HOME", c.xdg);
        EnvVar home("HOME", c.home);
        EXPECT_EQ(state_dir(), c.dir) << (c.xdg ? c.xdg : "(unset)");
        EXPECT_EQ(state_path("kestravo.log"), std::string(c.dir) + "/kestravo.log");
    }
}

TEST(StateDir, WithoutHomeTheAccountsHomeIsUsed)
{
    EnvVar xdg("XDG_STATE_HOME", nullptr);
    EnvVar home("HOME", nullptr);
    const std::string dir = state_dir();
    // The password database's home, or nothing at all; never a relative path.
    if (!dir.empty()) EXPECT_EQ(dir.front(), '/');
    // Without a folder the path must be empty too; "/x" would point into the root directory.
    EXPECT_EQ(state_path("x").empty(), dir.empty());
}

TEST(StateDir, MakeCreatesMissingParentsPrivately)
{
    TempDir tmp;
    // Neither a nor b exists yet, so two parents have to be created along with the folder itself.
    EnvVar xdg("XDG_STATE_HOME", tmp.path("a/b").c_str());
    ASSERT_TRUE(make_state_dir());
    struct stat st;
    ASSERT_EQ(stat(tmp.path("a/b/kestravo").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(make_state_dir()); // already there

    // A file where the folder should be: no folder, and the file is left alone.
    EnvVar blocked("XDG_STATE_HOME", tmp.path("file").c_str());
    // The folder wanted is now file/kestravo, whose parent is a regular file, so it cannot be
    // created.
    write_whole_file(tmp.path("file"), "keep");
    EXPECT_FALSE(make_state_dir());
    EXPECT_EQ(read_whole_file(tmp.path("file")), "keep");
}
