// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/atomic_file.h"

#include "support/temp_dir.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Checks that write_file_atomically either replaces a file completely or leaves it as it was, with
// the right permissions and no stray temporary files. The tests work in their own TempDir and
// compare contents, mode bits and the sorted directory listing. Interrupted saves are produced for
// real, by a forked child that is killed while inside the write callback.
mode_t mode_of(const std::string& path)
{
    // Zeroed so that a failed stat gives mode 0, which matches none of the modes expected below.
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

std::vector<std::string> names_in(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.dir())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A save of `target` killed while it writes, as a power cut or kill -9 would
// end it: its temporary file stays behind.
void killed_save(const std::string& target)
{
    // The child reports through this pipe that it has reached the middle of its save, so the kill
    // does not depend on timing.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        write_file_atomically(target, [&](const auto& write) {
            write("half", 4);
            [[maybe_unused]] ssize_t n = ::write(ready[1], "x", 1);
            // Holds the child inside the callback, so the save can never reach the step that puts
            // the new file in place.
            pause();
            return true;
        });
        // If the child ever gets here, it must not return into the test runner it inherited from
        // the parent; _exit also skips the exit handlers.
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    kill(pid, SIGKILL);
    // Waits until the child is really gone and reaps it, so a following save finds its temporary
    // file without a living owner.
    waitpid(pid, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
}

} // namespace

TEST(AtomicFile, NewFilesFollowTheUmaskAndOldFilesKeepTheirMode)
{
    TempDir dir;
    // With umask 027 a file created as 0666 ends up as 0640. The mask belongs to the whole
    // process, so it is put back right after the save.
    mode_t kept = umask(027);
    EXPECT_TRUE(write_file_atomically(dir.path("new.frq"), "one\n"));
    umask(kept);
    EXPECT_EQ(mode_of(dir.path("new.frq")), 0640u);

    write_whole_file(dir.path("old.frq"), "old\n");
    // 0604 is a mode that no usual umask produces, so finding it afterwards shows it was carried
    // over from the old file.
    chmod(dir.path("old.frq").c_str(), 0604);
    EXPECT_TRUE(write_file_atomically(dir.path("old.frq"), "new\n"));
    EXPECT_EQ(read_whole_file(dir.path("old.frq")), "new\n");
    EXPECT_EQ(mode_of(dir.path("old.frq")), 0604u);
}

TEST(AtomicFile, AReadOnlyFileIsNotReplaced)
{
    TempDir dir;
    const std::string target = dir.path("kept.frq");
    write_whole_file(target, "kept\n");
    chmod(target.c_str(), 0444);
    // Cleared so that the EACCES checked below can only come from this call.
    errno = 0;
    EXPECT_FALSE(write_file_atomically(target, "lost\n"));
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(read_whole_file(target), "kept\n");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"kept.frq"});
}

TEST(AtomicFile, OnlyRegularFilesAreReplaced)
{
    TempDir dir;
    const std::string fifo = dir.path("pipe.frq");
    // A pipe has no contents to replace; renaming a regular file over it would destroy it, so the
    // check below looks at the file type with lstat.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_FALSE(write_file_atomically(fifo, "text\n"));
    struct stat st {};
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"pipe.frq"});

    std::filesystem::create_directory(dir.path("sub.frq"));
    EXPECT_FALSE(write_file_atomically(dir.path("sub.frq"), "text\n"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path("sub.frq")));
}

// The temporary files of killed saves are removed by the next save of the
// same file; those of other files and other files are left alone.
TEST(AtomicFile, ASaveRemovesTheTemporariesOfKilledSavesOfItsFile)
{
    TempDir dir;
    write_whole_file(dir.path("a.frq"), "a\n");
    killed_save(dir.path("a.frq"));
    killed_save(dir.path("a.frq"));
    killed_save(dir.path("b.frq"));
    // The name begins like a hidden companion of a.frq, yet it belongs to the user and must
    // survive the clean-up.
    write_whole_file(dir.path(".a.frq.notes"), "mine\n");
    // Expected are a.frq, the notes, one temporary file of a.frq and one of b.frq; b.frq itself
    // was never completed.
    const std::vector<std::string> before = names_in(dir);
    // The second killed save of a.frq already removed the first one's.
    ASSERT_EQ(before.size(), 4u);

    ASSERT_TRUE(write_file_atomically(dir.path("a.frq"), "new a\n"));
    EXPECT_EQ(read_whole_file(dir.path("a.frq")), "new a\n");
    std::vector<std::string> after = names_in(dir);
    // Left are a.frq, the notes and the temporary file of b.frq, which only a save of b.frq may
    // remove.
    ASSERT_EQ(after.size(), 3u);
    EXPECT_NE(std::find(after.begin(), after.end(), ".a.frq.notes"), after.end());
    EXPECT_NE(std::find(after.begin(), after.end(), "a.frq"), after.end());

    ASSERT_TRUE(write_file_atomically(dir.path("b.frq"), "b\n"));
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{".a.frq.notes", "a.frq", "b.frq"}));
}
