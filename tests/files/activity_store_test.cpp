// SPDX-License-Identifier: GPL-3.0-or-later
// The activity store in SQLite and in a throwaway PostgreSQL server: the
// same rows in and out, keys stored once, and the stores that cannot be used.
#include "files/activity_store.h"
#include "support/pg_server.h"
#include "support/radiosim.h"
#include "support/temp_dir.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace {

// Only key, station, start and frequency vary; the other values are fixed so that
// check_round_trip() can compare them literally. The comma and the quotes in the service text show
// that a store passes such characters through unchanged.
activity_row make_row(const std::string& key, const std::string& station, int64_t start, uint32_t freq)
{
    activity_row r;
    r.key = key;
    r.station = station;
    r.slot = 3;
    r.channel = 42;
    r.frequency = freq;
    r.modulation = "FMn";
    r.mode = "SEARCH";
    r.start = start;
    r.duration = 17;
    r.signal = 9;
    r.service = "Fire dept, \"north\"";
    r.audio = "/audio/2026-12-16/213005_0146.52000_ch0042.flac";
    return r;
}

bool open_store(ActivityStore& s, std::string& error, StoreFailure& failure)
{
    return s.open(error, failure);
}

// A failed read is noted as a test failure but the rows got so far are still returned, so a caller
// that indexes the result must check its size or use at().
std::vector<activity_row> read_rows(ActivityStore& s, const activity_filter& f)
{
    std::vector<activity_row> rows;
    std::string error;
    EXPECT_TRUE(s.read(f, rows, error)) << error;
    return rows;
}

// Keeps the order of the rows, so comparing the result checks the sorting as well as the choice of
// rows.
std::vector<std::string> keys(const std::vector<activity_row>& rows)
{
    std::vector<std::string> k;
    for (const auto& r : rows) k.push_back(r.key);
    return k;
}

