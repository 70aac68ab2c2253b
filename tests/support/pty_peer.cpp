// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/pty_peer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll() takes a negative timeout as "wait for ever".
int ms_left(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

} // namespace

std::string printable(const std::string& bytes)
{
    std::string out;
    // Read as unsigned, or a byte such as 0xFF could be sign-extended and print as more than two
    // hex digits. The backslash is escaped too (\x5C), so that text which merely looks like an
    // escape can be told from a real one.
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

PtyPeer::PtyPeer()
{
    termios raw{};
    cfmakeraw(&raw);
    char name[256];
    if (openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
        master_ = slave_ = -1;
        return;
    }
    path_ = name;
    // Only the test's side is non-blocking: send() and receive() wait in poll() instead, which has
    // a time limit.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPeer::~PtyPeer()
{
    // The script's thread uses master_, so it must end before the descriptors are closed.
    finish();
    close();
}

void PtyPeer::send(const std::string& bytes)
{
    size_t done = 0;
    while (master_ >= 0 && done < bytes.size()) {
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{master_, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else if (!(n < 0 && errno == EINTR)) {
            return;
        }
    }
}

std::string PtyPeer::receive(size_t count, int timeout_ms)
{
    std::string got;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (master_ >= 0 && got.size() < count) {
        char buf[256];
        // Asks for no more than is still missing, so bytes beyond `count` stay in the terminal for
        // the next call.
        ssize_t n = ::read(master_, buf, std::min(sizeof buf, count - got.size()));
        if (n > 0) {
            got.append(buf, size_t(n));
            continue;
        }
        // Looked at only when nothing could be read: bytes already waiting are returned even with
        // a timeout of 0.
        int left = ms_left(deadline);
        if (left == 0) break;
        pollfd p{master_, POLLIN, 0};
        ::poll(&p, 1, left);
    }
    return got;
}

std::string PtyPeer::receive_until_quiet(int quiet_ms)
{
    std::string got;
    for (;;) {
        // Each round has a fresh time limit. With quiet_ms 50, bytes at 10 and 40 ms end up in the
        // first round, and the empty round from 50 to 100 ms ends the loop.
        std::string more = receive(4096, quiet_ms);
        if (more.empty()) return got;
        got += more;
    }
}

void PtyPeer::close()
{
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    master_ = slave_ = -1;
}

termios PtyPeer::settings() const
{
    termios t{};
    tcgetattr(slave_, &t);
    return t;
}

void PtyPeer::play(std::vector<Step> steps, int timeout_ms)
{
    // Assigning to a thread that is still joinable would terminate the process. Errors of the
    // earlier script are dropped here.
    finish();
    script_ = std::thread(
        [this, steps = std::move(steps), timeout_ms]() mutable { run_script(std::move(steps), timeout_ms); });
}

std::vector<std::string> PtyPeer::finish()
{
    // After the join nothing else writes errors_, so it needs no lock; moving it out leaves an
    // empty list for the next script.
    if (script_.joinable()) script_.join();
    return std::move(errors_);
}

void PtyPeer::run_script(std::vector<Step> steps, int timeout_ms)
{
    for (const Step& step : steps) {
        std::string got = receive(step.expect.size(), timeout_ms);
        if (got != step.expect) {
            errors_.push_back(step.name + ": expected \"" + printable(step.expect) + "\", got \"" + printable(got) +
                              "\"");
            return;
        }
        if (step.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(step.delay_ms));
        send(step.reply);
    }
}
