// SPDX-License-Identifier: GPL-3.0-or-later
// The logger's web page: a small HTTP and WebSocket server (civetweb) that
// serves the built-in page, the activity store's reports as JSON, and pushes
// the station's status and each hit to the open pages. Read-only: nothing
// it serves changes the radio.
#pragma once

#include "files/activity_store.h"
#include "files/actlog.h"
#include "web/web_access.h"
#include "web/web_json.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct mg_context;
struct mg_connection;

struct web_settings {
    http_endpoint endpoint;
    std::string token;      // asked of every request unless empty (loopback)
    bool store = false;     // the reports read an activity store
    std::string store_name; // its name; empty for the default file
    int threads = 48;       // connections served at once, WebSockets included
};

class WebServer final : public HitListener {
public:
    explicit WebServer(web_settings settings);
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;
    ~WebServer() override;

    // Listens and starts pushing; false with the reason in `error`.
    bool start(std::string& error);
    void stop();
    // "http://ADDRESS:PORT/"
    std::string url() const;
    int port() const { return port_; }

    void hit(const activity_row& row) override;

    // Internal: civetweb's callbacks reach these.
    int handle_request(mg_connection* conn);
    int websocket_connect(const mg_connection* conn);
    void websocket_ready(mg_connection* conn);
    void websocket_close(const mg_connection* conn);

private:
    bool allowed(const mg_connection* conn) const;
    int serve_api(mg_connection* conn, const std::string& path, const std::string& query);
    int serve_login(mg_connection* conn);
    bool read_store(const activity_filter& filter, std::vector<activity_row>& rows, std::string& error);
    void push_loop();
    void broadcast(const std::string& text);
    web_status status_now();

    web_settings settings_;
    mg_context* context_ = nullptr;
    int port_ = 0;

    std::mutex store_mutex_;
    std::unique_ptr<ActivityStore> store_; // under store_mutex_

    std::mutex clients_mutex_;
    std::set<mg_connection*> clients_; // under clients_mutex_

    std::mutex hits_mutex_;
    std::condition_variable hits_cv_;
    std::deque<activity_row> pending_; // hits not yet pushed; under hits_mutex_
    std::deque<activity_row> recent_;  // the latest hits, for a page without a store
    std::deque<int64_t> heard_;        // arrival times of the last minute's hits
    bool stopping_ = false;            // under hits_mutex_
    std::thread pusher_;
};
