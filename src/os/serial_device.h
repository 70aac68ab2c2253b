// SPDX-License-Identifier: GPL-3.0-or-later
// The serial device: a port opened for exclusive use in raw mode with the
// radio's line settings, its modem lines and its transmit queue.
//
// Port numbers 1 to 4 name /dev/ttyS0 to /dev/ttyS3 unless the profile text
// (com_device, keys COMDEV1..COMDEV4) or the environment variable
// KESTRAVO_COM1..KESTRAVO_COM4, which wins, names another device.
//
// Opening goes through a replaceable opener so tests can wrap the device and
// inject its modem lines.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

constexpr int SERIAL_PORTS = 4;
constexpr int COM_DEVICE_LEN = 260;
// Device names from the profile; an empty name means the default device.
extern char com_device[SERIAL_PORTS][COM_DEVICE_LEN];

// The device path of port number `port` (1 and up).
std::string serial_device_path(int port);

// Modem input signals as a byte: the bits the radio layer tests.
constexpr uint8_t MSR_CTS = 0x10;
constexpr uint8_t MSR_DSR = 0x20;
constexpr uint8_t MSR_RI = 0x40;
constexpr uint8_t MSR_DCD = 0x80; // carrier detect: the squelch line

struct SerialSettings {
    uint32_t baud; // 300 .. 19200
    int data_bits; // 5 .. 8
    int stop_code; // 0 one, 1 one and a half (two on this system), 2 two
    bool flow;     // on: RTS/CTS handshake, DTR raised; off: DTR and RTS dropped
};

// The time one character takes on the wire with these settings: start bit,
// data bits and stop bits (two for one and a half, as the port is set).
std::chrono::nanoseconds character_time(const SerialSettings& settings);

class SerialDevice {
public:
    virtual ~SerialDevice() = default; // closes the port

    // Non-zero while open (the file descriptor for a real port).
    virtual int handle() const = 0;
    // Bytes read without waiting: 0 when none are there, -1 when the port is
    // gone (adapter pulled, peer closed).
    virtual long read(uint8_t* buf, size_t max) = 0;
    // Waits up to timeout_ms for bytes to read (or for the port to go);
    // true when read() will not come back empty-handed for lack of them.
    virtual bool wait_readable(int timeout_ms) = 0;
    // Bytes written (waiting a little for room), or -1.
    virtual long write(const uint8_t* data, size_t length) = 0;
    // Waits until the bytes written have left the port, at most limit_ms
    // while flow control can hold them; true when they have.
    virtual bool drain(int limit_ms) = 0;
    // MSR_* bits; 0 when the device has no modem lines.
    virtual uint8_t modem_status() = 0;
    // True while flow control holds back our output (handshake on, CTS low).
    virtual bool output_held() = 0;
    // Bytes still waiting in the transmit queue.
    virtual uint32_t transmit_queue_count() = 0;
    // Drops the bytes still waiting in the transmit queue.
    virtual void discard_output() = 0;
};

// Why an open failed: an errno value and the step that failed.
struct SerialOpenError {
    int code = 0;
    std::string step; // "open", "lock", "configure", ...
};

using SerialOpener = std::unique_ptr<SerialDevice> (*)(const std::string& path, const SerialSettings& settings,
                                                       SerialOpenError& error);

// Opens `path` with termios: exclusive (TIOCEXCL and an advisory lock, so a
// second program cannot share the radio), raw, the given line settings.
std::unique_ptr<SerialDevice> open_termios_device(const std::string& path, const SerialSettings& settings,
                                                  SerialOpenError& error);

// The opener in use; open_termios_device unless a test installed another
// (nullptr restores it).
std::unique_ptr<SerialDevice> open_serial_device(const std::string& path, const SerialSettings& settings,
                                                 SerialOpenError& error);
void set_serial_opener(SerialOpener opener);

// A sentence for the user: which device failed and why, with a hint where
// the user can do something about it (the group that owns the device).
std::string serial_open_error_text(const std::string& path, const SerialOpenError& error);
