// SPDX-License-Identifier: GPL-3.0-or-later
// kestravo-logger run as a program against the simulated ICOM and Kenwood
// radios with a signal plan: what it logs, stores, saves and says.
#include "core/state.h"
#include "files/activity_store.h"
#include "support/child_process.h"
#include "support/dbf_bytes.h"
#include "support/end_to_end.h"
#include "support/rigctld.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Channels 1 and 3 carry a signal, channel 2 does not; a break is given up
// after one second, so the scan comes round again and again.
const char* const frequency_file = "RESUME ON\n"
                                   "RESUME 1\n"
                                   "1 0146.52000 FM\n"
                                   "2 0145.50000 FM\n"
                                   "3 0446.00625 FM\n";
const std::vector<std::string> signal_plan = {"--signal", "146.52=7", "--signal", "446.00625=5"};

// The count field of each channel line of a saved frequency file.
std::map<int, int> saved_counts(const std::string& text)
{
    std::map<int, int> counts;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        int ch, count;
        std::string freq, mod;
        if (words >> ch >> freq >> mod >> count) counts[ch] = count;
    }
    return counts;
}

// True while a program holds the terminal in exclusive mode; what a user
// sees as "Device or resource busy" (root passes the lock, so it is asked).
bool terminal_locked(const std::string& path)
{
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    int locked = 0;
    if (fd < 0 || ioctl(fd, TIOCGEXCL, &locked) != 0) locked = -1;
    if (fd >= 0) close(fd);
    return locked != 0;
}

class Logger : public EndToEnd {
protected:
    void SetUp() override
    {
        EndToEnd::SetUp();
        logger_tool = built_tool("kestravo-logger");
        ASSERT_FALSE(logger_tool.empty()) << "kestravo-logger not found through KESTRAVO_BUILD_DIR";
        write_whole_file(dir.path("f.frq"), frequency_file);
    }

    std::vector<std::string> env() const
    {
        return {"XDG_STATE_HOME=" + dir.path("state"), "XDG_CONFIG_HOME=" + dir.path("config"),
                "KESTRAVO_COM1=" + sim.path()};
    }

    // Starts a logger on the simulator; its output goes to `out`.
    void start_logger(ChildProcess& child, std::vector<std::string> args, const std::string& out = "out")
    {
        args.insert(args.end(), {"--log", dir.path("kestravo.log"), "--mode", "scan", dir.path("f.frq")});
        ASSERT_TRUE(child.start(logger_tool, args, env(), dir.path(out)));
    }

    // Runs a logger to its end: its exit status and output.
    int run_logger(const std::vector<std::string>& args, std::string& out)
    {
        ChildProcess child;
        std::remove(dir.path("once").c_str());
        if (!child.start(logger_tool, args, env(), dir.path("once"))) return -3;
        int rc = child.wait(20000);
        out = read_whole_file(dir.path("once"));
        return rc;
    }

    std::string log() const { return read_whole_file(dir.path("kestravo.log")); }
    std::string output(const std::string& name = "out") const { return read_whole_file(dir.path(name)); }

    bool logged(int lines)
    {
        return wait_until([&] { return count_lines_with(log(), " Secs") >= lines; });
    }

    std::vector<activity_row> stored_rows(const std::string& store)
    {
        auto s = make_activity_store(store, true);
        std::string error;
        StoreFailure failure;
        std::vector<activity_row> rows;
        EXPECT_TRUE(s->open(error, failure)) << error;
        EXPECT_TRUE(s->read({}, rows, error)) << error;
        return rows;
    }

    // The log lines name exactly the channels with a signal.
    static void check_lines(const std::string& text)
    {
        const int lines = count_lines_with(text, " Secs");
        EXPECT_GT(lines, 0);
        EXPECT_EQ(count_lines_with(text, "ch=0002"), 0) << text;
        EXPECT_EQ(count_lines_with(text, "ch=0001 s=07") + count_lines_with(text, "ch=0003 s=05"), lines) << text;
        EXPECT_EQ(count_lines_with(text, "f=0146.52000") + count_lines_with(text, "f=0446.00625"), lines) << text;
    }

