// SPDX-License-Identifier: GPL-3.0-or-later
// A command-line tool of the build run as a child process with its own
// environment, for tests that signal it and wait for it to end.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Ends a child still running (SIGKILL) and waits for it.
    ~ChildProcess();

    // Starts `path` with `args`, the environment plus `env` ("NAME=value"),
    // standard output and error into `output_path`. False if it did not start.
    bool start(const std::string& path, const std::vector<std::string>& args, const std::vector<std::string>& env,
               const std::string& output_path);
    void signal(int sig) const;
    // The exit status once it has ended within timeout_ms; -1 while it runs,
    // -2 for an end by a signal.
    int wait(int timeout_ms);
    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// Polls `done` every poll_ms until it is true or timeout_ms have passed.
bool wait_until(const std::function<bool()>& done, int timeout_ms = 20000, int poll_ms = 20);
// How many lines of `text` contain `part`.
int count_lines_with(const std::string& text, const std::string& part);
