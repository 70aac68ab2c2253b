// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/web_client.h"

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One send() may take only part of the text, so the loop goes on from `at`. MSG_NOSIGNAL turns a
// closed peer into an error return instead of a SIGPIPE that would end the test. Failure is not
// reported here; it shows in the reply.
void send_all(int fd, const std::string& text)
{
    for (size_t at = 0; at < text.size();) {
        ssize_t n = send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return;
        at += size_t(n);
    }
}

// Reads until the peer closes, an error occurs or the receive time-out passes, and returns
// whatever came by then.
std::string receive_all(int fd)
{
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) out.append(buffer, size_t(n));
    return out;
}

} // namespace

int connect_to(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    timeval tv{5, 0};
    // The limit holds for one blocking receive, not for a whole reply.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string http(int port, const std::string& request)
{
    int fd = connect_to(port);
    // status_of() turns this text into 0, since it does not start with "HTTP/1.1 ".
    if (fd < 0) return "no connection";
    send_all(fd, request);
    std::string out = receive_all(fd);
    close(fd);
    return out;
}

std::string get(int port, const std::string& path, const std::string& headers)
{
    // `headers` stands directly before the next header, so each line in it must end with \r\n.
    // "Connection: close" asks the server to end the connection, which is what receive_all() waits
    // for.
    return http(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + headers +
                          "Connection: close\r\n\r\n");
}

int status_of(const std::string& reply)
{
    // In "HTTP/1.1 404 Not Found" the prefix takes 9 characters, so the code is at 9 to 11. Other
    // text gives 0.
    return reply.size() > 12 && reply.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(reply.substr(9, 3)) : 0;
}

std::string body_of(const std::string& reply)
{
    size_t at = reply.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : reply.substr(at + 4);
}

int open_websocket(int port, const std::string& origin, const std::string& extra)
{
    int fd = connect_to(port);
    const std::string host = "127.0.0.1:" + std::to_string(port);
    send_all(fd, "GET /ws HTTP/1.1\r\nHost: " + host +
                     "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                     "Origin: " +
                     origin + "\r\n" + extra + "\r\n");
    // The head is read byte by byte so that a frame sent right after it stays in the socket for
    // read_frame().
    std::string head;
    char c;
    while (head.find("\r\n\r\n") == std::string::npos && recv(fd, &c, 1, 0) == 1) head += c;
    if (status_of(head) != 101) {
        close(fd);
        return -1;
    }
    return fd;
}

// The next text frame's payload (frames from a server are not masked).
std::string read_frame(int fd)
{
    unsigned char h[2];
    if (recv(fd, h, 2, MSG_WAITALL) != 2) return {};
    // The low seven bits are the length itself up to 125. 126 announces two length bytes and 127
    // eight, high byte first: 01 00 means 256.
    uint64_t len = h[1] & 0x7f;
    if (len == 126) {
        unsigned char l[2];
        recv(fd, l, 2, MSG_WAITALL);
        len = (uint64_t(l[0]) << 8) | l[1];
    } else if (len == 127) {
        unsigned char l[8];
        recv(fd, l, 8, MSG_WAITALL);
        len = 0;
        for (unsigned char b : l) len = (len << 8) | b;
    }
    std::string payload(len, '\0');
    if (len && recv(fd, payload.data(), len, MSG_WAITALL) != ssize_t(len)) return {};
    // The low four bits are the frame type, 1 for text. Another frame is skipped only after its
    // payload was read, so the next read starts at a frame head.
    if ((h[0] & 0xf) != 1) return read_frame(fd); // pings and the like
    return payload;
}
