// The serial link: one thread serves queued requests (open the port, send a
// command and collect its reply, listen); callers block in serial_req.
#pragma once

#include "os/shared.h"
#include "os/thread.h"

#include <cstdint>

constexpr int32_t SREQ_LISTEN = 0;
constexpr int32_t SREQ_SEND = 1;
constexpr int32_t SREQ_OPEN = 2;

// Queues one request and blocks until the serial port thread finished it.
int serial_req(int32_t kind, const void* data, int32_t length, uint8_t expect);
// Starts the serial port thread (start-up); 0 when it could not be created.
ThreadId start_serial_port_thread();

// The reply being collected: the serial thread appends each received byte
// and calls the protocol's packet reader, which reads hexpacket[packetndx].
constexpr int HEXPACKET_SIZE = 500;
extern uint8_t hexpacket[HEXPACKET_SIZE];
extern Shared<int32_t> packetndx;   // index of the newest byte, -1 empty
extern Shared<int32_t> resend_flag; // the reader asks for the command again

extern Shared<ThreadId> serial_port_thread_id;
extern Shared<int32_t> read_delay; // ms the serial thread waits after sending
extern Shared<int32_t> comm_lost;  // 1 after an unanswered request
