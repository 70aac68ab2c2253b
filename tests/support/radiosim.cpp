// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/radiosim.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

// Runs helper programs for the tests and talks to serial devices. The simulator is spawned with
// two pipes, one for its commands and one for its mixed output and warnings; start() reads that
// output until the terminal's path appears, and a SerialClient can then open the path. Output
// passes through one buffer that splits it into lines, and the lines read are kept for later
// searches. Waits are measured against a steady clock, so partial reads do not extend them.
extern char** environ;

namespace {

int remaining_ms(std::chrono::steady_clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

} // namespace

std::string built_tool(const std::string& name)
{
    const char* dir = std::getenv("KESTRAVO_BUILD_DIR");
    if (dir == nullptr) return {};
    const std::string path = std::string(dir) + "/" + name;
    // A file that exists but cannot be executed counts as missing too.
    return access(path.c_str(), X_OK) == 0 ? path : std::string();
}

RadioSim::~RadioSim()
{
    // The check matters: kill() with -1 would signal every process the user may signal. waitpid
    // then reaps the child, so no zombie is left.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (in_ >= 0) close(in_);
}

bool RadioSim::start(const std::vector<std::string>& options, std::string& why)
{
    const std::string tool = built_tool("kestravo-radiosim");
    if (tool.empty()) {
        why = "kestravo-radiosim not found through KESTRAVO_BUILD_DIR";
        return false;
    }
    int out[2], in[2];
    // The originals close on exec, while the copies made by dup2 stay open. So the simulator does
    // not hold the test's ends of its own pipes.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) {
        why = "no pipe";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    std::vector<std::string> args = {tool};
    args.insert(args.end(), options.begin(), options.end());
    // These pointers lead into the strings of `args`, which must not change until the spawn is
    // done.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the child's write end still open here, the test would not see end of file when the
    // simulator exits.
    close(out[1]);
    close(in[0]);
    // Stored before the result is checked, so the destructor closes them after a failed spawn as
    // well.
    out_ = out[0];
    in_ = in[1];
    if (rc != 0) {
        // A failed spawn leaves the pid unspecified; -1 keeps the destructor from signalling a
        // stranger.
        pid_ = -1;
        why = "cannot start " + tool;
        return false;
    }
    // Warnings about the options come before the path.
    for (std::string line; read_line(line, 3000);) {
        if (line.rfind("/", 0) == 0) {
            path_ = line;
            return true;
        }
        lines_.push_back(line);
    }
    why = "kestravo-radiosim printed no terminal path";
    return false;
}

bool RadioSim::read_line(std::string& line, int timeout_ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // One read can bring several lines, so the buffer is searched first: "a\nb\n" yields "a"
        // now and "b" on the next call, even with a timeout of 0.
        const size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return true;
        }
        pollfd p = {out_, POLLIN, 0};
        if (poll(&p, 1, remaining_ms(end)) <= 0) return false;
        char buf[256];
        const ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0) return false;
        buffer_.append(buf, size_t(n));
    }
}

bool RadioSim::wait_for_line(const std::string& text, int timeout_ms)
{
    // Lines from before the call count as well, so text that came early is not missed.
    for (const auto& l : lines_)
        if (l.find(text) != std::string::npos) return true;
    // One deadline for the whole search: unrelated lines do not prolong it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string line;
    while (read_line(line, remaining_ms(end))) {
        lines_.push_back(line);
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

void RadioSim::command(const std::string& line)
{
    const std::string text = line + "\n";
    if (write(in_, text.data(), text.size()) != ssize_t(text.size())) std::perror("radiosim command");
}

SerialClient::SerialClient(const std::string& path)
{
    // O_NOCTTY keeps the device from becoming the test's controlling terminal.
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return;
    termios t{};
    tcgetattr(fd_, &t);
    // Without raw mode, input would be held back until a line end, and bytes could be echoed or
    // translated.
    cfmakeraw(&t);
    tcsetattr(fd_, TCSANOW, &t);
}

SerialClient::~SerialClient()
{
    if (fd_ >= 0) close(fd_);
}

void SerialClient::send(const ByteString& bytes)
{
    if (write(fd_, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::perror("serial client write");
}

ByteString SerialClient::receive(size_t count, int timeout_ms)
{
    ByteString out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (out.size() < count) {
        pollfd p = {fd_, POLLIN, 0};
        if (poll(&p, 1, remaining_ms(end)) <= 0) break;
        uint8_t buf[256];
        const ssize_t n = read(fd_, buf, std::min(sizeof buf, count - out.size()));
        if (n <= 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

std::string run_command(const std::string& command, int& status)
{
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) {
        status = -1;
        return out;
    }
    char buf[256];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    // This is the wait status, not the plain exit code: on Linux, exit code 1 arrives as 256.
    // Comparing with 0 works for success.
    status = pclose(p);
    return out;
}