// Rows go in once however often a batch is written, come out whole and in
// start order, and the filters pick what they name.
void check_round_trip(ActivityStore& s)
{
    std::string error;
    StoreFailure failure;
    // A failed ASSERT leaves only this helper, not the test that called it; the caller goes on
    // with its next line.
    ASSERT_TRUE(open_store(s, error, failure)) << error;
    // Deliberately out of start order: 2000, 1000, 1500. Reading must give a-1, b-1, a-2, which is
    // neither the order of writing nor that of the keys.
    std::vector<activity_row> batch = {make_row("a-2", "north", 2000, 14652000),
                                       make_row("a-1", "north", 1000, 14652000),
                                       make_row("b-1", "south", 1500, 44600625)};
    ASSERT_TRUE(s.write(batch, error)) << error;
    ASSERT_TRUE(s.write(batch, error)) << error; // a retried batch
    ASSERT_TRUE(s.write({make_row("b-2", "south", 3000, 14652000)}, error)) << error;

    // A filter without bounds: four rows come back although the first batch of three was written
    // twice.
    std::vector<activity_row> all = read_rows(s, {});
    EXPECT_EQ(keys(all), (std::vector<std::string>{"a-1", "b-1", "a-2", "b-2"}));
    ASSERT_FALSE(all.empty());
    const activity_row& r = all[0];
    EXPECT_EQ(r.station, "north");
    EXPECT_EQ(r.slot, 3);
    EXPECT_EQ(r.channel, 42);
    EXPECT_EQ(r.frequency, 14652000u);
    EXPECT_EQ(r.modulation, "FMn");
    EXPECT_EQ(r.mode, "SEARCH");
    EXPECT_EQ(r.start, 1000);
    EXPECT_EQ(r.duration, 17u);
    EXPECT_EQ(r.signal, 9);
    EXPECT_EQ(r.service, "Fire dept, \"north\"");
    EXPECT_EQ(r.audio, "/audio/2026-12-16/213005_0146.52000_ch0042.flac");

    // The filter holds the earliest start, the end, the station and the frequency. The start is
    // inclusive and the end exclusive: from 1500 on, b-1 at 1500 is in, while up to 2000, a-2 at
    // 2000 is out. Conditions add up, so south with 14652000 leaves just b-2.
    struct Case {
        activity_filter filter;
        std::vector<std::string> keys;
    } cases[] = {
        {{1500, std::nullopt, "", std::nullopt}, {"b-1", "a-2", "b-2"}},
        {{std::nullopt, 2000, "", std::nullopt}, {"a-1", "b-1"}},
        {{1000, 3000, "north", std::nullopt}, {"a-1", "a-2"}},
        {{std::nullopt, std::nullopt, "", 14652000u}, {"a-1", "a-2", "b-2"}},
        {{std::nullopt, std::nullopt, "south", 14652000u}, {"b-2"}},
        {{std::nullopt, std::nullopt, "east", std::nullopt}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(keys(read_rows(s, c.filter)), c.keys);
    s.close();

    // Opened again: the same rows.
    ASSERT_TRUE(open_store(s, error, failure)) << error;
    EXPECT_EQ(read_rows(s, {}).size(), 4u);
}

TEST(SqliteStore, KeepsRowsOnceAndFilters)
{
    TempDir dir;
    auto s = make_activity_store(dir.path("a.sqlite"));
    check_round_trip(*s);
    // A second store on the same file, opened for reading while the first is still open.
    auto reader = make_activity_store(dir.path("a.sqlite"), true);
    std::string error;
    StoreFailure failure;
    ASSERT_TRUE(reader->open(error, failure)) << error;
    EXPECT_EQ(read_rows(*reader, {}).size(), 4u);
    int status;
    // WAL mode is kept in the database file itself, so the separate sqlite3 process sees what the
    // store has set.
    EXPECT_EQ(run_command("sqlite3 " + dir.path("a.sqlite") + " 'PRAGMA journal_mode'", status), "wal\n");
}

TEST(SqliteStore, DefaultFileUnderTheStateFolderIsMadeOnFirstUse)
{
    TempDir dir;
    // Must come before the path is asked for. The folder does not exist yet, so opening the store
    // has to make the folders as well as the file.
    setenv("XDG_STATE_HOME", dir.path("state").c_str(), 1);
    EXPECT_EQ(default_activity_store_path(), dir.path("state/kestravo/activity.sqlite"));
    auto s = make_activity_store("");
    std::string error;
    StoreFailure failure;
    EXPECT_TRUE(s->open(error, failure)) << error;
    s->close();
    struct stat st;
    EXPECT_EQ(stat(dir.path("state/kestravo/activity.sqlite").c_str(), &st), 0);
    // The environment belongs to the whole process, and later tests must not inherit a folder that
    // is deleted with dir.
    unsetenv("XDG_STATE_HOME");
}

TEST(SqliteStore, StoresThatCannotBeUsedSaySo)
{
    TempDir dir;
    // Used in two ways below: as a file where the path needs a folder, and as a database that is
    // none.
    write_whole_file(dir.path("plain"), "not a database, and longer than a header would be ........................");
    ASSERT_EQ(mkfifo(dir.path("fifo").c_str(), 0600), 0);
    {
        // Opening for writing makes the file and its tables. The block ends the store before the
        // sqlite3 tool changes the file from outside.
        auto s = make_activity_store(dir.path("newer.sqlite"));
        std::string error;
        StoreFailure failure;
        ASSERT_TRUE(s->open(error, failure)) << error;
    }
    {
        auto s = make_activity_store(dir.path("shape.sqlite"));
        std::string error;
        StoreFailure failure;
        ASSERT_TRUE(s->open(error, failure)) << error;
    }
    int status;
    run_command("sqlite3 " + dir.path("newer.sqlite") + " 'UPDATE kestravo_schema SET version = 7'", status);
    // Keeps three of the twelve columns, so the message must name the other nine. The schema
    // version stays right, which shows that the columns are checked as well.
    run_command("sqlite3 " + dir.path("shape.sqlite") +
                    " 'DROP TABLE activity; CREATE TABLE activity (row_key TEXT, station TEXT, slot INTEGER)'",
                status);
    // The reading flag matters for the missing file: a writer would create it, but a reader must
    // fail.
    struct Case {
        std::string store_name;
        bool reading;
        std::string reason;
    } cases[] = {
        {dir.path("plain/a.sqlite"), false, "cannot open the activity store " + dir.path("plain/a.sqlite")},
        {dir.path("plain"), false, "file is not a database"},
        {dir.path("missing.sqlite"), true, "cannot open the activity store " + dir.path("missing.sqlite")},
        // A pipe would hold the open for ever.
        {dir.path("fifo"), true, "cannot open the activity store " + dir.path("fifo") + ": it is no regular file"},
        {dir.path("fifo"), false, "it is no regular file"},
        {dir.path("newer.sqlite"), false, "has activity schema version 7, this program knows version 2"},
        {dir.path("shape.sqlite"), false,
         "the table activity in " + dir.path("shape.sqlite") +
             " has the wrong shape; it lacks: channel frequency_hz modulation mode start_time duration signal service audio_path"},
    };
    for (const Case& c : cases) {
        auto s = make_activity_store(c.store_name, c.reading);
        std::string error;
        // Set to the other value first, so Fatal can only come from open().
        StoreFailure failure = StoreFailure::Retry;
        EXPECT_FALSE(s->open(error, failure)) << c.store_name;
        EXPECT_EQ(failure, StoreFailure::Fatal) << c.store_name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    EXPECT_EQ(read_whole_file(dir.path("plain")).substr(0, 7), "not a d"); // left as it was
}

// A store of version 1 (no audio column) is read as it is, and a writer
// adds the column, keeping the rows.
TEST(SqliteStore, VersionOneStoreGetsTheAudioColumn)
{
    TempDir dir;
    const std::string path = dir.path("v1.sqlite");
    int status;
    run_command("sqlite3 " + path +
                    " \"CREATE TABLE kestravo_schema (version INTEGER NOT NULL); INSERT INTO kestravo_schema VALUES (1);"
                    " CREATE TABLE activity (row_key TEXT PRIMARY KEY, station TEXT NOT NULL, slot INTEGER NOT NULL,"
                    " channel INTEGER NOT NULL, frequency_hz INTEGER NOT NULL, modulation TEXT NOT NULL,"
                    " mode TEXT NOT NULL, start_time INTEGER NOT NULL, duration INTEGER NOT NULL,"
                    " signal INTEGER NOT NULL, service TEXT NOT NULL);"
                    " INSERT INTO activity VALUES ('old', 'north', 1, 2, 1465200000, 'FM', 'SCAN', 500, 3, 4, '')\"",
                status);
    // Stops here if the sqlite3 tool could not build the old store, rather than failing later for
    // a less clear reason.
    ASSERT_EQ(status, 0);
    std::string error;
    StoreFailure failure;
    // The reader has to come before the writer, since the writer upgrades the file and no store of
    // version 1 would be left to read.
    auto reader = make_activity_store(path, true);
    ASSERT_TRUE(reader->open(error, failure)) << error;
    EXPECT_EQ(read_rows(*reader, {}).at(0).audio, "");
    reader->close();
    auto s = make_activity_store(path);
    ASSERT_TRUE(s->open(error, failure)) << error;
    // Start 600 lies after the old row's 500, so the old row is rows[0] and the new one rows[1].
    ASSERT_TRUE(s->write({make_row("new", "north", 600, 14652000)}, error)) << error;
    std::vector<activity_row> rows = read_rows(*s, {});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].key, "old");
    EXPECT_EQ(rows[0].audio, "");
    EXPECT_EQ(rows[1].audio, make_row("new", "", 0, 0).audio);
    // A single line of output also shows that the version row was replaced and not joined by a
    // second one.
    EXPECT_EQ(run_command("sqlite3 " + path + " 'SELECT version FROM kestravo_schema'", status), "2\n");
}

// One server is shared by the whole suite, so tables left by one test are there for the next. Each
// test therefore begins by dropping or remaking the tables it uses.
class PostgresqlStore : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new PgServer;
        // On failure the pointer goes back to null, which SetUp() takes as the sign to skip, with
        // why as the reason shown.
        if (!server->start(why)) {
            delete server;
            server = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        // A skip in SetUp() keeps the test body from running, so the bodies may use server without
        // a check.
        if (!server) GTEST_SKIP() << "no PostgreSQL server for the test: " << why;
    }

    static PgServer* server;
    static std::string why;
};

