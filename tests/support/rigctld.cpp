// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/rigctld.h"

#include "support/radiosim.h"

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A TCP port on 127.0.0.1 nobody listens on now; 0 if none was found.
int free_port()
{
    // Port 0 in the zeroed address lets the kernel pick a free port when bind() runs, and
    // getsockname() then reads back which one it was.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    // The socket is closed again because rigctld has to bind this port itself.
    close(fd);
    return port;
}

// Probes with a real TCP connect, so true means that a server accepts connections on the port. A
// refused connect gives false, which lets start() call this again and again.
bool listening(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

} // namespace

bool Rigctld::start(std::string& why)
{
    int status;
    std::string path = run_command("command -v rigctld", status);
    while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) path.pop_back();
    if (status != 0 || path.empty()) {
        why = "rigctld (Debian package libhamlib-utils) is not installed";
        return false;
    }
    // The port is picked only on the first start. Later starts reuse it, so an address() handed
    // out before a stop() stays right.
    if (port_ == 0) port_ = free_port();
    // static_data: the dummy's S-meter stands still (S7) instead of wandering.
    if (!child_.start(path,
                      {"-m", "1", "-T", "127.0.0.1", "-t", std::to_string(port_), "--set-conf=static_data=1"}, {},
                      dir_.path("rigctld.out"))) {
        why = "rigctld did not start";
        return false;
    }
    // A started child may not have opened its socket yet, so the port is polled until a connect
    // succeeds.
    if (!wait_until([&] { return listening(port_); }, 10000)) {
        why = "rigctld does not listen on port " + std::to_string(port_);
        return false;
    }
    return true;
}

void Rigctld::stop()
{
    // Without a running child there is nothing to signal, so a second stop() does no harm.
    if (!child_.running()) return;
    child_.signal(SIGTERM);
    // Only a child still not ended after SIGTERM, for which wait() gives -1, gets SIGKILL and is
    // waited for again.
    if (child_.wait(5000) != -1) return;
    child_.signal(SIGKILL);
    child_.wait(5000);
}
