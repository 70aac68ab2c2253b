// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/web_server.h"

#include "core/freqtext.h"
#include "core/state.h"
#include "files/activity_report.h"
#include "web/web_page.h"

#include <civetweb.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace {

// Serves the page, its JSON reports and the recordings through civetweb, and pushes status and
// hits to the open WebSockets. start() hands civetweb the free callbacks with this object as their
// pointer, and they pass each call on to a member. handle_request lets a login post through, then
// checks the token before it picks API, audio or built-in file. hit() only queues a row; the
// pusher thread takes the queue and broadcasts it. Separate mutexes guard the store, the client
// set and the hit queues, so a long report or a slow page does not hold up hit().
constexpr int PUSH_PERIOD_MS = 100;    // status at most 10 times a second
constexpr size_t RECENT_HITS = 1000;   // kept for a page when there is no store
constexpr size_t MOST_ROWS = 1000;     // rows /api/hits answers at most
constexpr int64_t DEFAULT_SINCE = 3600; // /api/hits without since: the last hour
constexpr int REPORT_DAYS = 14;
// Also sizes the stack buffer in serve_login, so a longer body is not read at all.
constexpr long MAX_LOGIN_BODY = 1024;

// Each header ends in CRLF, so the text can be set between other headers. The policy's default-src
// 'self' also blocks inline scripts and styles: the page's code has to stay in files of its own.
const char* const security_headers = "Cache-Control: no-store\r\n"
                                     "X-Content-Type-Options: nosniff\r\n"
                                     "X-Frame-Options: DENY\r\n"
                                     "Referrer-Policy: no-referrer\r\n"
                                     "Content-Security-Policy: default-src 'self'; connect-src 'self'; "
                                     "img-src 'self' data:; frame-ancestors 'none'\r\n";

// This is a printf format with one %s for the message, so a literal percent sign has to be
// doubled. The finished page must fit the 2048 bytes that both callers give it.
const char* const login_page = "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
                               "<meta name=\"viewport\" content=\"width=device-width\">"
                               "<title>Kestravo station</title></head><body>"
                               "<h1>Kestravo station</h1><p>%s</p>"
                               "<form method=\"post\" action=\"/login\"><label>Token "
                               "<input name=\"token\" type=\"password\" autocomplete=\"current-password\" autofocus>"
                               "</label> <button>Open</button></form>"
                               "<p>The token is in the file that <code>--http-token-file</code> names "
                               "(by default ~/.config/kestravo/http-token).</p></body></html>";

// `extra` holds whole header lines, each with its CRLF, since it goes straight before "Connection:
// close". The body is written by length and may hold any bytes.
void send_body(mg_connection* conn, int status, const char* reason, const char* type, std::string_view body,
               const std::string& extra = {})
{
    mg_printf(conn,
              "HTTP/1.1 %d %s\r\nContent-Type: %s\r\nContent-Length: %zu\r\n%s%sConnection: close\r\n\r\n",
              status, reason, type, body.size(), security_headers, extra.c_str());
    mg_write(conn, body.data(), body.size());
}

// The status is returned so that a handler can pass it on to civetweb, which takes a nonzero
// result as "request answered".
int send_json(mg_connection* conn, const std::string& json, int status = 200, const char* reason = "OK")
{
    send_body(conn, status, reason, "application/json; charset=utf-8", json);
    return status;
}

int send_error(mg_connection* conn, int status, const char* reason, const std::string& why)
{
    return send_json(conn, "{\"error\":" + json_string(why) + "}", status, reason);
}

// The value of `name` in a query text "a=1&b=2"; empty when absent.
std::string query_value(const std::string& query, const char* name)
{
    char value[64];
    // mg_get_var also undoes the percent escapes. It gives a negative number for a missing name or
    // a value that does not fit, so both come back as empty text.
    int n = mg_get_var(query.c_str(), query.size(), name, value, sizeof value);
    return n > 0 ? std::string(value, size_t(n)) : std::string();
}