PgServer* PostgresqlStore::server = nullptr;
std::string PostgresqlStore::why;

TEST_F(PostgresqlStore, KeepsRowsOnceAndFilters)
{
    server->sql("DROP TABLE IF EXISTS activity; DROP TABLE IF EXISTS kestravo_schema");
    // The same factory as for SQLite: a connection string in place of a file path leads to the
    // PostgreSQL store.
    auto s = make_activity_store(server->conninfo());
    check_round_trip(*s);
    EXPECT_EQ(server->sql("SELECT version FROM kestravo_schema"), "2\n");
}

TEST_F(PostgresqlStore, VersionOneStoreGetsTheAudioColumn)
{
    // PostgreSQL's INTEGER ends at 2147483647, so frequency and start time are BIGINT here, while
    // SQLite's INTEGER holds 64 bits anyway.
    server->sql("DROP TABLE IF EXISTS activity; DROP TABLE IF EXISTS kestravo_schema;"
                "CREATE TABLE kestravo_schema (version INTEGER NOT NULL); INSERT INTO kestravo_schema VALUES (1);"
                "CREATE TABLE activity (row_key TEXT PRIMARY KEY, station TEXT NOT NULL, slot INTEGER NOT NULL,"
                " channel INTEGER NOT NULL, frequency_hz BIGINT NOT NULL, modulation TEXT NOT NULL,"
                " mode TEXT NOT NULL, start_time BIGINT NOT NULL, duration INTEGER NOT NULL,"
                " signal INTEGER NOT NULL, service TEXT NOT NULL);"
                "INSERT INTO activity VALUES ('old', 'north', 1, 2, 1465200000, 'FM', 'SCAN', 500, 3, 4, '')");
    std::string error;
    StoreFailure failure;
    auto reader = make_activity_store(server->conninfo(), true);
    ASSERT_TRUE(reader->open(error, failure)) << error;
    EXPECT_EQ(read_rows(*reader, {}).at(0).audio, "");
    // The reader is still open at this point. Changing a table needs an exclusive lock in
    // PostgreSQL, so the upgrade gets through only if the reader holds no transaction open after
    // its read.
    auto s = make_activity_store(server->conninfo());
    ASSERT_TRUE(s->open(error, failure)) << error;
    ASSERT_TRUE(s->write({make_row("new", "north", 600, 14652000)}, error)) << error;
    std::vector<activity_row> rows = read_rows(*s, {});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].audio, "");
    EXPECT_EQ(rows[1].audio, make_row("new", "", 0, 0).audio);
    EXPECT_EQ(server->sql("SELECT version FROM kestravo_schema"), "2\n");
}

