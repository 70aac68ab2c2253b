// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/serial_device.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

char com_device[SERIAL_PORTS][COM_DEVICE_LEN];

std::string serial_device_path(int port)
{
    std::string env_name = "KESTRAVO_COM" + std::to_string(port);
    if (const char* env = std::getenv(env_name.c_str()); env && *env) return env;
    if (port >= 1 && port <= SERIAL_PORTS && com_device[port - 1][0])
        return std::string(com_device[port - 1], strnlen(com_device[port - 1], COM_DEVICE_LEN));
    return "/dev/ttyS" + std::to_string(port - 1);
}

namespace {

// Write waits at most this long for room in the transmit queue.
constexpr int WRITE_ROOM_WAIT_MS = 2000;

struct SpeedCode {
    uint32_t baud;
    speed_t code;
};
constexpr SpeedCode speed_codes[] = {{300, B300},   {1200, B1200}, {2400, B2400},
                                     {4800, B4800}, {9600, B9600}, {19200, B19200}};
constexpr tcflag_t size_codes[] = {CS5, CS6, CS7, CS8}; // 5 to 8 data bits

bool speed_of(uint32_t baud, speed_t& speed)
{
    for (const SpeedCode& c : speed_codes)
        if (c.baud == baud) {
            speed = c.code;
            return true;
        }
    return false;
}

bool size_of(int data_bits, tcflag_t& size)
{
    if (data_bits < 5 || data_bits > 8) return false;
    size = size_codes[data_bits - 5];
    return true;
}

// Raw mode, no parity, the receiver on, modem control off for reading: the
// carrier-detect line is the squelch input and must not hang the port up.
int configure(int fd, const SerialSettings& s)
{
    speed_t speed;
    tcflag_t size;
    if (!speed_of(s.baud, speed) || !size_of(s.data_bits, size)) return EINVAL;
    termios t{};
    if (tcgetattr(fd, &t) != 0) return errno;
    cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= size | CLOCAL | CREAD;
    if (s.stop_code != 0) t.c_cflag |= CSTOPB; // one and a half does not exist here
    if (s.flow) t.c_cflag |= CRTSCTS;
    // With O_NONBLOCK this reads "no bytes" as EAGAIN and a hang-up as end of file.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0) return errno;
    if (tcsetattr(fd, TCSANOW, &t) != 0) return errno;
    return 0;
}

} // namespace

std::chrono::nanoseconds character_time(const SerialSettings& settings)
{
    const int bits = 1 + settings.data_bits + (settings.stop_code != 0 ? 2 : 1);
    return settings.baud ? std::chrono::nanoseconds(1000000000LL * bits / settings.baud) : std::chrono::nanoseconds{0};
}

namespace {

// Flow control on raises DTR (RTS follows the handshake); off drops both.
// Devices without modem lines (pseudo-terminals) refuse and are fine.
int set_handshake_lines(int fd, bool flow)
{
    int lines = flow ? TIOCM_DTR : (TIOCM_DTR | TIOCM_RTS);
    if (ioctl(fd, flow ? TIOCMBIS : TIOCMBIC, &lines) == 0) return 0;
    return errno == ENOTTY || errno == EINVAL ? 0 : errno;
}

class TermiosDevice final : public SerialDevice {
public:
    TermiosDevice(int fd, bool flow) : fd_(fd), flow_(flow) {}
    ~TermiosDevice() override
    {
        ioctl(fd_, TIOCNXCL); // a terminal that outlives us must not stay locked
        ::close(fd_);
    }

    int handle() const override { return fd_; }

    long read(uint8_t* buf, size_t max) override
    {
        ssize_t n = ::read(fd_, buf, max);
        if (n > 0) return long(n);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
        return -1; // end of file or an error: the port is gone
    }

    bool wait_readable(int timeout_ms) override
    {
        pollfd p{fd_, POLLIN, 0};
        int n;
        while ((n = ::poll(&p, 1, timeout_ms)) < 0 && errno == EINTR) {
        }
        return n > 0;
    }

