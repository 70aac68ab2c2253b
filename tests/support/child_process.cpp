// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/child_process.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs a program as a child process with its own arguments, environment and output file, and lets
// a test signal it and wait for it. The whole life of the child hangs on pid_: above zero there is
// a child not yet reaped, otherwise signal() does nothing and wait() returns at once. The two free
// functions poll a condition and count matching lines, for instance in the text a child wrote.
extern char** environ;

ChildProcess::~ChildProcess()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        // SIGKILL alone would leave a zombie until the test program ends, so the child is also
        // reaped here.
        waitpid(pid_, nullptr, 0);
    }
}

bool ChildProcess::start(const std::string& path, const std::vector<std::string>& args,
                         const std::vector<std::string>& env, const std::string& output_path)
{
    std::vector<std::string> all_args = {path};
    all_args.insert(all_args.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Pointers are taken only once all_args is complete, since growing the vector could move the
    // strings and leave argv dangling. The environment below is built in the same order.
    for (auto& a : all_args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> all_env;
    for (char** e = environ; *e; ++e) all_env.emplace_back(*e);
    all_env.insert(all_env.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (auto& e : all_env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // The actions run in the order added, so standard error copies the already opened output file
    // and both streams share it.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // The child must not inherit the test's blocked signals.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    // Without this flag posix_spawn ignores the empty mask set above.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    int rc = posix_spawn(&pid_, path.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) pid_ = -1;
    return rc == 0;
}

void ChildProcess::signal(int sig) const
{
    if (pid_ > 0) kill(pid_, sig);
}

int ChildProcess::wait(int timeout_ms)
{
    if (pid_ <= 0) return -1;
    int status = 0;
    bool ended = wait_until([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeout_ms);
    if (!ended) return -1;
    // The child is reaped and its id may be reused, so forgetting it keeps signal() and the
    // destructor from hitting another process. Exit code 3 returns 3; after a timeout pid_ stays,
    // and wait() can be called again.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

bool wait_until(const std::function<bool()>& done, int timeout_ms, int poll_ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // The condition is tested before the clock, so even a timeout of 0 checks it once.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms));
    }
}

// A line counts once however often it holds the part: "aa\nab\nc" with "a" gives 2.
int count_lines_with(const std::string& text, const std::string& part)
{
    std::istringstream in(text);
    int n = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos) ++n;
    return n;
}
