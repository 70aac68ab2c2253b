// SPDX-License-Identifier: GPL-3.0-or-later
// Who may read the logger's web page: anyone on this machine when it listens
// on loopback only, otherwise only who shows the station's token (a bearer
// header, or the cookie the login form sets). A WebSocket also has to come
// from the page's own origin.
#pragma once

#include <string>

struct http_endpoint {
    std::string address = "127.0.0.1";
    int port = 0;
};

// "[ADDRESS:]PORT"; an IPv6 address in brackets ("[::1]:8073"). False with
// the reason in `error`.
bool parse_http_endpoint(const std::string& text, http_endpoint& out, std::string& error);

// 127.0.0.0/8, ::1 and "localhost".
bool is_loopback_address(const std::string& address);

// The token in `path`; a missing file is made (mode 0600, folder 0700) with a
// new random token. Empty with the reason in `error` when neither works.
std::string load_or_make_token(const std::string& path, std::string& error);

// "$XDG_CONFIG_HOME/kestravo/http-token" (default ~/.config/kestravo/...).
std::string default_token_path();

// Compares in time that does not depend on where the texts differ.
bool token_matches(const std::string& given, const std::string& token);

// The token that a request shows: "Authorization: Bearer T" or the
// kestravo_token cookie; empty for none.
std::string shown_token(const char* authorization, const char* cookie);

// True when `origin` ("http://host:port") names the `host` header the
// request was sent to.
bool origin_allowed(const char* origin, const char* host);

constexpr const char* TOKEN_COOKIE = "kestravo_token";
