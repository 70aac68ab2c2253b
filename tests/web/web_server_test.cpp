// SPDX-License-Identifier: GPL-3.0-or-later
// The logger's web page served for real on loopback: the built-in files, the
// reports over a store of known rows, the live WebSocket, and who is let in.
#include "web/web_server.h"

#include "files/activity_report.h"
#include "support/temp_dir.h"
#include "support/web_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs a real WebServer on a free loopback port and talks to it through raw HTTP and WebSocket
// clients, then checks the endpoint, token, origin and JSON helpers directly. Rows reach the
// server in two ways: written to a store file that the reports read, or handed over as live hits
// that are pushed to open sockets. The fixture holds the store path and server, and settings are
// taken when the server starts, so a test changes the path first. Frequencies are in units of 10
// Hz, so 14652000 is 146.52 MHz.
activity_row row(const char* key, int channel, uint32_t frequency, int64_t start, uint32_t seconds, const char* service)
{
    return activity_row{key, "attic", 1, channel, frequency, "FM", "SCAN", start, seconds, 6, service};
}

class WebPage : public ::testing::Test {
protected:
    // An empty token leaves requests on loopback open. A failed assertion in here ends only this
    // helper, not the calling test.
    void start(const std::string& token = {})
    {
        web_settings s;
        s.endpoint.port = 0; // any free port
        s.token = token;
        s.store = true;
        s.store_name = store_path;
        server = std::make_unique<WebServer>(s);
        std::string error;
        ASSERT_TRUE(server->start(error)) << error;
        // Port 0 lets the system choose, so the real number is known only after the start.
        port = server->port();
        ASSERT_GT(port, 0);
    }

    // Writes through a store object of its own, which is gone on return; the server later opens
    // the same file.
    void store_rows(const std::vector<activity_row>& rows)
    {
        auto s = make_activity_store(store_path);
        std::string error;
        StoreFailure failure;
        ASSERT_TRUE(s->open(error, failure) && s->write(rows, error)) << error;
    }

    // The order of these members matters: the store path is built from the directory, and the
    // server is destroyed before the directory that holds its file.
    TempDir dir;
    std::string store_path = dir.path("activity.sqlite");
    std::unique_ptr<WebServer> server;
    int port = 0;
};

TEST_F(WebPage, ServesOnlyItsOwnFiles)
{
    start();
    std::string page = get(port, "/");
    EXPECT_EQ(status_of(page), 200);
    EXPECT_NE(page.find("Content-Type: text/html"), std::string::npos);
    EXPECT_NE(body_of(page).find("<title>Kestravo station</title>"), std::string::npos);
    EXPECT_EQ(status_of(get(port, "/app.js")), 200);
    EXPECT_EQ(status_of(get(port, "/app.css")), 200);
    // Plain and percent-encoded climbs, a climb behind a valid name, and bare folder names must
    // all miss.
    for (const char* path : {"/../../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd", "/app.js/../../etc/passwd", "/resources/", "/web/"})
        EXPECT_EQ(status_of(get(port, path)), 404) << path;
    EXPECT_EQ(status_of(http(port, "POST /api/status HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n")), 405);
    // Far too many header bytes: refused, and the server still serves.
    std::string huge = "X-Filler: " + std::string(64 * 1024, 'a') + "\r\n";
    // Only success is ruled out, as the server may answer with an error or just drop the
    // connection.
    EXPECT_NE(status_of(get(port, "/", huge)), 200);
    EXPECT_EQ(status_of(get(port, "/api/status")), 200);
}

TEST_F(WebPage, ReportsMatchTheActivityReports)
{
    const int64_t now = int64_t(std::time(nullptr));
    const int64_t today = local_day_start(now, 0);
    // Two hits today in hours 1 and 2, one two days ago in hour 5, and one 20 days ago.
    std::vector<activity_row> rows = {row("a", 1, 14652000, today + 3600, 10, "Calling \"simplex\""),
                                      row("b", 1, 14652000, today + 7200, 5, "Calling \"simplex\""),
                                      row("c", 3, 44600625, local_day_start(now, 2) + 5 * 3600, 30, ""),
                                      row("d", 4, 12150000, local_day_start(now, 20), 2, "too old for the hours")};
    store_rows(rows);
    start();

    std::string busiest = body_of(get(port, "/api/busiest?limit=2"));
    // The page must give what the report functions give for the same rows, so the two cannot drift
    // apart. Rows a and b share a channel: 2 hits and 10 + 5 = 15 seconds.
    EXPECT_EQ(busiest, busiest_json(busiest_channels(rows, 2)));
    EXPECT_NE(busiest.find("\"frequency\":\"146.52000\",\"channel\":1,\"modulation\":\"FM\","
                           "\"service\":\"Calling \\\"simplex\\\"\",\"hits\":2,\"seconds\":15"),
              std::string::npos)
        << busiest;

    std::string hours = body_of(get(port, "/api/hours"));
    // Row d is older than the 14 days the hours cover, so it leaves the expected rows.
    rows.pop_back();
    EXPECT_EQ(hours, hours_json(hits_per_hour(rows), hits_per_day_hour(rows, 14, now)));
    // Counted from midnight, hours 1, 2 and 5 hold one hit each.
    EXPECT_NE(hours.find("\"hours\":[0,1,1,0,0,1,"), std::string::npos) << hours;

    std::string one = body_of(get(port, "/api/frequency/446.00625"));
    EXPECT_NE(one.find("\"key\":\"c\""), std::string::npos);
    EXPECT_EQ(one.find("\"key\":\"a\""), std::string::npos);
    std::string since = body_of(get(port, "/api/hits?since=" + std::to_string(today)));
    // A match at position 0 means the reply begins with row a, so the earlier of today's hits
    // comes first.
    EXPECT_EQ(since.rfind("[{\"key\":\"a\"", 0), 0u) << since;
    EXPECT_EQ(since.find("\"key\":\"c\""), std::string::npos);

    // A decimal comma, a frequency out of range, a word for a time, a zero limit, too many days
    // and an unknown name; any error status will do.
    for (const char* bad : {"/api/frequency/146,52", "/api/frequency/12345.1", "/api/hits?since=yesterday",
                            "/api/busiest?limit=0", "/api/hours?days=1000", "/api/nothing"})
        EXPECT_GE(status_of(get(port, bad)), 400) << bad;
}

