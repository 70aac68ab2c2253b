// SPDX-License-Identifier: GPL-3.0-or-later
// Loggers writing into one PostgreSQL database while the server is stopped
// and started again, hangs at the end, or the logger is killed: every logged
// signal is one row.
#include "files/activity_store.h"
#include "support/child_process.h"
#include "support/end_to_end.h"
#include "support/pg_server.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <map>

// Under a sanitizer the loggers run several times slower than the server's
// restart and their end-of-run flush allow; the normal build runs this test.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define KESTRAVO_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
// The __has_feature test sits in an #if of its own because a preprocessor without that macro could
// not parse it in one condition with defined().
#define KESTRAVO_SANITIZED 1
#endif
#endif

namespace {

// Runs kestravo-logger processes that scan a simulated radio and store into a PostgreSQL server of
// the test's own, then compares the logs with the table. A signal of the RadioSim becomes a "
// Secs" line in the station's log and a row that goes to the server, or waits in the outbox while
// the server is away. The tests follow a logger by polling its log and output files, and disturb
// the server or the logger in between. Rows are read after the loggers have ended, since a running
// one may still have rows to send.
class LoggersIntoPostgresql : public EndToEnd {
protected:
    void SetUp() override
    {
        EndToEnd::SetUp();
        logger_tool = built_tool("kestravo-logger");
        ASSERT_FALSE(logger_tool.empty()) << "kestravo-logger not found through KESTRAVO_BUILD_DIR";
        std::string why;
        if (!server.start(why)) GTEST_SKIP() << "no PostgreSQL server for the test: " << why;
        // Channel 1 is on the frequency where the simulator has its signal and channel 2 is on a
        // silent one, so each stored row should name channel 1. With RESUME on, the scan leaves
        // the lasting signal and meets it again, which keeps new lines coming.
        write_whole_file(dir.path("f.frq"), "RESUME ON\nRESUME 1\n1 0146.52000 FM\n2 0145.50000 FM\n");
    }

    // The simulator and the logger are held apart so that the logger can be killed and started
    // again while its radio runs on.
    struct Station {
        std::string name;
        RadioSim sim;
        ChildProcess logger;
    };

    void start_station(Station& s, const std::string& profile_path)
    {
        std::string why;
        // A failed ASSERT leaves this helper but not the test that called it. The logger is then
        // not started, and the test ends at its first wait for a line.
        ASSERT_TRUE(s.sim.start({"--protocol", "kenwood", "--signal", "146.52=7"}, why)) << why;
        start_logger(s, profile_path);
    }

    // Also used alone to start a further run of a station. The name and log path stay the same, so
    // the new run finds the outbox that lies beside the log.
    void start_logger(Station& s, const std::string& profile_path)
    {
        ASSERT_TRUE(s.logger.start(logger_tool,
                                   {"--profile", profile_path, "--slot", "2", "--store", server.conninfo(), "--station",
                                    s.name, "--log", log_path(s), "--mode", "scan", dir.path("f.frq")},
                                   {"KESTRAVO_COM1=" + s.sim.path(), "XDG_CONFIG_HOME=" + dir.path("config")},
                                   out_path(s)));
    }

    std::string log_path(const Station& s) const { return dir.path(s.name + ".log"); }
    std::string out_path(const Station& s) const { return dir.path(s.name + ".out"); }
    // Counts over the whole log file, earlier runs included, which is what the number of stored
    // rows has to match.
    int lines(const Station& s) const { return count_lines_with(read_whole_file(log_path(s)), " Secs"); }
    bool said(const Station& s, const std::string& text) const
    {
        return read_whole_file(out_path(s)).find(text) != std::string::npos;
    }

    // Uses EXPECT because an ASSERT cannot return from a function with a result. After a failure
    // the list may be empty, and the comparison of counts fails as well.
    std::vector<activity_row> stored_rows()
    {
        auto store = make_activity_store(server.conninfo(), true);
        std::string error;
        StoreFailure failure;
        std::vector<activity_row> rows;
        EXPECT_TRUE(store->open(error, failure)) << error;
        EXPECT_TRUE(store->read({}, rows, error)) << error;
        return rows;
    }

    // Every line of the station's log is one row of the store, and no row
    // is there twice.
    void check_every_line_is_a_row(const Station& s)
    {
        // The rows are not filtered by station, so this suits tests with a single one. Both checks
        // are needed: with five lines, one row lost and another doubled still give five rows, but
        // four distinct keys.
        std::vector<activity_row> rows = stored_rows();
        EXPECT_EQ(int(rows.size()), lines(s)) << read_whole_file(log_path(s)) << read_whole_file(out_path(s));
        EXPECT_EQ(server.sql("SELECT count(DISTINCT row_key) FROM activity"), std::to_string(rows.size()) + "\n");
    }

