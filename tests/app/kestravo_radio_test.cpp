// SPDX-License-Identifier: GPL-3.0-or-later
// kestravo-radio, run as a program: its output and exit codes.
#include "core/profile.h"
#include "core/state.h"
#include "os/profile_store.h"
#include "support/pty_peer.h"
#include "support/rigctld.h"
#include "support/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace {

// Runs the built kestravo-radio program and checks its exit status, standard output and standard
// error. A test composes an argument string, RadioTool::run passes it through a shell, and the
// returned Outcome is judged. The tests expect 0 for success, 1 when the port or server cannot be
// reached, 2 for a wrong command line, 3 for a silent radio and 4 for a command the radio refuses
// or cannot offer. Where a radio is needed, a PtyPeer or a Rigctld server plays it, and its
// address goes into the arguments.
struct Outcome {
    int rc;
    std::string out, err;
};

class RadioTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without the variable the tool is looked for in the current directory, which suits a run
        // from the build directory.
        const char* build = std::getenv("KESTRAVO_BUILD_DIR");
        tool = std::string(build ? build : ".") + "/kestravo-radio";
    }

    // Runs the tool with `args` (no shell quoting needed for these tests).
    Outcome run(const std::string& args)
    {
        // popen hands back one stream, so standard error goes through a file. The shell truncates
        // it at each run, and r.err holds the messages of that run alone.
        std::string err_path = dir.path("stderr");
        // XDG_CONFIG_HOME points into the test's own directory, so a profile of the user running
        // the tests cannot change the results. The shell splits args into words, and an empty args
        // starts the tool without arguments.
        std::string cmd =
            "XDG_CONFIG_HOME='" + dir.path("config") + "' '" + tool + "' " + args + " 2>'" + err_path + "'";
        // The -1 stays when popen fails. It is no possible exit status, so a test's comparison of
        // rc then fails.
        Outcome r{-1, {}, {}};
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return r;
        char buf[256];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
        // pclose waits for the command to end, so the error file is complete when it is read
        // below.
        int status = pclose(p);
        r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = read_whole_file(err_path);
        return r;
    }

    TempDir dir;
    std::string tool;
};

} // namespace

TEST_F(RadioTool, HelpExplainsItself)
{
    Outcome r = run("--help");
    EXPECT_EQ(r.rc, 0);
    // rfind with position 0 can match nowhere but at the start, so this is a starts-with test.
    EXPECT_EQ(r.out.rfind("Usage: kestravo-radio", 0), 0u);
    EXPECT_NE(r.out.find("Exit status"), std::string::npos);
}

TEST_F(RadioTool, SimulatedRadioActions)
{
    // The expected texts pin the output format: 29.6 comes out as 0029.60000, the mode is FM when
    // none is given, usb is printed as USB, and channel 7 as 0007.
    struct Case {
        const char* args;
        const char* out;
    } cases[] = {
        {"--protocol none get-freq", "0000.00000 FM\n"},
        {"--protocol none set-freq 146.52 AM", "0146.52000 AM\n"},
        {"--protocol none set-freq 29.6", "0029.60000 FM\n"},
        {"--protocol none store-mem 7 1296.1 usb", "0007 1296.10000 USB\n"},
        {"--protocol none signal", "0\n"},
        {"--protocol none listen 0.1", ""},
        {"--protocol none --pace fixed get-freq", "0000.00000 FM\n"},
        {"--protocol none --pace design get-freq", "0000.00000 FM\n"}, // the old name of fixed
        {"--pace fast --protocol none get-freq", "0000.00000 FM\n"},
        {"--protocol none --settle 1000 signal", "0\n"},
    };
    for (const Case& c : cases) {
        Outcome r = run(c.args);
        EXPECT_EQ(r.rc, 0) << c.args << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.args;
    }
    // Just the four-digit channel at the start is checked; what the simulated memory holds is left
    // open.
    Outcome r = run("--protocol none read-mem 12");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.out.rfind("0012 ", 0), 0u) << r.out;
}