    // One row per log line, each with its own key; with `exact`, the rows
    // and the saved counts name only the channels with a signal.
    void check_logged_channels(const std::string& store, bool exact = true)
    {
        const std::string text = log();
        if (exact) check_lines(text);
        std::vector<activity_row> rows = stored_rows(store);
        EXPECT_EQ(int(rows.size()), count_lines_with(text, " Secs"));
        std::set<std::string> keys;
        for (const activity_row& r : rows) {
            keys.insert(r.key);
            EXPECT_EQ(r.mode, "SCAN");
            EXPECT_EQ(r.station, "test-station");
            EXPECT_NE(text.find(" " + r.modulation + " ch="), std::string::npos) << r.modulation;
            if (exact)
                EXPECT_TRUE((r.channel == 1 && r.frequency == 14652000 && r.signal == 7) ||
                            (r.channel == 3 && r.frequency == 44600625 && r.signal == 5))
                    << r.channel << " " << r.frequency;
        }
        EXPECT_EQ(keys.size(), rows.size());

        std::map<int, int> counts = saved_counts(read_whole_file(dir.path("f.frq")));
        EXPECT_GT(counts[1], 0);
        EXPECT_GT(counts[3], 0);
        if (exact) EXPECT_EQ(counts[2], 0);
    }

    std::string logger_tool;
};

TEST_F(Logger, WrongCommandLinesExitWithTwo)
{
    for (const char* args :
         {"", "--mode scan", "--mode scan a.frq b.frq", "--mode walk f.frq", "--mode scan --slot 9 f",
          "--mode scan --save-every -1 f", "--mode scan --protocol icom f", "--mode scan --port /dev/x f",
          "--mode scan --store x --no-store f", "--mode scan --profile /nonexistent/KESTRAVO.INI f",
          "--frob --mode scan f", "--mode scan --pace slow f", "--mode scan f --pace",
          "--mode scan --protocol hamlib f", "--mode scan --model 2 f"}) {
        std::vector<std::string> argv;
        std::istringstream words(args);
        for (std::string w; words >> w;) argv.push_back(w);
        std::string out;
        EXPECT_EQ(run_logger(argv, out), 2) << args;
        EXPECT_NE(out.find("Try kestravo-logger --help."), std::string::npos) << args << ": " << out;
    }
}

TEST_F(Logger, NothingToDoEndsBeforeAnyRadioTraffic)
{
    struct Case {
        const char* file;
        const char* mode;
        const char* message;
    } cases[] = {
        {"001 0146.52000  FM 00000 00000 S00 TSTAMP 000000000 PL 0.0 0.0 0.0 NORESUME NOTVALID NOANTEN NODELAY\n",
         "scan", "No valid channels or banks!"},
        {"", "scan", "No valid channels or banks!"},
        {"BANK ON\n", "search", "No valid search banks!"},
    };
    for (const Case& c : cases) {
        write_whole_file(dir.path("g.frq"), c.file);
        std::string out;
        // A port that does not exist would end it with status 1 if it came that far.
        EXPECT_EQ(run_logger({"--protocol", "icom", "--port", dir.path("no-tty"), "--mode", c.mode, "--log",
                              dir.path("kestravo.log"), dir.path("g.frq")},
                             out),
                  4)
            << c.file;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(out.find("Cannot open"), std::string::npos) << out;
    }
    std::string out;
    EXPECT_EQ(run_logger({"--protocol", "none", "--mode", "scan", dir.path("missing.frq")}, out), 3);
    EXPECT_NE(out.find("File Error"), std::string::npos) << out;
}

