// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/serial_ports.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Finds the serial ports of the machine and judges whether this process may use them.
// list_serial_ports() gathers paths and hands each to check_serial_port(), which compares the
// file's owner, group and mode with the effective ids. serial_port_note() turns that result into a
// short text for the user. No device is opened, so the verdict rests on the mode bits.
std::string group_name(gid_t gid)
{
    group g{};
    group* found = nullptr;
    char buf[1024];
    if (getgrgid_r(gid, &g, buf, sizeof buf, &found) != 0 || !found) return "";
    return found->gr_name;
}

std::vector<gid_t> my_groups()
{
    // The extra element keeps the vector non-empty; with no groups the next call passes 0 and
    // writes nothing. The effective group is added later because getgroups() may leave it out.
    std::vector<gid_t> groups(size_t(std::max(getgroups(0, nullptr), 0)) + 1);
    int n = getgroups(int(groups.size()) - 1, groups.data());
    groups.resize(size_t(std::max(n, 0)));
    groups.push_back(getegid());
    return groups;
}

// "ttyUSB10" -> ("ttyUSB", 10), for ordering by number.
std::pair<std::string, long> name_order(const std::string& name)
{
    // For a name of digits only, npos + 1 wraps to 0 and the stem is empty. A name without a final
    // digit, such as "ttyS", gets -1.
    size_t digits = name.find_last_not_of("0123456789") + 1;
    long number = digits < name.size() ? std::strtol(name.c_str() + digits, nullptr, 10) : -1;
    return {name.substr(0, digits), number};
}

bool uart_behind(const std::string& sys_tty, const std::string& name)
{
    std::ifstream type(sys_tty + "/" + name + "/type");
    int value = -1;
    if (!(type >> value)) return true; // cannot tell: offer it
    // Linux reports type 0 for a ttyS node with no UART found behind it.
    return value != 0;
}

} // namespace

// Just one class of bits decides, as in the kernel: with mode 0060 the owner is refused even when
// also in the group. With 0660 a group member passes and a stranger, who needs 0006, does not.
bool may_read_write(uid_t owner, gid_t group, mode_t mode, uid_t uid, const std::vector<gid_t>& groups)
{
    if (uid == 0) return true;
    mode_t need;
    if (owner == uid)
        need = S_IRUSR | S_IWUSR;
    else if (std::find(groups.begin(), groups.end(), group) != groups.end())
        need = S_IRGRP | S_IWGRP;
    else
        need = S_IROTH | S_IWOTH;
    return (mode & need) == need;
}

SerialPortInfo check_serial_port(const std::string& path)
{
    SerialPortInfo info;
    info.path = path;
    struct stat st;
    // stat() follows links, so a dangling link counts as not present.
    if (::stat(path.c_str(), &st) != 0) return info;
    info.present = true;
    info.group = group_name(st.st_gid);
    info.accessible = may_read_write(st.st_uid, st.st_gid, st.st_mode, geteuid(), my_groups());
    std::error_code ec;
    if (fs::is_symlink(path, ec)) info.target = fs::canonical(path, ec).string();
    return info;
}

std::vector<SerialPortInfo> list_serial_ports(const std::string& dev, const std::string& sys_tty)
{
    std::vector<SerialPortInfo> ports;
    std::error_code ec;
    std::vector<std::string> by_id;
    // With the error code, a missing directory gives an empty list instead of an exception.
    for (const auto& entry : fs::directory_iterator(dev + "/serial/by-id", ec)) by_id.push_back(entry.path().string());
    std::sort(by_id.begin(), by_id.end());
    for (const std::string& path : by_id) ports.push_back(check_serial_port(path));

    for (const char* prefix : {"ttyUSB", "ttyACM", "ttyS"}) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dev, ec)) {
            std::string name = entry.path().filename().string();
            auto [stem, number] = name_order(name);
            // Compares the whole stem, so "ttySAC0" is not taken for a "ttyS" port.
            if (stem != prefix || number < 0) continue;
            if (stem == "ttyS" && !uart_behind(sys_tty, name)) continue;
            names.push_back(name);
        }
        // Sorts by number, putting ttyUSB2 before ttyUSB10.
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return name_order(a).second < name_order(b).second;
        });
        for (const std::string& name : names) ports.push_back(check_serial_port(dev + "/" + name));
    }
    return ports;
}

std::string serial_port_note(const SerialPortInfo& info)
{
    if (!info.present) return "not present";
    if (info.accessible) return "";
    if (info.group.empty()) return "no permission to use it";
    return "no permission: join group \"" + info.group + "\" (then log in again)";
}