// A whole number from `lo` to `hi`, or `fallback` when the text is empty;
// nothing for anything else.
bool number_value(const std::string& text, long lo, long hi, long fallback, long& out)
{
    if (text.empty()) {
        out = fallback;
        return true;
    }
    // Digits only, so signs, spaces and fractions fail; twelve of them are at most 999999999999,
    // which atol can hold in a 64-bit long.
    if (text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::atol(text.c_str());
    // `out` is already written when the range check fails, so callers must look at the result
    // first: "501" for a limit of 1 to 500 leaves 501 there and returns false.
    return out >= lo && out <= hi;
}

int on_request(mg_connection* conn, void* server)
{
    return static_cast<WebServer*>(server)->handle_request(conn);
}
// For civetweb 0 accepts the handshake and anything else refuses it, the reverse of a request
// handler's result.
int on_ws_connect(const mg_connection* conn, void* server)
{
    return static_cast<WebServer*>(server)->websocket_connect(conn);
}
void on_ws_ready(mg_connection* conn, void* server)
{
    static_cast<WebServer*>(server)->websocket_ready(conn);
}
int on_ws_data(mg_connection*, int opcode, char*, size_t, void*)
{
    // The page only listens; a close from it ends the connection.
    return (opcode & 0xf) != MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE;
}
void on_ws_close(const mg_connection* conn, void* server)
{
    static_cast<WebServer*>(server)->websocket_close(conn);
}
// civetweb's last complaint on this thread: why a start failed.
thread_local std::string civetweb_error;

// mg_start reports its failures on the thread that calls it, so start() finds the text in its own
// copy of civetweb_error, whatever the worker threads log meanwhile.
int on_log(const mg_connection*, const char* message)
{
    civetweb_error = message ? message : "";
    return 1; // civetweb's own lines stay off standard error
}

} // namespace

WebServer::WebServer(web_settings settings) : settings_(std::move(settings)) {}

WebServer::~WebServer()
{
    // A second stop() finds no joinable thread and no context, so an earlier call by the owner
    // does no harm. A thread still joinable when its member is destroyed would end the program.
    stop();
}

std::string WebServer::url() const
{
    const std::string& a = settings_.endpoint.address;
    return "http://" + (a.find(':') != std::string::npos ? "[" + a + "]" : a) + ":" + std::to_string(port_) + "/";
}

bool WebServer::start(std::string& error)
{
    mg_init_library(MG_FEATURES_WEBSOCKET);
    const http_endpoint& e = settings_.endpoint;
    const std::string listen =
        (e.address.find(':') != std::string::npos ? "[" + e.address + "]" : e.address) + ":" + std::to_string(e.port);
    // A named string, like `listen`, because `options` keeps only the character pointers and they
    // must last until mg_start returns.
    const std::string threads = std::to_string(settings_.threads);
    // No document_root: nothing but the built-in files and the API is served.
    const char* options[] = {"listening_ports", listen.c_str(),
                             "num_threads", threads.c_str(),
                             "max_request_size", "16384",
                             "request_timeout_ms", "10000",
                             "enable_directory_listing", "no",
                             "enable_keep_alive", "no",
                             "enable_websocket_ping_pong", "yes",
                             "websocket_timeout_ms", "30000",
                             "access_control_allow_origin", "",
                             nullptr};
    mg_callbacks callbacks{};
    callbacks.log_message = on_log;
    // A complaint left from an earlier start on this thread must not turn up in this one's error.
    civetweb_error.clear();
    context_ = mg_start(&callbacks, this, options);
    if (!context_) {
        error = "Cannot serve the web page on " + listen +
                (civetweb_error.empty() ? std::string() : ": " + civetweb_error);
        return false;
    }
    mg_server_port ports[1];
    // With port 0 the system picks a free port, so the bound one is asked back for url() and
    // port().
    port_ = mg_get_server_ports(context_, 1, ports) == 1 ? ports[0].port : e.port;
    // "/" takes every path without a closer handler, so the choice between paths is made in
    // handle_request.
    mg_set_request_handler(context_, "/", on_request, this);
    mg_set_websocket_handler(context_, "/ws", on_ws_connect, on_ws_ready, on_ws_data, on_ws_close, this);
    {
        std::lock_guard lock(hits_mutex_);
        // Cleared before the thread exists: after an earlier stop() push_loop would otherwise
        // return at once.
        stopping_ = false;
    }
    pusher_ = std::thread(&WebServer::push_loop, this);
    return true;
}

void WebServer::stop()
{
    {
        // Setting the flag under the mutex keeps it from falling between the pusher's test of the
        // condition and its wait, where the wakeup would be lost.
        std::lock_guard lock(hits_mutex_);
        stopping_ = true;
    }
    hits_cv_.notify_all();
    // The pusher has to end before mg_stop, which frees the connections that broadcast writes to.
    // No lock is held from here on, as the closing WebSockets still call websocket_close.
    if (pusher_.joinable()) pusher_.join();
    if (context_) mg_stop(context_);
    context_ = nullptr;
}