TEST_F(RadioTool, WrongCommandLinesExitWithTwo)
{
    // Some entries lie one step outside a limit: --settle 1001 fails here while 1000 passes above.
    // Lines naming /dev/x must give 2 and not the 1 of a port that cannot be opened, so they are
    // refused for their options.
    for (const char* args :
         {"", "frob", "--protocol icom get-freq", "--protocol none set-freq 14x", "--protocol none set-freq 146.52 XYZ",
          "--protocol none set-freq 123456.5", "--protocol none read-mem", "--protocol none read-mem 10001",
          "--slot 9 get-freq", "--protocol none --slot 2 get-freq",
          "--protocol kenwood --port /dev/x --baud 1000 signal", "--protocol none listen -1",
          "--profile /nonexistent/KESTRAVO.INI get-freq", "--protocol optoscan --port /dev/x read-mem 1",
          "--protocol none --pace slow get-freq", "--protocol none get-freq --pace",
          "--protocol none --settle 1001 get-freq", "--protocol none --settle -1 get-freq",
          "--protocol none --settle 2x get-freq",
          "--protocol none --signal-detect software get-freq", "--protocol none --signal-detect loud get-freq",
          "--protocol hamlib --port /dev/x get-freq", "--protocol icom --port /dev/x --model 3042 get-freq",
          "--protocol hamlib --model 987654 --port /dev/x get-freq", "--protocol hamlib --model x get-freq"}) {
        Outcome r = run(args);
        EXPECT_EQ(r.rc, 2) << args;
        EXPECT_NE(r.err.find("Try kestravo-radio --help."), std::string::npos) << args;
        EXPECT_EQ(r.out, "") << args;
    }
}

TEST_F(RadioTool, HamlibModelsAndARigctlServer)
{
    Outcome r = run("--list-models ic-r86");
    EXPECT_EQ(r.rc, 0);
    // The whole output is compared, so the lower-case ic-r86 has to match without regard to case
    // and list a single model.
    EXPECT_EQ(r.out, "  3079  Icom IC-R8600\n");

    Rigctld server;
    std::string why;
    // The skip comes after the model list check, which needs no server and so runs on machines
    // without one.
    if (!server.start(why)) GTEST_SKIP() << why;
    const std::string radio = "--protocol hamlib --model 2 --port " + server.address() + " ";
    r = run(radio + "set-freq 162.55 FMw");
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "0162.55000 FMw\n");
    // This is a new process, so the frequency and mode set by the run before must come back from
    // the server.
    EXPECT_EQ(run(radio + "get-freq").out, "0162.55000 FMw\n");
    r = run(radio + "read-mem 1");
    EXPECT_EQ(r.rc, 4);
    EXPECT_NE(r.err.find("A radio reached through a rigctl server offers Hamlib no memory channels"),
              std::string::npos)
        << r.err;
    // The arguments stay the same and only the server goes away, so the change from success to
    // exit status 1 is due to the missing server.
    server.stop();
    r = run(radio + "get-freq");
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("Nothing answers for the Hamlib radio Hamlib NET rigctl at " + server.address()),
              std::string::npos)
        << r.err;
}

TEST_F(RadioTool, PortThatCannotBeOpenedExitsWithOne)
{
    Outcome r = run("--protocol icom --port /nonexistent/ttyUSB3 --baud 9600 get-freq");
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("Cannot open /nonexistent/ttyUSB3: No such file or directory"), std::string::npos) << r.err;
}

TEST_F(RadioTool, RadioOnAPortAnswersOrNot)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.ok());
    std::string radio = "--protocol none --port " + peer.path() + " --baud 19200 ";
    Outcome silent = run(radio + "get-freq");
    EXPECT_EQ(silent.rc, 3);
    EXPECT_NE(silent.err.find("Radio Not Responding...."), std::string::npos) << silent.err;
    EXPECT_NE(silent.err.find("the radio does not answer"), std::string::npos) << silent.err;
    // Four queries of five bytes make the 20 expected, so the tool asks four times before it gives
    // up. The length is given because the text would otherwise end at its first zero byte. Reading
    // also empties the line for the next run.
    EXPECT_EQ(peer.receive_until_quiet(20), std::string("junk\0junk\0junk\0junk\0", 20));

    // Now the peer answers the first query, so one step is enough for the run to succeed.
    peer.play({{"query", std::string("junk\0", 5), "*"}});
    Outcome answered = run(radio + "get-freq");
    EXPECT_EQ(peer.finish(), std::vector<std::string>{});
    EXPECT_EQ(answered.rc, 0) << answered.err;
    EXPECT_EQ(answered.out, "0000.00000 FM\n");
}

