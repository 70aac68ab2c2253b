// SPDX-License-Identifier: GPL-3.0-or-later
#include "wire.h"

#include <algorithm>
#include <termios.h>

// Models each direction of the line as a queue of bytes with due times. A clock per direction
// holds the moment its last byte is across; a new byte starts no earlier than that and, unless it
// is an echo, moves the clock on by one byte time. Due times therefore never decrease within a
// queue, and the readers need to look only at its front.
void wire_line::from_program(const uint8_t* data, size_t count, clock::time_point now)
{
    for (size_t i = 0; i < count; ++i) {
        const clock::time_point start = std::max(now, in_clock_);
        in_clock_ = start + byte_time_;
        note(start, in_clock_);
        to_radio_.push_back({in_clock_, data[i]});
    }
}

bool wire_line::take_at_radio(clock::time_point now, uint8_t& b, clock::time_point& when)
{
    if (to_radio_.empty() || to_radio_.front().due > now) return false;
    b = to_radio_.front().b;
    when = to_radio_.front().due;
    to_radio_.pop_front();
    return true;
}

void wire_line::from_radio(const byte_string& bytes, clock::time_point when)
{
    if (bytes.empty()) return;
    // The delay applies once per answer, not per byte. With 1 ms bytes and a 10 ms delay, a
    // command complete at 5 ms has its first answer byte due at 16 ms.
    out_clock_ = std::max(out_clock_, when + answer_delay_);
    for (uint8_t b : bytes) {
        const clock::time_point start = out_clock_;
        out_clock_ += byte_time_;
        note(start, out_clock_);
        to_program_.push_back({out_clock_, b});
    }
}

void wire_line::echo(uint8_t b, clock::time_point when)
{
    // No byte time is added and no span noted, because from_program has already counted this byte.
    // Moving the clock keeps a later answer behind the echo.
    out_clock_ = std::max(out_clock_, when);
    to_program_.push_back({out_clock_, b});
}

byte_string wire_line::take_at_program(clock::time_point now)
{
    byte_string out;
    while (!to_program_.empty() && to_program_.front().due <= now) {
        out.push_back(to_program_.front().b);
        to_program_.pop_front();
    }
    return out;
}

wire_line::clock::time_point wire_line::next_due() const
{
    clock::time_point t = clock::time_point::max();
    if (!to_radio_.empty()) t = to_radio_.front().due;
    if (!to_program_.empty()) t = std::min(t, to_program_.front().due);
    return t;
}

void wire_line::note(clock::time_point start, clock::time_point end)
{
    if (!spanning_) {
        spanning_ = true;
        span_start_ = start;
        span_bytes_ = 0;
    }
    span_end_ = std::max(span_end_, end);
    ++span_bytes_;
}

wire_line::clock::duration wire_line::take_span(long& bytes)
{
    bytes = spanning_ ? span_bytes_ : 0;
    if (!spanning_) return clock::duration{0};
    // The next byte noted opens a new span with its own start and count.
    spanning_ = false;
    return span_end_ - span_start_;
}

std::chrono::nanoseconds character_time(int terminal_fd)
{
    static const struct {
        speed_t code;
        long baud;
    } speeds[] = {{B300, 300},   {B600, 600},     {B1200, 1200},   {B2400, 2400},   {B4800, 4800},
                  {B9600, 9600}, {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200}};
    termios t{};
    if (tcgetattr(terminal_fd, &t) != 0) return std::chrono::nanoseconds{0};
    const speed_t code = cfgetospeed(&t);
    long baud = 0;
    for (const auto& s : speeds)
        if (s.code == code) baud = s.baud;
    // An unlisted speed gives 0, as does a failed tcgetattr.
    if (baud == 0) return std::chrono::nanoseconds{0};
    static const int data_bits[] = {5, 6, 7, 8};
    int bits = 1 + data_bits[(t.c_cflag & CSIZE) == CS5   ? 0
                             : (t.c_cflag & CSIZE) == CS6 ? 1
                             : (t.c_cflag & CSIZE) == CS7 ? 2
                                                          : 3];
    // At 9600 baud with 8 data bits, no parity and one stop bit, 1 + 8 + 0 + 1 = 10 bits take
    // 1041666 ns.
    bits += (t.c_cflag & PARENB) ? 1 : 0;
    bits += (t.c_cflag & CSTOPB) ? 2 : 1;
    return std::chrono::nanoseconds(1000000000LL * bits / baud);
}
