// SPDX-License-Identifier: GPL-3.0-or-later
// kestravo-radiosim: a simulated receiver (ICOM, OptoScan, Kenwood, AOR
// AR8000, AR2500 or AR3000) on a pseudo-terminal, for trying the program and
// for its tests without a radio.
#include "core/freqtext.h"
#include "memory_file.h"
#include "options.h"
#include "sim_radio.h"
#include "wire.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t stop_requested = 0;
void on_stop_signal(int)
{
    stop_requested = 1;
}

bool write_all(int fd, const byte_string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Replaces an old symbolic link, never a file.
bool make_link(const std::string& link, const char* target)
{
    struct stat st;
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "kestravo-radiosim: %s exists and is not a symbolic link\n", link.c_str());
            return false;
        }
        unlink(link.c_str());
    }
    if (symlink(target, link.c_str()) != 0) {
        std::fprintf(stderr, "kestravo-radiosim: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

void remove_link(const std::string& link, const char* target)
{
    char buf[512];
    const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
    if (n < 0) return;
    buf[n] = '\0';
    if (std::strcmp(buf, target) == 0) unlink(link.c_str());
}

void print_events(sim_radio& radio)
{
    for (const auto& e : radio.take_events()) std::printf("%s\n", e.c_str());
}

// The program's end of the line and the line itself.
struct line_ends {
    int master;    // the simulator's side
    int slave;     // kept open; its settings are the program's
    bool wire;     // --wire-pace: bytes take their time at the terminal's speed
    bool bus_echo; // paced CI-V: every byte is repeated on the line as it passes
    wire_line line;
    long spans = 0;    // "span" lines printed
    long carriers = 0; // "carrier" lines printed
};

// Set by "unplug": bytes from the line are read and lost, nothing answers.
bool unplugged = false;

// One line of standard input; false for "quit".
bool stdin_command(const std::string& line, sim_radio& radio, line_ends& ends)
{
    char word[16] = "", arg[64] = "";
    if (std::sscanf(line.c_str(), "%15s %63s", word, arg) < 1) return true;
    if (std::strcmp(word, "quit") == 0) return false;
    if (std::strcmp(word, "unplug") == 0 || std::strcmp(word, "plug") == 0) {
        unplugged = word[0] == 'u';
        std::printf("%s\n", unplugged ? "unplugged" : "plugged");
        return true;
    }
    if (std::strcmp(word, "tune") == 0 && arg[0] != '\0') {
        radio.set_time(wire_line::clock::now());
        ends.line.from_radio(radio.tune(uint64_t(str_to_freq(arg)) * 10), wire_line::clock::now());
        radio.note_tuning();
    } else if (std::strcmp(word, "span") == 0) {
        long bytes;
        const std::chrono::duration<double, std::milli> span = ends.line.take_span(bytes);
        std::printf("span %ld: %.3f ms, %ld bytes, %ld tunings\n", ++ends.spans, span.count(), bytes,
                    radio.take_tuning_count());
    } else if (std::strcmp(word, "carrier") == 0) {
        // A pseudo-terminal has no carrier-detect line: it is read here.
        radio.set_time(wire_line::clock::now());
        std::printf("carrier %ld: %d\n", ++ends.carriers, radio.heard_level());
    } else {
        std::fprintf(stderr, "kestravo-radiosim: commands are \"tune MHZ\", \"unplug\", \"plug\", \"span\", "
                             "\"carrier\" and \"quit\"\n");
    }
    return true;
}

struct stdin_reader {
    bool open = true;
    std::string partial;

    // Runs the complete lines read; false when one of them was "quit".
    bool read(sim_radio& radio, line_ends& ends)
    {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            open = n < 0 && errno == EINTR;
            return true;
        }
        partial.append(buf, size_t(n));
        for (size_t nl; (nl = partial.find('\n')) != std::string::npos;) {
            const std::string line = partial.substr(0, nl);
            partial.erase(0, nl + 1);
            if (!stdin_command(line, radio, ends)) return false;
        }
        return true;
    }
};

// Moves what is due across the line: bytes that reached the radio are
// answered, bytes that reached the program are written to it.
void move_due(sim_radio& radio, line_ends& ends)
{
    const auto now = wire_line::clock::now();
    uint8_t b;
    wire_line::clock::time_point when;
    while (ends.line.take_at_radio(now, b, when)) {
        if (ends.bus_echo) ends.line.echo(b, when);
        radio.set_time(when);
        ends.line.from_radio(radio.receive(&b, 1), when);
        radio.note_tuning();
    }
    write_all(ends.master, ends.line.take_at_program(now));
}

// ppoll's time-out until `due`; nullptr to wait for input only.
const timespec* time_until(wire_line::clock::time_point due, timespec& ts)
{
    if (due == wire_line::clock::time_point::max()) return nullptr;
    const auto left = std::max(due - wire_line::clock::now(), wire_line::clock::duration{0});
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    ts.tv_sec = time_t(ns / 1000000000);
    ts.tv_nsec = long(ns % 1000000000);
    return &ts;
}

void serve(sim_radio& radio, line_ends& ends, const sigset_t& wait_mask)
{
    stdin_reader input;
    uint8_t buf[512];
    while (!stop_requested) {
        pollfd fds[2] = {{ends.master, POLLIN, 0}, {input.open ? STDIN_FILENO : -1, POLLIN, 0}};
        timespec ts;
        if (ppoll(fds, 2, time_until(ends.line.next_due(), ts), &wait_mask) < 0) {
            if (errno == EINTR) continue;
            std::perror("kestravo-radiosim: poll");
            return;
        }
        if (fds[0].revents & POLLIN) {
            const ssize_t n = read(ends.master, buf, sizeof buf);
            if (n > 0 && !unplugged) {
                if (ends.wire) ends.line.set_byte_time(character_time(ends.slave));
                ends.line.from_program(buf, size_t(n), wire_line::clock::now());
            }
        }
        if ((fds[1].revents & (POLLIN | POLLHUP)) && !input.read(radio, ends)) return;
        move_due(radio, ends);
        print_events(radio);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    sim_options options;
    std::string error;
    bool help;
    if (!parse_options(argc, argv, options, error, help)) {
        std::fprintf(help ? stdout : stderr, "%s%s", help ? "" : "kestravo-radiosim: ", error.c_str());
        return help ? 0 : 2;
    }
    std::vector<radio_setting> memory(size_t(options.channels));
    std::vector<std::string> warnings;
    if (!options.memory_file.empty() && !load_memory(options.memory_file, memory, warnings)) {
        std::fprintf(stderr, "kestravo-radiosim: cannot read %s\n", options.memory_file.c_str());
        return 2;
    }
    for (const auto& w : warnings) std::fprintf(stderr, "kestravo-radiosim: %s\n", w.c_str());

    int master, slave;
    char name[256];
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&master, &slave, name, &raw, nullptr) != 0) {
        std::perror("kestravo-radiosim: openpty");
        return 1;
    }
    // The slave stays open here too, so the terminal lives between the
    // program's sessions.
    if (!options.link.empty() && !make_link(options.link, name)) return 1;

    sigset_t stops, wait_mask;
    sigemptyset(&stops);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&stops, s);
        std::signal(s, on_stop_signal);
    }
    std::signal(SIGPIPE, SIG_IGN);
    sigprocmask(SIG_BLOCK, &stops, &wait_mask);

    std::printf("%s\n", name);
    line_ends ends{master, slave, options.wire_pace, false, {}};
    ends.line.set_answer_delay(std::chrono::milliseconds(options.answer_delay_ms));
    if (options.wire_pace) ends.line.set_byte_time(character_time(slave));
    // On a paced line the bus echo passes byte by byte with the bytes
    // themselves, not as a whole frame after them.
    sim_options radio_options = options;
    const bool civ = options.protocol == sim_protocol::icom || options.protocol == sim_protocol::optoscan;
    const bool paced = options.wire_pace || options.answer_delay_ms > 0;
    if (paced && civ && options.echo && !options.silent) {
        ends.bus_echo = true;
        radio_options.echo = false;
    }
    const std::unique_ptr<sim_radio> radio = make_radio(radio_options, std::move(memory));
    serve(*radio, ends, wait_mask);

    if (!options.link.empty()) remove_link(options.link, name);
    close(slave);
    close(master);
    return 0;
}