    bool drain(int limit_ms) override
    {
        // Without a handshake nothing can hold the bytes back: the kernel
        // knows best when the last one has left the line.
        if (!flow_) {
            while (tcdrain(fd_) != 0 && errno == EINTR) {
            }
            return true;
        }
        for (int waited = 0; transmit_queue_count() != 0; ++waited) {
            if (waited >= limit_ms) return false;
            ::usleep(1000);
        }
        while (tcdrain(fd_) != 0 && errno == EINTR) {
        } // the last bytes in the transmitter
        return true;
    }

    long write(const uint8_t* data, size_t length) override
    {
        size_t done = 0;
        int waited = 0;
        while (done < length) {
            ssize_t n = ::write(fd_, data + done, length - done);
            if (n > 0) {
                done += size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN) return done ? long(done) : -1;
            if (waited >= WRITE_ROOM_WAIT_MS) break;
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 100);
            waited += 100;
        }
        return long(done);
    }

    uint8_t modem_status() override
    {
        int lines = 0;
        if (ioctl(fd_, TIOCMGET, &lines) != 0) return 0;
        uint8_t msr = 0;
        if (lines & TIOCM_CTS) msr |= MSR_CTS;
        if (lines & TIOCM_DSR) msr |= MSR_DSR;
        if (lines & TIOCM_RI) msr |= MSR_RI;
        if (lines & TIOCM_CD) msr |= MSR_DCD;
        return msr;
    }

    bool output_held() override
    {
        if (!flow_) return false;
        int lines = 0;
        return ioctl(fd_, TIOCMGET, &lines) == 0 && !(lines & TIOCM_CTS);
    }

    uint32_t transmit_queue_count() override
    {
        int n = 0;
        return ioctl(fd_, TIOCOUTQ, &n) == 0 && n > 0 ? uint32_t(n) : 0;
    }

    void discard_output() override { tcflush(fd_, TCOFLUSH); }

private:
    int fd_;
    bool flow_;
};

std::atomic<SerialOpener> installed_opener{nullptr};

// " \"name\"" of the group that owns `path`, or "" when it cannot be told.
std::string owning_group(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return "";
    group g{};
    group* found = nullptr;
    char buf[1024];
    if (getgrgid_r(st.st_gid, &g, buf, sizeof buf, &found) != 0 || !found) return "";
    return std::string(" \"") + found->gr_name + "\"";
}

} // namespace

std::unique_ptr<SerialDevice> open_termios_device(const std::string& path, const SerialSettings& settings,
                                                  SerialOpenError& error)
{
    error = {};
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && fd <= STDERR_FILENO) {
        // A handle is never 0: a program started with its standard files
        // closed keeps the port above them.
        int high = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        ::close(fd);
        fd = high;
    }
    if (fd < 0) {
        error = {errno, "open"};
        return nullptr;
    }
    auto fail = [&](int code, const char* step) {
        error = {code, step};
        ::close(fd);
        return nullptr;
    };
    if (ioctl(fd, TIOCEXCL) != 0) return fail(errno, "open");
    // TIOCEXCL does not stop a privileged second program; the lock does.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(errno == EWOULDBLOCK ? EBUSY : errno, "lock");
    if (int rc = configure(fd, settings)) return fail(rc, "configure");
    if (int rc = set_handshake_lines(fd, settings.flow)) return fail(rc, "configure");
    return std::make_unique<TermiosDevice>(fd, settings.flow);
}

std::unique_ptr<SerialDevice> open_serial_device(const std::string& path, const SerialSettings& settings,
                                                 SerialOpenError& error)
{
    SerialOpener opener = installed_opener.load();
    return opener ? opener(path, settings, error) : open_termios_device(path, settings, error);
}

void set_serial_opener(SerialOpener opener)
{
    installed_opener.store(opener);
}

std::string serial_open_error_text(const std::string& path, const SerialOpenError& error)
{
    std::string text =
        (error.step == "configure" ? "Cannot set up " : "Cannot open ") + path + ": " + std::strerror(error.code);
    if (error.code == EACCES || error.code == EPERM) {
        text += ". The user may need to be in the group" + owning_group(path) + " that owns it";
    } else if (error.code == EBUSY) {
        text += ". Another program may be using it";
    }
    return text + ".";
}