TEST_F(WebPage, AStoreThatCannotBeReadIsSaidNotHidden)
{
    // The folder does not exist, yet the server must still start; the failure shows only in the
    // reports.
    store_path = dir.path("missing/folder/activity.sqlite");
    start();
    std::string reply = get(port, "/api/busiest");
    EXPECT_EQ(status_of(reply), 503);
    EXPECT_NE(body_of(reply).find("\"error\":"), std::string::npos);
}

TEST_F(WebPage, WebSocketPushesStatusAndEachHit)
{
    start();
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    // Both a foreign origin and a missing one are refused, even though no token is set.
    EXPECT_EQ(open_websocket(port, "http://evil.example"), -1);
    EXPECT_EQ(open_websocket(port, ""), -1);
    int ws = open_websocket(port, origin);
    ASSERT_GE(ws, 0);
    // A new socket gets the status at once, before any hit.
    EXPECT_NE(read_frame(ws).find("\"type\":\"status\""), std::string::npos);

    server->hit(row("", 12, 12150000, 1797379200, 0, "Guard"));
    std::string frame;
    // Other frames may come before the hit, so up to 20 are read.
    for (int i = 0; i < 20 && frame.find("\"type\":\"hit\"") == std::string::npos; ++i) frame = read_frame(ws);
    EXPECT_NE(frame.find("\"frequency\":\"121.50000\",\"channel\":12"), std::string::npos) << frame;
    close(ws);
}

TEST_F(WebPage, OffLoopbackEveryRequestShowsTheToken)
{
    const std::string token = "0123456789abcdef0123456789abcdef";
    start(token);
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(status_of(get(port, "/api/status")), 401);
    EXPECT_EQ(status_of(get(port, "/api/status", "Authorization: Bearer wrong\r\n")), 401);
    // The page itself is refused like the API, but its body carries the login form.
    std::string form = get(port, "/");
    EXPECT_EQ(status_of(form), 401);
    EXPECT_NE(body_of(form).find("<form method=\"post\" action=\"/login\">"), std::string::npos);
    // The right origin does not stand in for the token.
    EXPECT_EQ(open_websocket(port, origin), -1);

    EXPECT_EQ(status_of(get(port, "/api/status", "Authorization: Bearer " + token + "\r\n")), 200);
    // The token comes second, so the server has to look through all the cookies.
    const std::string cookie = "Cookie: theme=dark; kestravo_token=" + token + "\r\n";
    EXPECT_EQ(status_of(get(port, "/", cookie)), 200);
    int ws = open_websocket(port, origin, cookie);
    EXPECT_GE(ws, 0);
    if (ws >= 0) close(ws);

    auto login = [&](const std::string& given) {
        std::string body = "token=" + given;
        return http(port, "POST /login HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                          "Content-Length: " +
                              std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    };
    EXPECT_EQ(status_of(login("nope")), 401);
    std::string in = login(token);
    // After a good login, 303 makes the browser fetch the next page with GET instead of posting
    // the token again.
    EXPECT_EQ(status_of(in), 303);
    EXPECT_NE(in.find("Set-Cookie: kestravo_token=" + token + "; Path=/; HttpOnly; SameSite=Strict"),
              std::string::npos);
}

TEST_F(WebPage, ManyOpenConnectionsNeverHoldAHit)
{
    start();
    std::vector<int> idle;
    // These connections send nothing and just stay open; those the system refuses are skipped.
    for (int i = 0; i < 200; ++i)
        if (int fd = connect_to(port); fd >= 0) idle.push_back(fd);
    // The signal check's thread hands hits over without waiting on any page.
    auto before = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i) server->hit(row("", 1, 14652000, 1797379200 + i, 1, ""));
    // A thousand hits in two seconds leaves 2 ms for each, far too little if a hit had to wait for
    // a connection.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    for (int fd : idle) close(fd);
    std::string reply;
    // The server may need a moment to drop the closed connections, so the request is tried up to
    // 50 times.
    for (int i = 0; i < 50 && status_of(reply) != 200; ++i) reply = get(port, "/api/status");
    EXPECT_EQ(status_of(reply), 200);
}

