// SPDX-License-Identifier: GPL-3.0-or-later
// The serial link: one thread serves queued requests (open the port, send a
// command and collect its reply, listen); callers block in serial_req. A
// reader thread moves the port's bytes into a ring every 32 ms.
//
// Sharing: the serial port thread alone opens, closes and writes the port and
// reads the ring; the reader thread alone fills it. Requests are served one
// at a time in queue order, so commands of different callers never
// interleave on the wire.
//
// A port that reads as gone (a USB adapter pulled out, a pseudo-terminal
// whose other end closed) is opened again at the same device path, at most
// once a second, by the serial port thread as a request starts; until then
// it reads as silence and keeps its handle.
#pragma once

#include "os/sem.h"
#include "os/shared.h"
#include "os/thread.h"

#include <chrono>
#include <cstdint>
#include <functional>

constexpr int32_t SREQ_LISTEN = 0;
constexpr int32_t SREQ_SEND = 1;
constexpr int32_t SREQ_OPEN = 2;
constexpr int32_t SREQ_CALL = 3; // runs `call` on the serial port thread

// One request; lives in the caller's frame while serial_req waits.
struct serial_request {
    int32_t kind = SREQ_LISTEN;
    const void* data = nullptr; // bytes to send (SREQ_SEND)
    int32_t length = 0;
    uint8_t expect = 0;                          // RR_* bits of the awaited reply; 0: none awaited
    EventSem done;                               // posted when the serial port thread has finished
    int32_t post_delay = 0;                      // ms to wait after sending (the request's wait)
    const std::function<void()>* call = nullptr; // SREQ_CALL
};

// serial_req's result when there is no serial port thread to serve it (it
// posts UM_SERIAL_QUEUE_FAILED with this code and does not wait).
constexpr int SREQ_NO_QUEUE = 1;

// A request's wait: how many ms the serial port thread sleeps after sending
// before it looks for the reply. KEEP_WAIT takes the wait the previous
// request left (or the one keep_wait set since).
constexpr int32_t KEEP_WAIT = -1;

// Queues one request and blocks until the serial port thread finished it:
// `kind` SREQ_*, `length` bytes at `data` to send, `expect` the RR_* bits of
// the awaited reply (0: none), `wait` in ms or KEEP_WAIT. Returns 0, or
// SREQ_NO_QUEUE. With `expect` not 0 the serial port thread holds back the
// next request until reply_taken (at most 100 ms).
int serial_req(int32_t kind, const void* data, int32_t length, uint8_t expect, int32_t wait);
// Runs `work` on the serial port thread, in turn with the other requests,
// and waits for it: a radio reached through a library rather than through
// the port (the Hamlib protocol) is worked by that one thread alone.
// Returns 0, or SREQ_NO_QUEUE without running it.
int serial_call(const std::function<void()>& work);
// The requester has taken the reply over: the link may go on.
void reply_taken();
// The wait KEEP_WAIT requests take until a request names another.
void keep_wait(int32_t wait);
// `expect` of a command the radio answers although nothing waits for what it
// says (an acknowledgement of a setting). At the fixed pace it is a
// command that awaits nothing. At the fast pace, which sends the next
// command at once, the link takes the answer off the line first: it ends
// the request at the first whole reply, or at its first pass without one,
// with no resend and no message, so that answer cannot end the next request.
constexpr uint8_t EXPECT_ANSWER = 0x80;
// A driver's pause between two commands for the radio to settle, at the
// fixed pace only: at the fast pace the wire paces the commands and the
// radio's answers say when it is ready.
void fixed_pause(int32_t ms);
// At the fast pace, when the bytes of the latest command written had all
// reached the radio, counted at the port's speed.
std::chrono::steady_clock::time_point last_command_arrival();
// Starts the serial port thread once for the life of the process (later
// calls return the same thread); 0 when it could not be created.
ThreadId start_serial_port_thread();

// The reply being collected: the serial thread appends each received byte
// and calls the protocol's packet reader, which reads hexpacket[packetndx].
constexpr int HEXPACKET_SIZE = 500;
constexpr int HEXPACKET_LAST = HEXPACKET_SIZE - 2; // a longer reply is dropped
extern uint8_t hexpacket[HEXPACKET_SIZE];
extern Shared<int32_t> packetndx;   // index of the newest byte, -1 empty
extern Shared<int32_t> resend_flag; // the reader asks for the command again

extern Shared<ThreadId> serial_port_thread_id;
extern Shared<int32_t> read_delay; // the wait of the previous request: what KEEP_WAIT takes
extern Shared<int32_t> comm_lost;  // 1 after an unanswered request
// 1 after a request the radio answered only with errors (a refusal, not a
// silence) until the link gave up; whoever looks at it clears it.
extern Shared<int32_t> comm_refused;

extern Shared<int32_t> com_handle;          // handle of the open port, 0 none (serial thread)
extern Shared<int32_t> serial_open;         // 1 while the reader thread is to run
extern Shared<ThreadId> serial_read_thread; // the reader thread, 0 none

// The receive ring: the reader thread stores at write_ptr, the serial thread
// takes from read_ptr; equal means empty, so it holds at most 599 bytes and
// drops the oldest when full.
constexpr int CIRC_BUFF_SIZE = 600;
extern Shared<uint8_t> circ_buff[CIRC_BUFF_SIZE];
extern Shared<int32_t> write_ptr, read_ptr;
extern Shared<int32_t> write_queue_count; // bytes in the transmit queue (reader thread)

// Long-reply wait unit, set at each open from the baud index: 32 at 300 baud
// halving to 1 at 19200.
extern Shared<int32_t> delay1;
// How long a request waits for a transmit queue that does not move (for
// example while flow control holds it) before its bytes are discarded and
// the request ends; ms.
extern Shared<int32_t> tx_hold_limit;

// The open port's modem input signals (MSR_* bits), 0 with no port open.
uint8_t serial_modem_status();