void WebServer::hit(const activity_row& row)
{
    {
        std::lock_guard lock(hits_mutex_);
        pending_.push_back(row);
        recent_.push_back(row);
        // The 1001st row pushes out the oldest, so memory stays bounded however long the logger
        // runs.
        if (recent_.size() > RECENT_HITS) recent_.pop_front();
        // The arrival time, not row.start, so the queue stays in order of arrival; status_now
        // drops the old entries from its front.
        heard_.push_back(int64_t(std::time(nullptr)));
    }
    hits_cv_.notify_all();
}

bool WebServer::allowed(const mg_connection* conn) const
{
    if (settings_.token.empty()) return true;
    return token_matches(shown_token(mg_get_header(conn, "Authorization"), mg_get_header(conn, "Cookie")),
                         settings_.token);
}

int WebServer::handle_request(mg_connection* conn)
{
    const mg_request_info* ri = mg_get_request_info(conn);
    const std::string path = ri->local_uri ? ri->local_uri : "";
    const std::string method = ri->request_method ? ri->request_method : "";
    // Before the token check, since whoever posts the form has no cookie yet.
    if (path == "/login" && method == "POST") return serve_login(conn);
    if (method != "GET" && method != "HEAD") return send_error(conn, 405, "Method Not Allowed", "read-only");
    const bool api = path.rfind("/api/", 0) == 0;
    if (!allowed(conn)) {
        // Programs get JSON and a Bearer challenge; a browser gets the login form, whatever page
        // it asked for.
        if (api) {
            send_body(conn, 401, "Unauthorized", "application/json", "{\"error\":\"token needed\"}",
                      "WWW-Authenticate: Bearer\r\n");
            return 401;
        }
        char page[2048];
        std::snprintf(page, sizeof page, login_page, "This station asks for its token.");
        send_body(conn, 401, "Unauthorized", "text/html; charset=utf-8", page);
        return 401;
    }
    if (api) return serve_api(conn, path, ri->query_string ? ri->query_string : "");
    if (path.rfind("/audio/", 0) == 0) return serve_audio(conn, path.substr(std::strlen("/audio/")));
    const web_file* file = find_web_file(path == "/index.html" ? "/" : path);
    if (!file) return send_error(conn, 404, "Not Found", "no such page");
    // The type is printed with %s, so a web_file's type must view null-terminated text.
    send_body(conn, 200, "OK", file->type.data(), method == "HEAD" ? std::string_view() : file->body);
    return 200;
}

int WebServer::serve_login(mg_connection* conn)
{
    const mg_request_info* ri = mg_get_request_info(conn);
    char body[MAX_LOGIN_BODY + 1] = "";
    int n = 0;
    // A missing length is negative. In that case, or when the body is too long, n stays 0, the
    // token stays empty and the login is refused.
    if (ri->content_length >= 0 && ri->content_length <= MAX_LOGIN_BODY)
        n = mg_read(conn, body, size_t(ri->content_length));
    char token[256] = "";
    if (n > 0) mg_get_var(body, size_t(n), "token", token, sizeof token);
    if (settings_.token.empty() || !token_matches(token, settings_.token)) {
        char page[2048];
        std::snprintf(page, sizeof page, login_page, "That is not the station's token.");
        send_body(conn, 401, "Unauthorized", "text/html; charset=utf-8", page);
        return 401;
    }
    // 303 makes the browser fetch "/" with GET, so a reload does not post the token again.
    // HttpOnly hides the cookie from scripts, and without an expiry it lasts for the browser
    // session.
    mg_printf(conn,
              "HTTP/1.1 303 See Other\r\nLocation: /\r\nSet-Cookie: %s=%s; Path=/; HttpOnly; SameSite=Strict\r\n"
              "Content-Length: 0\r\n%sConnection: close\r\n\r\n",
              TOKEN_COOKIE, settings_.token.c_str(), security_headers);
    return 303;
}

bool WebServer::read_store(const activity_filter& filter, std::vector<activity_row>& rows, std::string& error)
{
    // Held through open and read, so reports take turns on the one store object.
    std::lock_guard lock(store_mutex_);
    if (!settings_.store) {
        error = "the logger keeps no activity store";
        return false;
    }
    if (!store_) store_ = make_activity_store(settings_.store_name, true);
    StoreFailure failure;
    if (store_->open(error, failure) && store_->read(filter, rows, error)) return true;
    // The object is kept but closed after a failure, so the next request starts with a fresh open.
    store_->close();
    return false;
}

