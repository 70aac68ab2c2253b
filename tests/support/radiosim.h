// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the simulated radio (kestravo-radiosim) for a test, and talks to a
// serial device from the program's side.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

using ByteString = std::vector<uint8_t>;

// Path of a tool built beside the tests (KESTRAVO_BUILD_DIR); empty when the
// variable is unset or the file is missing.
std::string built_tool(const std::string& name);

// The simulator as a child process, ended with the object.
class RadioSim {
public:
    RadioSim() = default;
    RadioSim(const RadioSim&) = delete;
    RadioSim& operator=(const RadioSim&) = delete;
    ~RadioSim();

    // Starts it with these options and reads the terminal's path. False with
    // the reason in `why` when it is not built or did not start.
    bool start(const std::vector<std::string>& options, std::string& why);
    const std::string& path() const { return path_; }
    // Waits up to timeout_ms for a line of output (or of warnings) containing
    // `text`; the lines read on the way are kept in lines().
    bool wait_for_line(const std::string& text, int timeout_ms = 3000);
    const std::vector<std::string>& lines() const { return lines_; }
    // A line to the simulator's standard input.
    void command(const std::string& line);

private:
    bool read_line(std::string& line, int timeout_ms);

    pid_t pid_ = -1;
    int out_ = -1, in_ = -1;
    std::string path_, buffer_;
    std::vector<std::string> lines_;
};

// The program's end of a serial line, raw.
class SerialClient {
public:
    explicit SerialClient(const std::string& path);
    SerialClient(const SerialClient&) = delete;
    SerialClient& operator=(const SerialClient&) = delete;
    ~SerialClient();
    bool is_open() const { return fd_ >= 0; }
    void send(const ByteString& bytes);
    // Up to `count` bytes, fewer when nothing more arrives within timeout_ms.
    ByteString receive(size_t count, int timeout_ms = 3000);

private:
    int fd_ = -1;
};

// Runs a shell command; its standard output and error, and its exit status.
std::string run_command(const std::string& command, int& status);