// The CI-V driver with the OptoScan's level report: a plain ICOM receiver
// shows its squelch only on the carrier-detect line, which a
// pseudo-terminal does not carry.
TEST_F(Logger, CivScanLogsStoresRotatesRecoversAndSavesOnSigterm)
{
    std::vector<std::string> options = {"--protocol", "optoscan"};
    options.insert(options.end(), signal_plan.begin(), signal_plan.end());
    start(options);
    const std::string store = dir.path("state/kestravo/activity.sqlite");
    ChildProcess logger;
    const std::string civ = profile(PROT_OPTOSCAN, 0, 1);
    start_logger(logger, {"--profile", civ, "--slot", "6", "--station", "test-station"});
    ASSERT_TRUE(logged(2)) << output();
    EXPECT_NE(output().find("Scanning " + dir.path("f.frq") + ", logging to " + dir.path("kestravo.log") +
                            ", storing in " + store),
              std::string::npos)
        << output();

    // A second logger on the same port is refused before it makes its store.
    ChildProcess second;
    start_logger(second, {"--profile", civ, "--slot", "6", "--store", dir.path("second.sqlite")}, "second");
    EXPECT_EQ(second.wait(20000), 1);
    EXPECT_NE(output("second").find("Another program may be using it"), std::string::npos) << output("second");
    EXPECT_FALSE(std::filesystem::exists(dir.path("second.sqlite")));

    // Log rotation: the file is moved away, SIGHUP, a new file.
    ASSERT_EQ(std::rename(dir.path("kestravo.log").c_str(), dir.path("kestravo.log.1").c_str()), 0);
    logger.signal(SIGHUP);
    ASSERT_TRUE(wait_until([&] { return output().find("Activity log reopened") != std::string::npos; })) << output();
    ASSERT_TRUE(logged(1)) << output();
    const std::string rotated = read_whole_file(dir.path("kestravo.log.1"));
    check_lines(rotated);

    // A pulled cable: the radio does not answer, then logging goes on.
    sim.command("unplug");
    ASSERT_TRUE(wait_until([&] { return output().find("Radio Not Responding....") != std::string::npos; })) << output();
    sim.command("plug");
    const int before = count_lines_with(log(), " Secs");
    ASSERT_TRUE(logged(before + 2)) << output();

    logger.signal(SIGTERM);
    EXPECT_EQ(logger.wait(20000), 0) << output();
    EXPECT_FALSE(terminal_locked(sim.path())) << "the port was not closed";
    // Both files together hold every break; the store one row for each. A
    // reply that comes late after the cable is back may name another
    // channel, so only the lines before the pull are checked channel by
    // channel.
    const std::string current = log();
    write_whole_file(dir.path("kestravo.log"), rotated + current);
    check_logged_channels(store, false);
}

// With no profile the slot used last is the simulated radio's (address 08,
// carrier-detect line only): --protocol starts from the OptoScan's own
// address, and the radio's level is asked for.
TEST_F(Logger, ProtocolStartsFromItsOwnDefaults)
{
    std::vector<std::string> options = {"--protocol", "optoscan"};
    options.insert(options.end(), signal_plan.begin(), signal_plan.end());
    start(options);
    ChildProcess logger;
    start_logger(logger, {"--protocol", "optoscan", "--port", sim.path(), "--signal-detect", "software", "--no-store"});
    ASSERT_TRUE(logged(2)) << output();
    logger.signal(SIGTERM);
    EXPECT_EQ(logger.wait(20000), 0) << output();
    check_lines(log());
}

// An ICOM without a carrier-detect wire, watched by its squelch and S-meter.
TEST_F(Logger, IcomSoftwareDetectionScansAndLogs)
{
    std::vector<std::string> options = {"--protocol", "icom"};
    options.insert(options.end(), signal_plan.begin(), signal_plan.end());
    start(options);
    ChildProcess logger;
    start_logger(logger, {"--profile", profile(PROT_ICOM, 99, 1), "--slot", "1", "--no-store"});
    ASSERT_TRUE(logged(2)) << output();
    logger.signal(SIGTERM);
    EXPECT_EQ(logger.wait(20000), 0) << output();
    check_lines(log());
}

// Hamlib's dummy radio through rigctld: its squelch opens at every other
// look, so every channel has breaks to log once the first look counts.
TEST_F(Logger, HamlibThroughRigctldScansAndLogs)
{
    Rigctld server;
    std::string why;
    if (!server.start(why)) GTEST_SKIP() << why;
    ChildProcess logger;
    start_logger(logger,
                 {"--protocol", "hamlib", "--model", "2", "--port", server.address(), "--settle", "0", "--no-store"});
    ASSERT_TRUE(logged(2)) << output();
    logger.signal(SIGTERM);
    EXPECT_EQ(logger.wait(20000), 0) << output();
    EXPECT_GT(count_lines_with(log(), " s=07 "), 0) << log();
}

TEST_F(Logger, KenwoodScanSavesEveryFewSecondsAndStoresInAGivenFile)
{
    start({"--protocol", "kenwood", "--signal", "146.52=7", "--signal", "446.00625=5"});
    const std::string store = dir.path("kenwood.sqlite");
    ChildProcess logger;
    start_logger(logger, {"--profile", profile(1, 99, 1), "--slot", "2", "--store", store, "--save-every", "0.02",
                          "--station", "test-station"});
    // Saved while it runs, not only at the end.
    ASSERT_TRUE(wait_until([&] { return saved_counts(read_whole_file(dir.path("f.frq")))[3] > 0; })) << output();
    ASSERT_TRUE(logged(3)) << output();
    logger.signal(SIGINT);
    EXPECT_EQ(logger.wait(20000), 0) << output();
    check_logged_channels(store);
}

