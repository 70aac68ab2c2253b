// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/serial_device.h"

#include "support/pty_peer.h"
#include "support/temp_dir.h"

#include <cerrno>
#include <cstdlib>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Checks how a port number becomes a device path, how a termios device is opened and used, and
// what the error texts say. Pseudo-terminals stand in for real ports: the test holds the peer end,
// reads the line settings from it and exchanges bytes through it. The settings are, in order,
// speed, data bits, stop-bit code and hardware flow control.
const SerialSettings radio_9600{9600, 8, 0, false};

} // namespace

TEST(SerialDevicePath, DefaultThenProfileThenEnvironment)
{
    // The variable may be set in the environment the tests run in and would override both other
    // sources.
    unsetenv("KESTRAVO_COM2");
    com_device[1][0] = '\0';
    // Ports count from 1 but device names and com_device from 0, so port 1 is ttyS0 and
    // com_device[1] belongs to port 2.
    EXPECT_EQ(serial_device_path(1), "/dev/ttyS0");
    EXPECT_EQ(serial_device_path(4), "/dev/ttyS3");
    std::snprintf(com_device[1], COM_DEVICE_LEN, "/dev/ttyUSB0");
    EXPECT_EQ(serial_device_path(2), "/dev/ttyUSB0");
    setenv("KESTRAVO_COM2", "/dev/ttyACM1", 1);
    EXPECT_EQ(serial_device_path(2), "/dev/ttyACM1");
    // Both overrides are removed again because they are process-wide and would reach later tests.
    unsetenv("KESTRAVO_COM2");
    com_device[1][0] = '\0';
}

TEST(SerialDevice, OpensRawWithTheLineSettings)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.ok());
    SerialOpenError error;
    // (A pseudo-terminal keeps 8 data bits whatever it is told.)
    auto dev = open_termios_device(peer.path(), {2400, 8, 1, true}, error);
    ASSERT_TRUE(dev) << error.step << " " << error.code;
    // Both ends of a pseudo-terminal share one set of line settings, so the peer sees what the
    // open applied.
    termios t = peer.settings();
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_TRUE(t.c_cflag & CSTOPB); // one and a half stop bits become two
    EXPECT_FALSE(t.c_cflag & PARENB);
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    EXPECT_TRUE(t.c_cflag & CLOCAL); // carrier detect is the squelch, not a hang-up
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));
    EXPECT_EQ(cfgetospeed(&t), speed_t(B2400));

    // The old device must be closed first, since a second open of a port still in use is refused
    // with EBUSY.
    dev.reset();
    dev = open_termios_device(peer.path(), {19200, 8, 0, false}, error);
    ASSERT_TRUE(dev);
    t = peer.settings();
    // Stop-bit code 0 means one stop bit, and the flow control of the first open must not linger.
    EXPECT_FALSE(t.c_cflag & (CSTOPB | CRTSCTS));
    EXPECT_EQ(cfgetispeed(&t), speed_t(B19200));
}

TEST(SerialDevice, MovesBytesBothWaysAndSeesThePeerGo)
{
    PtyPeer peer;
    SerialOpenError error;
    auto dev = open_termios_device(peer.path(), radio_9600, error);
    ASSERT_TRUE(dev);
    uint8_t buf[16];
    EXPECT_EQ(dev->read(buf, sizeof buf), 0); // nothing there: no waiting
    EXPECT_EQ(dev->write(reinterpret_cast<const uint8_t*>("F?\r"), 3), 3);
    EXPECT_EQ(peer.receive(3), "F?\r");
    peer.send("OK");
    long n = 0;
    // read does not wait, so the reply is polled for up to 200 rounds of about one millisecond.
    // The loop also ends on an error, as n is then no longer 0.
    for (int i = 0; i < 200 && n == 0; ++i) {
        n = dev->read(buf, sizeof buf);
        if (n == 0) usleep(1000);
    }
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size_t(n)), "OK");
    EXPECT_EQ(dev->modem_status(), 0); // a pseudo-terminal has no modem lines
    EXPECT_FALSE(dev->output_held());
    peer.close();
    // A vanished peer gives -1, which the caller can tell from 0 for a quiet line.
    EXPECT_EQ(dev->read(buf, sizeof buf), -1);
}

TEST(SerialDevice, SecondOpenOfTheSamePortIsRefused)
{
    PtyPeer peer;
    SerialOpenError error;
    auto first = open_termios_device(peer.path(), radio_9600, error);
    ASSERT_TRUE(first);
    auto second = open_termios_device(peer.path(), radio_9600, error);
    EXPECT_FALSE(second);
    EXPECT_EQ(error.code, EBUSY);
    EXPECT_NE(serial_open_error_text(peer.path(), error).find("Another program may be using it"), std::string::npos);
    first.reset();
    EXPECT_TRUE(open_termios_device(peer.path(), radio_9600, error)); // free again once closed
}

TEST(SerialDevice, FailuresSayWhichDeviceAndWhy)
{
    TempDir dir;
    struct Case {
        std::string path;
        SerialSettings settings;
        int code;
    } cases[] = {
        {dir.path("missing"), radio_9600, ENOENT},
        {dir.path("plain-file"), radio_9600, ENOTTY},
    };
    // The table above only holds path names; the file must exist before the loop runs, or this
    // case would report ENOENT too. A regular file can be opened but is no terminal, hence ENOTTY.
    write_whole_file(dir.path("plain-file"), "not a port");
    for (const Case& c : cases) {
        SerialOpenError error;
        EXPECT_FALSE(open_termios_device(c.path, c.settings, error)) << c.path;
        EXPECT_EQ(error.code, c.code) << c.path;
        // rfind with position 0 matches only at the start, so this checks the beginning of the
        // text.
        EXPECT_EQ(serial_open_error_text(c.path, error).rfind("Cannot open " + c.path + ": ", 0), 0u);
    }

    PtyPeer peer;
    SerialOpenError error;
    // The port itself opens, but 9 data bits cannot be set, so the text says "Cannot set up"
    // instead of "Cannot open".
    EXPECT_FALSE(open_termios_device(peer.path(), {9600, 9, 0, false}, error));
    EXPECT_EQ(error.code, EINVAL);
    EXPECT_EQ(serial_open_error_text(peer.path(), error).rfind("Cannot set up " + peer.path(), 0), 0u);
    // A speed the device code does not accept is refused as well, rather than replaced by another.
    EXPECT_FALSE(open_termios_device(peer.path(), {57600, 8, 0, false}, error));
    EXPECT_TRUE(open_termios_device(peer.path(), radio_9600, error)); // a failed set-up leaves it free
}

TEST(SerialDevice, PermissionDeniedNamesTheOwningGroup)
{
    TempDir dir;
    std::string path = dir.path("ttyUSB9");
    write_whole_file(path, "");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The file's group depends on the account running the test, so its name is looked up instead
    // of written down.
    const group* g = getgrgid(st.st_gid);
    ASSERT_TRUE(g);
    // The error is made by hand, so the test does not need a file it is really denied. The path
    // must exist, though, for its group to be found.
    std::string text = serial_open_error_text(path, {EACCES, "open"});
    EXPECT_NE(text.find("Cannot open " + path), std::string::npos);
    EXPECT_NE(text.find("Permission denied"), std::string::npos);
    EXPECT_NE(text.find(std::string("group \"") + g->gr_name + "\" that owns it"), std::string::npos) << text;
}
