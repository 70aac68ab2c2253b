// SPDX-License-Identifier: GPL-3.0-or-later
// The serial devices a radio slot can use: the ports present on this
// machine and whether the user may open them.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct SerialPortInfo {
    std::string path;   // as the user chooses it
    std::string target; // the device a /dev/serial/by-id name leads to, else ""
    bool present = false;
    bool accessible = false; // the user may read and write it
    std::string group;       // group owning the device, "" when unknown
};

// The stable names under <dev>/serial/by-id first, then <dev>/ttyUSB*,
// ttyACM* and ttyS* in number order. A ttyS port whose <sys_tty>/ttySn/type
// says no UART is behind it (0) is left out.
std::vector<SerialPortInfo> list_serial_ports(const std::string& dev = "/dev",
                                              const std::string& sys_tty = "/sys/class/tty");

// What is known of one device path.
SerialPortInfo check_serial_port(const std::string& path);

// Whether a user (uid and groups) may read and write a file of this owner,
// group and mode. Root may.
bool may_read_write(uid_t owner, gid_t group, mode_t mode, uid_t uid, const std::vector<gid_t>& groups);

// A short note for the user; "" when the device is there and usable.
//   not present               - no such device now (adapter unplugged?)
//   no permission: join group "dialout" (then log in again)
std::string serial_port_note(const SerialPortInfo& info);