// Killed at once after a line, again and again, with the store an SQLite
// file: each row went in before its line.
TEST_F(Logger, KillRightAfterALineLosesNoRow)
{
    start({"--protocol", "kenwood", "--signal", "146.52=7", "--signal", "446.00625=5"});
    const std::string store = dir.path("kill.sqlite");
    const std::vector<std::string> args = {"--profile", profile(1, 99, 1), "--slot",      "2", "--store",
                                           store,       "--station",       "test-station"};
    for (int kill = 0; kill < 3; ++kill) {
        ChildProcess logger;
        start_logger(logger, args);
        const int before = count_lines_with(log(), " Secs");
        ASSERT_TRUE(wait_until([&] { return count_lines_with(log(), " Secs") > before; }, 20000, 1)) << output();
        logger.signal(SIGKILL);
        logger.wait(5000);
    }
    ChildProcess logger;
    start_logger(logger, args);
    ASSERT_TRUE(logged(count_lines_with(log(), " Secs") + 1)) << output();
    logger.signal(SIGTERM);
    EXPECT_EQ(logger.wait(20000), 0) << output();
    const std::string text = log();
    check_lines(text);
    std::vector<activity_row> rows = stored_rows(store);
    EXPECT_EQ(int(rows.size()), count_lines_with(text, " Secs")) << text;
    std::set<std::string> keys;
    for (const activity_row& r : rows) keys.insert(r.key);
    EXPECT_EQ(keys.size(), rows.size());
}

// The log's folder goes away for a while (rotated away, a disk unmounted):
// its lines wait, said once, and are written when it is back; the store
// keeps every row meanwhile.
TEST_F(Logger, LinesWaitWhileTheLogFolderIsMissing)
{
    start({"--protocol", "kenwood", "--signal", "146.52=7", "--signal", "446.00625=5"});
    const std::string store = dir.path("folder.sqlite");
    std::filesystem::create_directories(dir.path("logs"));
    const std::string path = dir.path("logs/kestravo.log");
    ChildProcess logger;
    ASSERT_TRUE(logger.start(logger_tool,
                             {"--profile", profile(1, 99, 1), "--slot", "2", "--store", store, "--log", path, "--mode",
                              "scan", dir.path("f.frq")},
                             env(), dir.path("out")));
    auto lines_in = [](const std::string& file) { return count_lines_with(read_whole_file(file), " Secs"); };
    ASSERT_TRUE(wait_until([&] { return lines_in(path) >= 2; })) << output();
    std::filesystem::rename(dir.path("logs"), dir.path("logs.1"));
    ASSERT_TRUE(wait_until([&] { return output().find("Cannot write the activity log " + path) != std::string::npos; }))
        << output();
    const size_t rows_then = stored_rows(store).size();
    ASSERT_TRUE(wait_until([&] { return stored_rows(store).size() >= rows_then + 2; })) << output();
    std::filesystem::create_directories(dir.path("logs"));
    ASSERT_TRUE(wait_until([&] { return output().find("Activity log writable again") != std::string::npos; }))
        << output();
    logger.signal(SIGTERM);
    EXPECT_EQ(logger.wait(20000), 0) << output();
    EXPECT_EQ(count_lines_with(output(), "Cannot write the activity log"), 1) << output();
    const std::string text = read_whole_file(dir.path("logs.1/kestravo.log")) + read_whole_file(path);
    check_lines(text);
    EXPECT_EQ(int(stored_rows(store).size()), count_lines_with(text, " Secs")) << text;
}

// A service database is looked up only where one is named, never the
// starting folder's freqlist.dbf; one that cannot be opened is said once,
// on a time-stamped line.
TEST_F(Logger, ServiceDatabaseOnlyWhereOneIsNamed)
{
    start({"--protocol", "kenwood", "--signal", "146.52=7"});
    const std::string kenwood = profile(1, 99, 1);
    write_whole_file(dir.path("services.dbf"),
                     dbf::file({{"FREQUENCY", 10}, {"DESCRIPT", 40}}, {{"146.52000", "Calling channel"}}));
    struct Case {
        std::string dbase;
        std::string in_log, said;
        int dbase_lines;
    } cases[] = {
        {"", "", "", 0},
        {dir.path("services.dbf"), " Secs  Calling channel", "DBASE file buffer read complete..", 2},
        {dir.path("missing.dbf"), "", "DBASE file " + dir.path("missing.dbf") + " failed to open!", 1},
    };
    for (const Case& c : cases) {
        std::remove(dir.path("out").c_str());
        std::remove(dir.path("kestravo.log").c_str());
        std::vector<std::string> args = {"--profile", kenwood, "--slot", "2", "--no-store"};
        if (!c.dbase.empty()) args.insert(args.end(), {"--dbase", c.dbase});
        ChildProcess logger;
        start_logger(logger, args);
        ASSERT_TRUE(logged(2)) << output();
        if (!c.in_log.empty()) EXPECT_TRUE(wait_until([&] { return log().find(c.in_log) != std::string::npos; }));
        if (!c.said.empty())
            EXPECT_TRUE(wait_until([&] { return output().find(c.said) != std::string::npos; })) << output();
        logger.signal(SIGTERM);
        EXPECT_EQ(logger.wait(20000), 0) << output();
        const std::string out = output();
        EXPECT_EQ(count_lines_with(out, "DBASE file"), c.dbase_lines) << out;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);)
            EXPECT_NE(line.rfind("DBASE", 0), 0u) << "a line without its time: " << line;
    }
}

