// SPDX-License-Identifier: GPL-3.0-or-later
// The serial line in time. Without pacing every byte crosses at once. With
// a byte time each byte takes that long on the wire in either direction, as
// on a real cable at the terminal's baud rate; with an answer delay the
// radio starts its answer that long after the command's last byte reached it.
#pragma once

#include "sim_radio.h"

#include <chrono>
#include <cstdint>
#include <deque>

class wire_line {
public:
    using clock = std::chrono::steady_clock;

    void set_byte_time(clock::duration t) { byte_time_ = t; }
    void set_answer_delay(clock::duration t) { answer_delay_ = t; }

    // Bytes the program wrote, seen at `now`: each reaches the radio one byte
    // time after the one before it.
    void from_program(const uint8_t* data, size_t count, clock::time_point now);
    // The next byte that has reached the radio by `now`; false when none has.
    bool take_at_radio(clock::time_point now, uint8_t& b, clock::time_point& when);
    // The radio's answer, made at `when`: it starts after the answer delay
    // and after whatever the radio is still sending.
    void from_radio(const byte_string& bytes, clock::time_point when);
    // A byte repeated on the line as it passes (the CI-V bus echo): it
    // reaches the program together with the byte itself.
    void echo(uint8_t b, clock::time_point when);
    // The radio's bytes that have reached the program by `now`, taken.
    byte_string take_at_program(clock::time_point now);

    // The earliest time something is due, or clock::time_point::max().
    clock::time_point next_due() const;

    // The time the line carried bytes, from the program's first byte's start
    // to the last byte delivered, since the previous call (0 for none), and
    // how many bytes crossed meanwhile (an echo is not counted: it crosses
    // together with the byte itself).
    clock::duration take_span(long& bytes);

private:
    struct timed_byte {
        clock::time_point due;
        uint8_t b;
    };
    void note(clock::time_point start, clock::time_point end);

    clock::duration byte_time_{0}, answer_delay_{0};
    std::deque<timed_byte> to_radio_, to_program_;
    clock::time_point in_clock_{}, out_clock_{};
    bool spanning_ = false;
    clock::time_point span_start_{}, span_end_{};
    long span_bytes_ = 0;
};

// The time one character takes on a terminal's line: start bit, data bits,
// parity and stop bits at its output speed; 0 when the speed is not known.
std::chrono::nanoseconds character_time(int terminal_fd);
