// SPDX-License-Identifier: GPL-3.0-or-later
// A bare HTTP and WebSocket client on loopback, for the web page's tests and
// benchmark: one request per connection, frames read as they come.
#pragma once

#include <string>

// A connected socket (5 s receive time-out), or -1.
int connect_to(int port);
// Sends `request` on a new connection and returns the whole answer.
std::string http(int port, const std::string& request);
std::string get(int port, const std::string& path, const std::string& headers = {});
int status_of(const std::string& reply);
std::string body_of(const std::string& reply);
// Opens /ws with `origin`; the socket after a 101 answer, else -1.
int open_websocket(int port, const std::string& origin, const std::string& extra = {});
// The next text frame's payload; empty when the connection ends.
std::string read_frame(int fd);