// A recording, only from inside the audio folder: the path a row names is
// never trusted further than that.
int WebServer::serve_audio(mg_connection* conn, const std::string& relative)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (settings_.audio_folder.empty()) return send_error(conn, 404, "Not Found", "no recordings");
    const fs::path folder = fs::canonical(settings_.audio_folder, ec);
    // canonical() resolves ".." and symbolic links, so the test below compares real places. This
    // call overwrites `ec`; a failure on the folder itself shows as an empty path, hence
    // folder.empty().
    const fs::path file = fs::canonical(folder / relative, ec);
    const std::string type = file.extension() == ".flac" ? "audio/flac" : file.extension() == ".opus" ? "audio/ogg" : "";
    // Compared by path component, not by text: for folder "/data/rec" the file "/data/rec2/a.flac"
    // differs at "rec2" and is refused.
    auto [end, at] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    if (ec || folder.empty() || end != folder.end() || type.empty() || !fs::is_regular_file(file, ec))
        return send_error(conn, 404, "Not Found", "no such recording");
    mg_send_mime_file(conn, file.c_str(), type.c_str());
    return 200;
}

// A hit with the address of its recording, when it has one in the folder.
std::string WebServer::hit_text(activity_row row) const
{
    std::string url;
    const std::string& folder = settings_.audio_folder;
    // The path must go on after the folder and its slash. With folder "/rec", "/rec/a b.flac"
    // becomes "/audio/a%20b.flac"; a path elsewhere gets no address.
    if (!folder.empty() && row.audio.size() > folder.size() + 1 && row.audio.rfind(folder + "/", 0) == 0) {
        url = "/audio/";
        for (unsigned char c : row.audio.substr(folder.size() + 1)) {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            url += std::isalnum(c) || std::strchr("/._-", c) ? std::string(1, char(c)) : std::string(escaped);
        }
    }
    return hit_json(row, url);
}

std::vector<std::string> WebServer::hits_text(const std::vector<activity_row>& rows) const
{
    std::vector<std::string> out;
    // Keeps the end of the list: of 1200 rows the first 200 are skipped.
    const size_t first = rows.size() > MOST_ROWS ? rows.size() - MOST_ROWS : 0;
    for (size_t i = first; i < rows.size(); ++i) out.push_back(hit_text(rows[i]));
    return out;
}

int WebServer::serve_api(mg_connection* conn, const std::string& path, const std::string& query)
{
    if (path == "/api/status") return send_json(conn, status_json(status_now()));
    const int64_t now = int64_t(std::time(nullptr));
    activity_filter filter;
    std::vector<activity_row> rows;
    std::string error;
    if (path == "/api/hits") {
        long since;
        if (!number_value(query_value(query, "since"), 0, 1L << 40, long(now - DEFAULT_SINCE), since))
            return send_error(conn, 400, "Bad Request", "since is calendar seconds");
        // Without a store the rows in memory answer. They are copied under the lock and turned
        // into text after it, so hit() waits only for the copy.
        if (!settings_.store) {
            std::lock_guard lock(hits_mutex_);
            for (const activity_row& r : recent_)
                if (r.start >= since) rows.push_back(r);
        } else {
            filter.since = since;
            if (!read_store(filter, rows, error)) return send_error(conn, 503, "Service Unavailable", error);
        }
        return send_json(conn, hits_json(hits_text(rows)));
    }
    // This report and those below need the store; without one read_store fails and they answer
    // 503.
    if (path == "/api/busiest") {
        long limit;
        if (!number_value(query_value(query, "limit"), 1, 500, 20, limit))
            return send_error(conn, 400, "Bad Request", "limit is 1 to 500");
        if (!read_store(filter, rows, error)) return send_error(conn, 503, "Service Unavailable", error);
        return send_json(conn, busiest_json(busiest_channels(rows, size_t(limit))));
    }
    if (path == "/api/hours") {
        long days;
        if (!number_value(query_value(query, "days"), 1, 60, REPORT_DAYS, days))
            return send_error(conn, 400, "Bad Request", "days is 1 to 60");
        // Today is one of the days, so 14 days ask for the start of the day 13 back.
        filter.since = local_day_start(now, int(days) - 1);
        if (!read_store(filter, rows, error)) return send_error(conn, 503, "Service Unavailable", error);
        return send_json(conn, hours_json(hits_per_hour(rows), hits_per_day_hour(rows, int(days), now)));
    }
    if (path.rfind("/api/frequency/", 0) == 0) {
        uint32_t frequency = 0;
        if (!parse_mhz(path.substr(std::strlen("/api/frequency/")), frequency))
            return send_error(conn, 400, "Bad Request", "the frequency is MHz, up to 9999.99999");
        filter.frequency = frequency;
        if (!read_store(filter, rows, error)) return send_error(conn, 503, "Service Unavailable", error);
        return send_json(conn, hits_json(hits_text(rows)));
    }
    return send_error(conn, 404, "Not Found", "no such report");
}