    PgServer server;
    std::string logger_tool;
};

// The server hangs (every process stopped): SIGTERM still ends the logger
// within its limit, the rows it could not send wait in the outbox, and the
// next run sends them.
TEST_F(LoggersIntoPostgresql, HungServerAtTheEndLosesNoRow)
{
#ifdef KESTRAVO_SANITIZED
    GTEST_SKIP() << "timed against the end's limit; run in the normal build";
#endif
    const std::string kenwood = profile(1, 99, 1);
    Station north{"north", {}, {}};
    start_station(north, kenwood);
    ASSERT_TRUE(wait_until([&] { return lines(north) >= 2; })) << read_whole_file(out_path(north));
    ASSERT_TRUE(server.freeze());
    // Counted after the freeze, so the three further lines show that scanning goes on while the
    // server hangs, and that there are rows it could not take.
    const int before = lines(north);
    ASSERT_TRUE(wait_until([&] { return lines(north) >= before + 3; })) << read_whole_file(out_path(north));
    const auto begin = std::chrono::steady_clock::now();
    north.logger.signal(SIGTERM);
    // The wait allows 15 seconds and the limit below is 10, so a logger that needs 12 still ends
    // by itself and fails on the time alone.
    EXPECT_EQ(north.logger.wait(15000), 0) << read_whole_file(out_path(north));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
    // The text starts after the number of rows, which depends on timing.
    EXPECT_TRUE(said(north, " rows wait in the outbox " + log_path(north) + ".outbox for the next run"))
        << read_whole_file(out_path(north));
    EXPECT_FALSE(said(north, "could not be stored")) << read_whole_file(out_path(north));
    // The next run has to reach the server, so it is thawed first.
    server.thaw();

    start_logger(north, kenwood);
    ASSERT_TRUE(wait_until([&] { return said(north, "rows of an earlier run to send"); }))
        << read_whole_file(out_path(north));
    // One more line shows that the new run also logs signals of its own while it has old rows to
    // send.
    const int now = lines(north);
    ASSERT_TRUE(wait_until([&] { return lines(north) >= now + 1; })) << read_whole_file(out_path(north));
    north.logger.signal(SIGTERM);
    EXPECT_EQ(north.logger.wait(20000), 0) << read_whole_file(out_path(north));
    check_every_line_is_a_row(north);
}

// Killed at once after a line, again and again: the row of every line was
// on disk before the line, and a later run sends it.
TEST_F(LoggersIntoPostgresql, KillRightAfterALineLosesNoRow)
{
    const std::string kenwood = profile(1, 99, 1);
    Station north{"north", {}, {}};
    start_station(north, kenwood);
    for (int kill = 0; kill < 3; ++kill) {
        // Read anew in each round, because the log keeps growing from run to run.
        const int before = lines(north);
        ASSERT_TRUE(wait_until([&] { return lines(north) > before; }, 20000, 1)) << read_whole_file(out_path(north));
        north.logger.signal(SIGKILL);
        // Waits until the killed process is gone, so that two loggers do not work on the same log
        // and outbox. The result is ignored, as a killed process has no exit status of its own.
        north.logger.wait(5000);
        start_logger(north, kenwood);
    }
    // The last run is ended by SIGTERM instead, so it can send what the killed ones left behind.
    const int before = lines(north);
    ASSERT_TRUE(wait_until([&] { return lines(north) > before; })) << read_whole_file(out_path(north));
    north.logger.signal(SIGTERM);
    EXPECT_EQ(north.logger.wait(20000), 0) << read_whole_file(out_path(north));
    check_every_line_is_a_row(north);
}

TEST_F(LoggersIntoPostgresql, ServerRestartLosesAndDoublesNoRow)
{
#ifdef KESTRAVO_SANITIZED
    GTEST_SKIP() << "timed against a server restart; run in the normal build";
#endif
    const std::string kenwood = profile(1, 99, 1);
    Station north{"north", {}, {}}, south{"south", {}, {}};
    start_station(north, kenwood);
    start_station(south, kenwood);
    for (Station* s : {&north, &south})
        ASSERT_TRUE(wait_until([&] { return lines(*s) >= 2; })) << read_whole_file(out_path(*s));

    ASSERT_TRUE(server.stop());
    for (Station* s : {&north, &south}) {
        // Counted with the server already down, so the two further lines belong to signals that
        // could not be stored at once.
        const int before = lines(*s);
        ASSERT_TRUE(wait_until([&] { return lines(*s) >= before + 2; })) << read_whole_file(out_path(*s));
        ASSERT_TRUE(wait_until([&] { return said(*s, "Activity store unreachable, rows wait in the outbox "); }))
            << read_whole_file(out_path(*s));
    }
    ASSERT_TRUE(server.restart());
    for (Station* s : {&north, &south}) {
        // Allows up to 40 seconds, since a logger has to notice by itself that the server is back.
        ASSERT_TRUE(wait_until([&] { return said(*s, "Activity store reachable again"); }, 40000))
            << read_whole_file(out_path(*s));
        // A line logged after the reconnection makes the test cover rows stored over the new
        // connection too.
        const int before = lines(*s);
        ASSERT_TRUE(wait_until([&] { return lines(*s) >= before + 1; })) << read_whole_file(out_path(*s));
    }
    // Both are signalled before either is waited for, so they flush into the database at the same
    // time.
    for (Station* s : {&north, &south}) s->logger.signal(SIGTERM);
    for (Station* s : {&north, &south}) EXPECT_EQ(s->logger.wait(20000), 0) << read_whole_file(out_path(*s));

    std::vector<activity_row> rows = stored_rows();
    std::map<std::string, int> per_station;
    for (const activity_row& r : rows) {
        // Counted by station, because in a total a row missing from one could be hidden by an
        // extra row of the other.
        ++per_station[r.station];
        EXPECT_EQ(r.channel, 1);
    }
    for (Station* s : {&north, &south})
        EXPECT_EQ(per_station[s->name], lines(*s)) << read_whole_file(log_path(*s)) << read_whole_file(out_path(*s));
    EXPECT_EQ(server.sql("SELECT count(DISTINCT row_key) FROM activity"), std::to_string(rows.size()) + "\n");
}

} // namespace
