// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program, started as users start it, headless.
#include "support/temp_dir.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::string program()
{
    const char* dir = std::getenv("KESTRAVO_BUILD_DIR");
    return std::string(dir ? dir : ".") + "/kestravo";
}

// Starts the program headless in the scratch folder, with its run-time files
// there too; a frequency file and a marks file when named.
pid_t start_program(const TempDir& dir, const std::string& profile, const std::string& file = {},
                    const std::string& marks = {}, const std::string& widget_dump = {})
{
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(dir.dir().c_str()) != 0) _exit(127);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_STATE_HOME", dir.path("state").c_str(), 1);
    if (!marks.empty()) setenv("KESTRAVO_MARKS", marks.c_str(), 1);
    if (!widget_dump.empty()) setenv("KESTRAVO_WIDGET_DUMP", widget_dump.c_str(), 1);
    if (file.empty())
        execl(program().c_str(), "kestravo", "--profile", profile.c_str(), static_cast<char*>(nullptr));
    else
        execl(program().c_str(), "kestravo", "--profile", profile.c_str(), file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

} // namespace

TEST(Program, StartsWithTheLocalRadioAndWritesTheProfileWhenClosed)
{
    TempDir dir;
    std::string profile = dir.path("conf/KESTRAVO.INI");
    pid_t pid = start_program(dir, profile);
    ASSERT_GE(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string text = read_whole_file(profile);
    EXPECT_NE(text.find("\"RADIOSEL\"=data:0600"), std::string::npos) << text;
    EXPECT_NE(text.find("\"ACKON \"=data:01000000"), std::string::npos);
    EXPECT_NE(text.find("\"CHAN6\"=data:0f270000"), std::string::npos); // 9999
    // Run-time files in the state folder, none in the folder it started from.
    EXPECT_EQ(read_whole_file(dir.path("state/kestravo/debug.dat")), "");
    EXPECT_FALSE(std::filesystem::exists(dir.path("debug.dat")));
    EXPECT_NE(text.find(dir.path("state/kestravo/kestravo.log")), std::string::npos); // the log's default
}

// The About notice greets the first start only; without a service database
// in the starting folder no error box opens, on any start.
TEST(Program, AboutOnTheFirstStartOnlyAndNoBoxWithoutADatabase)
{
    TempDir dir;
    const std::string profile = dir.path("conf/KESTRAVO.INI");
    for (bool first : {true, false}) {
        SCOPED_TRACE(first ? "first start" : "second start");
        const std::string dump = dir.path(first ? "first.json" : "second.json");
        pid_t pid = start_program(dir, profile, {}, {}, dump);
        ASSERT_GE(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        const std::string windows = read_whole_file(dump);
        kill(pid, SIGTERM);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_NE(windows.find("\"Kestravo\""), std::string::npos) << windows;
        EXPECT_EQ(windows.find("About Kestravo") != std::string::npos, first);
        EXPECT_EQ(windows.find("ERROR!"), std::string::npos);
        EXPECT_EQ(windows.find("failed to open"), std::string::npos);
    }
}

TEST(Program, HelpAndVersionNeedNoDisplay)
{
    for (const char* option : {"--help", "--version"}) {
        std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + program() + " " + option;
        FILE* out = popen(command.c_str(), "r");
        ASSERT_NE(out, nullptr);
        std::string text;
        char buf[256];
        while (size_t n = fread(buf, 1, sizeof buf, out)) text.append(buf, n);
        EXPECT_EQ(pclose(out), 0) << option;
        EXPECT_EQ(text.rfind(option == std::string("--help") ? "Usage: kestravo " : "kestravo ", 0), 0u) << text;
    }
}

// SIGTERM while the start-up's "File Error" box is open (the frequency file
// named on the command line does not exist): the program ends within a few
// seconds and writes its profile as on any other end.
TEST(Program, TerminateWhileAStartUpBoxIsOpenEndsTheProgram)
{
    TempDir dir;
    std::string profile = dir.path("conf/KESTRAVO.INI");
    pid_t pid = start_program(dir, profile, dir.path("none.frq"));
    ASSERT_GE(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    kill(pid, SIGTERM);
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 100 && ended == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ended = waitpid(pid, &status, WNOHANG);
    }
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "still running 10 s after SIGTERM";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(read_whole_file(profile).find("\"RADIOSEL\"=data:0600"), std::string::npos);
}

// With KESTRAVO_MARKS the program writes its first paint's time once and the
// count of tuned channels every second.
TEST(Program, MarksFileHasThePaintAndTheChannelCount)
{
    TempDir dir;
    const std::string marks = dir.path("marks");
    timespec before{};
    clock_gettime(CLOCK_MONOTONIC, &before);
    pid_t pid = start_program(dir, dir.path("KESTRAVO.INI"), {}, marks);
    ASSERT_GE(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::string text = read_whole_file(marks);
    long long paint = 0;
    int paints = 0, shown = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (line.rfind("paint ", 0) == 0) {
            ++paints;
            paint = std::stoll(line.substr(6));
        } else if (line.rfind("shown ", 0) == 0 && line.find_first_not_of("0123456789", 6) == std::string::npos) {
            ++shown;
        } else {
            ADD_FAILURE() << "unexpected line: " << line;
        }
    }
    EXPECT_EQ(paints, 1) << text;
    EXPECT_GT(paint, before.tv_sec * 1000000000LL + before.tv_nsec);
    EXPECT_GE(shown, 1) << text;
}
