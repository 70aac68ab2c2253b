// SPDX-License-Identifier: GPL-3.0-or-later
// kestravo-channels run as a program: a list into a frequency file and out
// again, and the command lines it refuses.
#include "support/radiosim.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

// Runs kestravo-channels on files in a temporary folder and checks both its messages and the
// frequency file it leaves behind. One test imports bookmarks and exports the result again, so the
// export depends on what the import saved. The other tries wrong arguments and unusable input
// files and then compares the frequency file with its earlier contents. run() merges both output
// streams and adds the exit status when it is not 0. In the fixture, dir has to stay declared
// before frq, whose initializer uses it.
class ChannelsTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        tool = built_tool("kestravo-channels");
        ASSERT_FALSE(tool.empty()) << "kestravo-channels not found through KESTRAVO_BUILD_DIR";
    }

    // Standard output and error, and "exit N" when the status is not 0.
    std::string run(const std::string& args)
    {
        int status;
        std::string out = run_command(tool + " " + args + " 2>&1", status);
        return status == 0 ? out : out + "exit " + std::to_string(WEXITSTATUS(status));
    }

    TempDir dir;
    std::string frq = dir.path("k.frq");
    std::string tool;
};

TEST_F(ChannelsTool, BookmarksIntoAFrequencyFileAndOutToChirp)
{
    // Channel 0 is taken beforehand, so the two imported channels must land on 1 and 2.
    write_whole_file(frq, "* my channels\n000 0146.52000 FM Calling\n");
    write_whole_file(dir.path("bookmarks.csv"), "# Tag name          ;  color\n"
                                                "Air                 ; #c0c0c0\n\n"
                                                "   118100000; Tower ; AM ; 10000; Air\n"
                                                "   118700000; Ground ; AM ; 10000; Air\n"
                                                "   broken\n");
    EXPECT_EQ(run("import gqrx " + dir.path("bookmarks.csv") + " --frq " + frq),
              "Import of " + dir.path("bookmarks.csv") +
                  " (gqrx bookmarks): 3 rows read, 2 channels imported, 1 skipped.\n"
                  "Skipped:\n"
                  "  not a bookmark (fewer than 5 fields): line 6\n"
                  "Scan bank 0 \"Air\": channels 1 to 2\n");
    std::string saved = read_whole_file(frq);
    // The user's comment line and channel 0 must survive the import at the top of the file.
    EXPECT_EQ(saved.rfind("* my channels\n000 0146.52000  FM ", 0), 0u) << saved;
    EXPECT_NE(saved.find("\n001 0118.10000  AM "), std::string::npos) << saved;
    EXPECT_NE(saved.find("NODELAY  Ground \n@   0     1     2 SCAN Air\n"), std::string::npos) << saved;

    // Three channels are written: the one that was there and the two imported.
    EXPECT_EQ(run("export chirp " + dir.path("out.csv") + " --frq " + frq),
              "Export to " + dir.path("out.csv") + " (CHIRP CSV): 3 channels written.\n");
    std::string csv = read_whole_file(dir.path("out.csv"));
    EXPECT_NE(csv.find("\n2,Ground,118.700000,"), std::string::npos) << csv;
}

TEST_F(ChannelsTool, RefusalsLeaveTheFrequencyFileAsItWas)
{
    write_whole_file(frq, "000 0146.52000 FM Calling\n");
    const std::string before = read_whole_file(frq);
    // These are refused for their arguments, with status 2, and a.csv is never created. 10000 is
    // refused as a channel number.
    const std::pair<std::string, std::string> cases[] = {
        {"import chirp a.csv", "--frq FREQUENCY-FILE is missing"},
        {"import kenwood a.csv --frq " + frq, "unknown format \"kenwood\""},
        {"export radioreference a.csv --frq " + frq, "can only be imported"},
        {"export chirp a.csv --start 3 --frq " + frq, "--start and --replace go with import"},
        {"import chirp a.csv --start 10000 --frq " + frq, "is not a channel"},
    };
    for (const auto& [args, why] : cases) {
        std::string out = run(args);
        EXPECT_NE(out.find(why), std::string::npos) << args << "\n" << out;
        EXPECT_NE(out.find("exit 2"), std::string::npos) << args;
    }
    EXPECT_NE(run("import chirp " + dir.path("none.csv") + " --frq " + frq).find("cannot open"), std::string::npos);
    // The length is given because the data starts with a zero byte; without it the string would be
    // empty.
    write_whole_file(dir.path("bin.csv"), std::string("\0\1\2", 3));
    EXPECT_NE(run("import chirp " + dir.path("bin.csv") + " --frq " + frq)
                  .find("not a text file. Nothing was "
                        "imported.\nexit 1"),
              std::string::npos);
    // Read only after the refused imports above, so a change made by one of them would show here.
    EXPECT_EQ(read_whole_file(frq), before);
    EXPECT_NE(run("export chirp a.csv --frq " + dir.path("none.frq")).find("exit 1"), std::string::npos);
}

} // namespace
