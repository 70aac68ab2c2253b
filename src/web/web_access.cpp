// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/web_access.h"

#include "os/profile_store.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Parses an HTTP address and port, keeps the web token in a file, and compares what a request
// shows with it. load_or_make_token reads the file if there is one and otherwise creates it with
// random content; shown_token takes the token out of the request's headers and token_matches
// compares the two. Functions with an `error` argument report a failure by an empty string or
// false and put the reason there.
constexpr size_t TOKEN_BYTES = 24;
constexpr size_t MAX_TOKEN_FILE = 4096;

bool parse_port(const std::string& text, int& port)
{
    // Five digits at most keep atoi within int; 99999 still gets that far and fails the range
    // test.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    port = std::atoi(text.c_str());
    return port >= 1 && port <= 65535;
}

std::string trimmed(std::string s)
{
    while (!s.empty() && std::strchr(" \t\r\n", s.back())) s.pop_back();
    size_t first = s.find_first_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : s.substr(first);
}

std::string new_token(std::string& error)
{
    unsigned char bytes[TOKEN_BYTES];
    // Fewer bytes than asked for count as a failure, so no token is built from a partly filled
    // buffer.
    if (getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) {
        error = std::string("no random numbers for the web token: ") + std::strerror(errno);
        return {};
    }
    static const char hex[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        // High half first: the byte 0x3f becomes "3f", and 24 bytes make 48 characters.
        token += hex[b >> 4];
        token += hex[b & 15];
    }
    return token;
}

bool read_token(const std::string& path, std::string& token, std::string& error)
{
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from waiting on a pipe.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "Cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    std::string text;
    // Tests the opened file, not the path, so the file tested is the one read. If a test fails,
    // `text` stays empty and is refused below as holding no token.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= off_t(MAX_TOKEN_FILE)) {
        char buffer[MAX_TOKEN_FILE];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) text.assign(buffer, size_t(n));
    }
    close(fd);
    token = trimmed(text);
    // The token must survive a cookie header, where shown_token splits at ';' and trims blanks.
    if (token.size() < 16 || token.find_first_of(" \t\r\n;,\"") != std::string::npos) {
        error = "The web token file " + path + " holds no token (one word of 16 characters or more)";
        return false;
    }
    return true;
}

} // namespace

bool parse_http_endpoint(const std::string& text, http_endpoint& out, std::string& error)
{
    http_endpoint e;
    std::string port = text;
    // "[::1]:8080" gives the address ::1 and the port 8080.
    if (!text.empty() && text[0] == '[') {
        size_t close = text.find("]:");
        if (close == std::string::npos) {
            error = "\"" + text + "\" is not [ADDRESS]:PORT";
            return false;
        }
        e.address = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else if (size_t colon = text.rfind(':'); colon != std::string::npos) {
        // Split at the last colon: "::1:8080" leaves "::1", whose colons lead to the message with
        // the brackets put in.
        e.address = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (e.address.find(':') != std::string::npos) {
            error = "an IPv6 address goes in brackets: [" + e.address + "]:" + port;
            return false;
        }
    }
    // Text without a colon is all port and keeps the address a new http_endpoint has; ":8080" has
    // an empty address and is refused.
    if (e.address.empty() || !parse_port(port, e.port)) {
        error = "\"" + text + "\" is not [ADDRESS:]PORT with a port from 1 to 65535";
        return false;
    }
    // Written only on success; after an error the caller's value is unchanged.
    out = e;
    return true;
}

bool is_loopback_address(const std::string& address)
{
    return address == "::1" || address == "localhost" || address.rfind("127.", 0) == 0;
}

std::string default_token_path()
{
    return default_profile_path("http-token");
}

std::string load_or_make_token(const std::string& path, std::string& error)
{
    std::string token;
    struct stat st {};
    // lstat also finds a link whose target is gone. Whatever exists is read or refused, never
    // replaced.
    if (lstat(path.c_str(), &st) == 0) return read_token(path, token, error) ? token : std::string();
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) {
        // `ec` is not looked at: if the folder cannot be made, opening the file below fails and
        // reports it.
        std::filesystem::create_directories(folder, ec);
        chmod(folder.c_str(), 0700);
    }
    token = new_token(error);
    if (token.empty()) return {};
    // O_EXCL: a file that appeared meanwhile is not overwritten.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "Cannot make the web token file " + path + ": " + std::strerror(errno);
        return {};
    }
    std::string line = token + "\n";
    bool ok = write(fd, line.data(), line.size()) == ssize_t(line.size());
    ok = fsync(fd) == 0 && ok;
    close(fd);
    if (!ok) {
        error = "Cannot write the web token file " + path;
        // A half-written file would be found by the next call and refused as holding no token.
        unlink(path.c_str());
        return {};
    }
    error.clear();
    return token;
}

bool token_matches(const std::string& given, const std::string& token)
{
    // An empty token matches nothing, not even an empty one shown.
    if (token.empty() || given.size() != token.size()) return false;
    unsigned char diff = 0;
    // Goes through all characters and collects every differing bit, so the time does not depend on
    // where the first difference is.
    for (size_t i = 0; i < token.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ token[i]);
    return diff == 0;
}

std::string shown_token(const char* authorization, const char* cookie)
{
    // A Bearer header decides alone; the cookie is then not looked at.
    if (authorization && std::strncmp(authorization, "Bearer ", 7) == 0) return trimmed(authorization + 7);
    if (!cookie) return {};
    const std::string cookies = cookie;
    const std::string name = std::string(TOKEN_COOKIE) + "=";
    for (size_t at = 0; at < cookies.size();) {
        size_t end = cookies.find(';', at);
        if (end == std::string::npos) end = cookies.size();
        std::string pair = trimmed(cookies.substr(at, end - at));
        // `name` ends in "=", so a cookie whose longer name begins the same way does not match.
        if (pair.rfind(name, 0) == 0) return pair.substr(name.size());
        at = end + 1;
    }
    return {};
}

bool origin_allowed(const char* origin, const char* host)
{
    if (!origin || !host || !*host) return false;
    return std::string(origin) == std::string("http://") + host;
}