TEST(WebAccess, Endpoints)
{
    struct Case {
        const char* text;
        bool ok;
        const char* address;
        // A bare port means loopback. An IPv6 address needs brackets, since in "::1:8073" the port
        // cannot be told from the address, and 65536 is one past the highest port.
        int port;
    } cases[] = {{"8073", true, "127.0.0.1", 8073},   {"0.0.0.0:80", true, "0.0.0.0", 80},
                 {"[::1]:8073", true, "::1", 8073},    {"localhost:1", true, "localhost", 1},
                 {"", false, "", 0},                   {"0", false, "", 0},
                 {"65536", false, "", 0},              {"80a", false, "", 0},
                 {"::1:8073", false, "", 0},           {":8073", false, "", 0},
                 {"[::1]8073", false, "", 0},          {"host:", false, "", 0}};
    for (const Case& c : cases) {
        http_endpoint e;
        std::string error;
        EXPECT_EQ(parse_http_endpoint(c.text, e, error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(e.address, c.address) << c.text;
            EXPECT_EQ(e.port, c.port) << c.text;
        } else
            EXPECT_FALSE(error.empty()) << c.text;
    }
    EXPECT_TRUE(is_loopback_address("127.0.0.1"));
    EXPECT_TRUE(is_loopback_address("::1"));
    // This address listens on every interface, so it must not count as loopback.
    EXPECT_FALSE(is_loopback_address("0.0.0.0"));
    EXPECT_FALSE(is_loopback_address("192.168.1.5"));
}

TEST(WebAccess, TokenFileIsMadeOnceAndPrivate)
{
    TempDir dir;
    const std::string path = dir.path("conf/http-token");
    std::string error;
    // The test does not make the conf folder itself; the first call has to leave a complete token
    // file there.
    std::string token = load_or_make_token(path, error);
    ASSERT_EQ(token.size(), 48u) << error;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Only the owner may read or write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The second call reads the token back, so logins outlast a restart.
    EXPECT_EQ(load_or_make_token(path, error), token);

    write_whole_file(dir.path("short"), "abc\n");
    EXPECT_EQ(load_or_make_token(dir.path("short"), error), "");
    EXPECT_NE(error.find("holds no token"), std::string::npos);
    EXPECT_EQ(read_whole_file(dir.path("short")), "abc\n"); // a bad file is never replaced
}

TEST(WebAccess, ShownTokenAndOrigin)
{
    EXPECT_EQ(shown_token("Bearer abc", nullptr), "abc");
    EXPECT_EQ(shown_token(nullptr, "a=1; kestravo_token=xyz; b=2"), "xyz");
    // The cookie name must match in full, not just at its start.
    EXPECT_EQ(shown_token(nullptr, "kestravo_tokenx=1"), "");
    EXPECT_EQ(shown_token("Basic abc", nullptr), "");
    EXPECT_TRUE(token_matches("secret", "secret"));
    EXPECT_FALSE(token_matches("secreT", "secret"));
    // An empty token matches nothing, not even another empty one.
    EXPECT_FALSE(token_matches("", ""));
    EXPECT_TRUE(origin_allowed("http://host:8073", "host:8073"));
    // Host and port are compared to the end; a matching beginning is not enough.
    EXPECT_FALSE(origin_allowed("http://host:8073.evil", "host:8073"));
    EXPECT_FALSE(origin_allowed("https://host:8073", "host:8073"));
    EXPECT_FALSE(origin_allowed(nullptr, "host:8073"));
}

TEST(WebJson, TextsStayValidJson)
{
    EXPECT_EQ(json_string("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
    EXPECT_EQ(json_string("caf\xc3\xa9"), "\"caf\xc3\xa9\"");   // UTF-8 kept
    EXPECT_EQ(json_string("caf\xe9"), "\"caf\xc3\xa9\"");       // Latin-1 made UTF-8
    // A lone 0xC3 is no complete UTF-8 sequence, so it is read as the Latin-1 letter U+00C3, which
    // is C3 83 in UTF-8.
    EXPECT_EQ(json_string("\xc3"), "\"\xc3\x83\"");             // a cut sequence as Latin-1
    EXPECT_EQ(mhz_text(12150000), "121.50000");
    // 5000 times 10 Hz is 50 kHz; the zero before the point and all five decimals stay.
    EXPECT_EQ(mhz_text(5000), "0.05000");
}

} // namespace