TEST_F(PostgresqlStore, StoresThatCannotBeUsedSaySo)
{
    // A foreign table that happens to be called activity, without a version table beside it.
    server->sql("DROP TABLE IF EXISTS activity; DROP TABLE IF EXISTS kestravo_schema;"
                "CREATE TABLE activity (row_key TEXT PRIMARY KEY, hits INTEGER)");
    const std::string good = server->conninfo();
    // The second case takes everything after "host=" from the working string, so it reaches the
    // same server but asks for a database that is not there. What waiting cannot mend is Fatal; a
    // server that cannot be reached may come back and is Retry.
    struct Case {
        std::string store_name;
        StoreFailure failure;
        std::string reason;
    } cases[] = {
        {good, StoreFailure::Fatal, "has the wrong shape; it lacks: station slot channel"},
        {"postgresql://kestravo@/nodb?host=" + good.substr(good.find("host=") + 5), StoreFailure::Fatal,
         "database \"nodb\" does not exist"},
        {"postgresql://[::1:bad", StoreFailure::Fatal, "the connection string is wrong"},
        {"postgresql://kestravo@/postgres?host=/nonexistent-folder&connect_timeout=2", StoreFailure::Retry,
         "cannot reach the activity store postgresql://kestravo@/postgres?host=/nonexistent-folder"},
    };
    for (const Case& c : cases) {
        auto s = make_activity_store(c.store_name);
        std::string error;
        // Starts as the opposite of the expected value, so a store that leaves it unset fails the
        // check.
        StoreFailure failure = c.failure == StoreFailure::Fatal ? StoreFailure::Retry : StoreFailure::Fatal;
        EXPECT_FALSE(s->open(error, failure)) << c.store_name;
        EXPECT_EQ(failure, c.failure) << c.store_name << ": " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // Nothing was changed in the table of the wrong shape.
    EXPECT_EQ(server->sql("SELECT count(*) FROM information_schema.columns WHERE table_name = 'activity'"), "2\n");
    server->sql("DROP TABLE activity; DROP TABLE IF EXISTS kestravo_schema");
}

TEST_F(PostgresqlStore, ServerStoppedFailsTheWriteAndTheNextOpenIsRetried)
{
    server->sql("DROP TABLE IF EXISTS activity; DROP TABLE IF EXISTS kestravo_schema");
    auto s = make_activity_store(server->conninfo());
    std::string error;
    StoreFailure failure;
    ASSERT_TRUE(s->open(error, failure)) << error;
    ASSERT_TRUE(server->stop());
    // The connection was made before the stop, so the loss shows up in the write. The open that
    // follows fails too, but with Retry, as the server may return.
    EXPECT_FALSE(s->write({make_row("k-1", "north", 1, 1)}, error));
    EXPECT_FALSE(s->open(error, failure));
    EXPECT_EQ(failure, StoreFailure::Retry) << error;
    ASSERT_TRUE(server->restart());
    // The same object is opened again: a failed write and a failed open must not leave it
    // unusable.
    ASSERT_TRUE(s->open(error, failure)) << error;
    EXPECT_TRUE(s->write({make_row("k-1", "north", 1, 1)}, error)) << error;
    EXPECT_EQ(server->sql("SELECT count(*) FROM activity"), "1\n");
}

// A server that hangs (every process stopped) holds a write and an open
// only until the store is given up.
TEST_F(PostgresqlStore, HungServerHoldsACallOnlyUntilTheStoreIsGivenUp)
{
    server->sql("DROP TABLE IF EXISTS activity; DROP TABLE IF EXISTS kestravo_schema");
    // Two stores for two places to hang: s is opened before the freeze and gets stuck in its
    // write, late gets stuck in its open.
    auto s = make_activity_store(server->conninfo());
    auto late = make_activity_store(server->conninfo());
    std::string error;
    StoreFailure failure;
    ASSERT_TRUE(s->open(error, failure)) << error;
    ASSERT_TRUE(server->freeze());
    // abandon() has to come from another thread, because the test's own thread is held in the
    // write. The open of late begins only after that write returns, so its abandon() may come
    // before or during the open, and both must end it.
    std::thread give_up([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        s->abandon();
        late->abandon();
    });
    const auto begin = std::chrono::steady_clock::now();
    // EXPECT and not ASSERT until the join: leaving the test early would destroy a running
    // std::thread, which ends the whole program.
    EXPECT_FALSE(s->write({make_row("k-1", "north", 1, 1)}, error));
    EXPECT_NE(error.find("given up"), std::string::npos) << error;
    std::string late_error;
    EXPECT_FALSE(late->open(late_error, failure));
    EXPECT_EQ(failure, StoreFailure::Retry) << late_error;
    // Covers both calls together: about 300 ms until the stores are given up, with ample room for
    // a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    give_up.join();
    server->thaw();
    // A new store, since the other two were given up. Its success shows that the server works
    // again after the thaw.
    auto again = make_activity_store(server->conninfo());
    ASSERT_TRUE(again->open(error, failure)) << error;
    EXPECT_TRUE(again->write({make_row("k-1", "north", 1, 1)}, error)) << error;
}

} // namespace