TEST_F(RadioTool, TakesTheRadioSlotFromTheProfile)
{
    std::string profile = dir.path("KESTRAVO.INI");
    {
        // The block closes the store before the tool starts, so the tool finds a finished file.
        ProfileStore s;
        ASSERT_TRUE(s.open(profile));
        // The keys count slots from 0 and --slot counts from 1, so PROT2, COMM2 and CHAN2 describe
        // --slot 3. With 20 as the last channel, read-mem 20 passes and 21 is a usage error.
        uint16_t local = PROT_LOCAL, no_port = 0;
        int32_t last_channel = 20;
        s.write_data(PROFILE_APP, "PROT2", &local, 2);
        s.write_data(PROFILE_APP, "COMM2", &no_port, 2);
        s.write_data(PROFILE_APP, "CHAN2", &last_channel, 4);
        ASSERT_TRUE(s.close());
    }
    Outcome inside = run("--profile " + profile + " --slot 3 read-mem 20");
    EXPECT_EQ(inside.rc, 0) << inside.err;
    Outcome outside = run("--profile " + profile + " --slot 3 read-mem 21");
    EXPECT_EQ(outside.rc, 2);
    EXPECT_NE(outside.err.find("channels 0 to 20"), std::string::npos) << outside.err;
}

// A radio that refuses (ICOM NG) is not a success: the tool prints no result
// and exits with 4.
TEST_F(RadioTool, RefusedCommandExitsWithFourAndPrintsNothing)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.ok());
    // Both frames contain a zero byte, so their lengths 7 and 6 are given; without them the
    // strings would end there.
    const std::string select = std::string("\xFE\xFE\x08\x00\x08\x12\xFD", 7);
    const std::string ng = std::string("\xFE\xFE\x00\x08\xFA\xFD", 6);
    std::vector<PtyPeer::Step> steps;
    // The script holds four selects, all refused, and no step for the frequency: the tool must
    // give up before it writes to the channel.
    for (int send = 1; send <= 4; ++send) steps.push_back({"select 12", select, ng});
    peer.play(steps);
    Outcome r = run("--protocol icom --port " + peer.path() + " --baud 19200 --address 08 store-mem 12 146.52 FM");
    EXPECT_EQ(peer.finish(), std::vector<std::string>{});
    EXPECT_EQ(r.rc, 4) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("refused"), std::string::npos) << r.err;
}

// Commands the radio does not acknowledge are checked by reading back: a
// silent radio is not a success.
TEST_F(RadioTool, UnacknowledgedCommandsOfASilentRadioFail)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.ok());
    for (const char* action : {"set-freq 146.52", "store-mem 5 146.52 FM", "signal"}) {
        for (const char* protocol : {"kenwood", "aor8000"}) {
            std::string args =
                std::string("--protocol ") + protocol + " --port " + peer.path() + " --baud 19200 " + action;
            Outcome r = run(args);
            EXPECT_EQ(r.rc, 3) << args << ": " << r.err;
            EXPECT_EQ(r.out, "") << args;
            // Takes what this run sent off the line, so it does not pile up in the terminal while
            // the remaining combinations run.
            peer.receive_until_quiet(20);
        }
    }
}

TEST_F(RadioTool, AChannelBeyondTheProtocolsRangeIsAUsageError)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.ok());
    Outcome r = run("--protocol aor8000 --port " + peer.path() + " read-mem 1000");
    EXPECT_EQ(r.rc, 2) << r.err;
    EXPECT_NE(r.err.find("0 to 999"), std::string::npos) << r.err;
    // Nothing arrived at the peer: the channel is checked against the protocol's range before a
    // byte is sent.
    EXPECT_EQ(peer.receive_until_quiet(20), "");
}