TEST_F(Logger, KenwoodSearchRecordsTheHitInTheFirstFreeChannel)
{
    write_whole_file(dir.path("f.frq"), "RESUME ON\nRESUME 1\nBANK ON\n"
                                        "# 0 0146.50000 0146.54000 0000.01000 FM SEARCH\n");
    start({"--protocol", "kenwood", "--signal", "146.52=7"});
    const std::string store = dir.path("search.sqlite");
    ChildProcess logger;
    ASSERT_TRUE(logger.start(logger_tool,
                             {"--profile", profile(1, 99, 1), "--slot", "2", "--pace", "fixed", "--store", store,
                              "--log", dir.path("kestravo.log"), "--mode", "search", dir.path("f.frq")},
                             env(), dir.path("out")));
    ASSERT_TRUE(logged(2)) << output();
    logger.signal(SIGTERM);
    EXPECT_EQ(logger.wait(20000), 0) << output();
    const std::string text = log();
    const int lines = count_lines_with(text, " Secs");
    EXPECT_EQ(count_lines_with(text, " SEARCH f=0146.52000 "), lines) << text;
    EXPECT_EQ(count_lines_with(text, " ch=0000 s=07 "), lines) << text;
    std::vector<activity_row> rows = stored_rows(store);
    EXPECT_EQ(int(rows.size()), lines);
    for (const activity_row& r : rows) EXPECT_EQ(r.mode, "SEARCH");
    std::map<int, int> counts = saved_counts(read_whole_file(dir.path("f.frq")));
    EXPECT_EQ(counts.size(), 1u);
    EXPECT_NEAR(counts[0], lines, 1); // a break stopped before it was counted is still logged
    EXPECT_NE(read_whole_file(dir.path("f.frq")).find("000 0146.52000"), std::string::npos);
}

TEST_F(Logger, StoreThatCannotBeUsedLeavesTheTextLog)
{
    write_whole_file(dir.path("plain-file"), "x");
    const std::string wrong_shape = dir.path("wrong.sqlite");
    {
        // A table of that name, made by something else.
        auto s = make_activity_store(wrong_shape);
        std::string error;
        StoreFailure failure;
        ASSERT_TRUE(s->open(error, failure)) << error;
        s->close();
        int status;
        run_command("sqlite3 " + wrong_shape + " 'DROP TABLE activity; CREATE TABLE activity (hits INTEGER)'", status);
        ASSERT_EQ(status, 0);
    }
    struct Case {
        std::string store, reason;
    } cases[] = {
        {dir.path("plain-file/activity.sqlite"), "cannot open the activity store " + dir.path("plain-file")},
        {"postgresql://localhost:notaport/kestravo", "invalid integer value \"notaport\""},
        {wrong_shape, "has the wrong shape; it lacks: row_key station slot"},
    };
    start({"--protocol", "kenwood", "--signal", "146.52=7"});
    const std::string kenwood = profile(1, 99, 1);
    int lines = 0;
    for (const Case& c : cases) {
        ChildProcess logger;
        std::remove(dir.path("out").c_str());
        start_logger(logger, {"--profile", kenwood, "--slot", "2", "--store", c.store});
        ASSERT_TRUE(wait_until([&] { return output().find("Activity store not used: ") != std::string::npos; }))
            << output();
        EXPECT_NE(output().find(c.reason), std::string::npos) << output();
        lines += 1;
        EXPECT_TRUE(logged(lines)) << output();
        logger.signal(SIGTERM);
        EXPECT_EQ(logger.wait(20000), 0) << output();
        lines = count_lines_with(log(), " Secs");
    }
}

} // namespace
