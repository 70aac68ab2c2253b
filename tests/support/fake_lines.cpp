// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fake_lines.h"

#include "os/serial_device.h"

namespace {

// Wraps a real serial device so that tests can dictate its modem lines and transmit queue while
// the bytes still pass through the real one. Once fake_lines() has installed the opener, each port
// opened through it becomes such a wrapper, and all of them read the one shared FakeLines object.
// The values are looked up at every call, so a test can change them while a port is open.
class FakeLineDevice final : public SerialDevice {
public:
    FakeLineDevice(std::unique_ptr<SerialDevice> real, FakeLines& lines) : real_(std::move(real)), lines_(lines) {}

    int handle() const override { return real_->handle(); }
    long read(uint8_t* buf, size_t max) override { return real_->read(buf, max); }
    bool wait_readable(int timeout_ms) override { return real_->wait_readable(timeout_ms); }
    long write(const uint8_t* data, size_t length) override { return real_->write(data, length); }
    bool drain(int limit_ms) override
    {
        // Fails at once, without waiting out limit_ms. With -1 or 0 in both values the real device
        // decides.
        if (lines_.held > 0 || lines_.tx_queue > 0) return false; // held bytes do not leave
        return real_->drain(limit_ms);
    }

    uint8_t modem_status() override
    {
        if (lines_.modem_source) return lines_.modem_source();
        // One read into a local serves both the test and the result. Reading the atomic twice
        // could let a change to -1 slip in between and come out as 255.
        int v = lines_.modem;
        return v < 0 ? real_->modem_status() : uint8_t(v);
    }
    bool output_held() override
    {
        int v = lines_.held;
        return v < 0 ? real_->output_held() : v != 0;
    }
    uint32_t transmit_queue_count() override
    {
        int v = lines_.tx_queue;
        return v < 0 ? real_->transmit_queue_count() : uint32_t(v);
    }
    void discard_output() override
    {
        ++lines_.discards;
        real_->discard_output();
    }

private:
    std::unique_ptr<SerialDevice> real_;
    // A reference, so the FakeLines object must outlive the device; the one used here has static
    // storage.
    FakeLines& lines_;
};

FakeLines lines;

std::unique_ptr<SerialDevice> open_with_fake_lines(const std::string& path, const SerialSettings& settings,
                                                   SerialOpenError& error)
{
    std::unique_ptr<SerialDevice> real = open_termios_device(path, settings, error);
    // A failed open passes on as null, with error as the real opener left it.
    if (!real) return nullptr;
    return std::make_unique<FakeLineDevice>(std::move(real), lines);
}

} // namespace

// Restores the readings but leaves the opener installed, so ports opened later are still wrapped.
void FakeLines::reset()
{
    modem = -1;
    held = -1;
    tx_queue = -1;
    discards = 0;
    modem_source = nullptr;
}

FakeLines& fake_lines()
{
    set_serial_opener(open_with_fake_lines);
    return lines;
}