int WebServer::websocket_connect(const mg_connection* conn)
{
    // A page of another site in the owner's browser must not listen in.
    if (!origin_allowed(mg_get_header(conn, "Origin"), mg_get_header(conn, "Host"))) return 1;
    // The token is asked for here too, as a WebSocket does not pass through handle_request.
    // Browser scripts cannot set an Authorization header on it, so the page relies on its cookie.
    return allowed(conn) ? 0 : 1;
}

void WebServer::websocket_ready(mg_connection* conn)
{
    // Built before clients_mutex_ is taken, because status_now locks hits_mutex_ and the two are
    // not held together.
    std::string status = status_json(status_now());
    std::lock_guard lock(clients_mutex_);
    clients_.insert(conn);
    // The pusher sends a status only when it changes, so a new page gets its first one here.
    // Writing under the lock puts it ahead of any broadcast.
    mg_websocket_write(conn, MG_WEBSOCKET_OPCODE_TEXT, status.data(), status.size());
}

void WebServer::websocket_close(const mg_connection* conn)
{
    // Waits for a running broadcast, so the connection does not go away during a write to it.
    std::lock_guard lock(clients_mutex_);
    clients_.erase(const_cast<mg_connection*>(conn));
}

void WebServer::broadcast(const std::string& text)
{
    std::lock_guard lock(clients_mutex_);
    for (mg_connection* conn : clients_) mg_websocket_write(conn, MG_WEBSOCKET_OPCODE_TEXT, text.data(), text.size());
}

web_status WebServer::status_now()
{
    web_status s;
    const int slot = radio_select < RADIO_SLOTS ? int(radio_select) : 0;
    // strnlen, because a name that fills all RADIO_NAME_LEN bytes has no terminator.
    s.radio.assign(radio_name[slot], strnlen(radio_name[slot], RADIO_NAME_LEN));
    const int mode = scan_mode_ndx;
    if (mode >= 0 && mode < SCANMODE_COUNT) {
        s.mode = scanmode_text[mode];
        while (!s.mode.empty() && s.mode.back() == ' ') s.mode.pop_back();
    }
    s.frequency = vfo_freq;
    s.modulation = modulation_text[vfo_mode < MODULATION_COUNT ? int(vfo_mode) : MODE_UNKNOWN];
    s.channel = memory_channel;
    if (s.channel >= 0 && s.channel < CHANNEL_COUNT && service) s.service = svc_text(service[s.channel]);
    s.signal = signal_strength;
    const int64_t now = int64_t(std::time(nullptr));
    // Taken here, so the caller must not hold hits_mutex_. An entry exactly 60 seconds old is
    // dropped: at 1000, 940 goes and 941 stays.
    std::lock_guard lock(hits_mutex_);
    while (!heard_.empty() && heard_.front() <= now - 60) heard_.pop_front();
    s.hits_last_minute = int(heard_.size());
    return s;
}

void WebServer::push_loop()
{
    using Clock = std::chrono::steady_clock;
    auto next_status = Clock::now();
    std::string last_status;
    std::unique_lock lock(hits_mutex_);
    while (!stopping_) {
        hits_cv_.wait_until(lock, next_status, [this] { return stopping_ || !pending_.empty(); });
        std::deque<activity_row> hits;
        // Takes the whole queue at once and leaves an empty one, so the lock is held only briefly.
        hits.swap(pending_);
        // Writing to pages can block, and status_now takes this mutex itself, so holding it
        // further would deadlock.
        lock.unlock();
        // Slow pages hold this thread only, never the scan.
        for (const activity_row& r : hits) broadcast("{\"type\":\"hit\",\"hit\":" + hit_text(r) + "}");
        if (Clock::now() >= next_status) {
            // Counted from now, not from the missed deadline: after a 350 ms write one status
            // follows, not three to catch up.
            next_status = Clock::now() + std::chrono::milliseconds(PUSH_PERIOD_MS);
            std::string status = status_json(status_now());
            if (status != last_status) broadcast(status);
            last_status = std::move(status);
        }
        lock.lock();
    }
}
