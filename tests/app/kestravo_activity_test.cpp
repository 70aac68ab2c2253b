// SPDX-License-Identifier: GPL-3.0-or-later
// kestravo-activity run as a program over a store of known rows.
#include "files/activity_store.h"
#include "support/radiosim.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Runs kestravo-activity against a small store and compares its printed reports, filters and
// refusals with fixed text. SetUp writes four rows before each test, and run() turns a command
// line into one string holding the output and any non-zero exit status. The expected texts are
// worked out by hand from those four rows, so changing a row's time, length or service means
// redoing the sums in several tests. Start times are offsets from the midnight below.
constexpr int64_t DAY = 1797379200; // 2026-12-16 00:00:00 UTC

class ActivityTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        tool = built_tool("kestravo-activity");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with an
        // empty program path or a half-filled store.
        ASSERT_FALSE(tool.empty()) << "kestravo-activity not found through KESTRAVO_BUILD_DIR";
        auto s = make_activity_store(store);
        std::string error;
        StoreFailure failure;
        ASSERT_TRUE(s->open(error, failure)) << error;
        // Frequencies are whole steps of 10 Hz: 14652000 prints as 0146.52000 and 44600625 as
        // 0446.00625. Slot 2, FM, SCAN and signal 7 are the same in all four rows, which is why
        // the listings repeat them.
        auto row = [](std::string key, std::string station, int ch, uint32_t freq, int64_t start, uint32_t secs,
                      std::string service) {
            return activity_row{key, station, 2, ch, freq, "FM", "SCAN", start, secs, 7, service, ""};
        };
        // Row 1's recording is there, row 3's has been deleted since.
        write_whole_file(dir.path("130000_0146.52000_ch0001.flac"), "fLaC");
        auto heard = row("1", "north", 1, 14652000, DAY + 13 * 3600, 10, "Calling, \"simplex\"");
        heard.audio = dir.path("130000_0146.52000_ch0001.flac");
        auto gone = row("3", "south", 3, 44600625, DAY + 14 * 3600, 30, "");
        gone.audio = dir.path("140000_0446.00625_ch0003.flac");
        ASSERT_TRUE(s->write({heard, row("2", "north", 1, 14652000, DAY + 13 * 3600 + 60, 5, "Calling, \"simplex\""),
                              gone,
                              row("4", "south", 1, 14652000, DAY + 23 * 3600, 1, "")},
                             error))
            << error;
    }

    // Output and, when not 0, the exit status.
    std::string run(const std::string& args)
    {
        int status;
        // The reports print local time, so the zone is pinned to UTC to keep the expected hours
        // independent of the machine.
        std::string out = run_command("TZ=UTC " + tool + " --store " + store + " " + args, status);
        return status == 0 ? out : out + "exit " + std::to_string(WEXITSTATUS(status));
    }

    // Must stay declared before store, whose initializer calls dir.path(); members are initialized
    // in declaration order.
    TempDir dir;
    std::string store = dir.path("a.sqlite");
    std::string tool;
};

TEST_F(ActivityTool, BusiestChannelsFirst)
{
    // Rows 1, 2 and 4 share a channel across both stations: 3 hits and 10 + 5 + 1 = 16 seconds.
    // Last heard comes from row 4 at 23:00, yet the service text comes from the earlier rows,
    // because row 4 has none.
    EXPECT_EQ(run("busiest 2"), "  hits  seconds  frequency  mod   ch  last heard                service\n"
                                "     3       16  0146.52000 FM  0001  Wed Dec 16 23:00:00 2026  Calling, \"simplex\"\n"
                                "     1       30  0446.00625 FM  0003  Wed Dec 16 14:00:00 2026  \n");
    // Equal hits: lower frequency first.
    EXPECT_EQ(run("--station south busiest"),
              "  hits  seconds  frequency  mod   ch  last heard                service\n"
              "     1        1  0146.52000 FM  0001  Wed Dec 16 23:00:00 2026  \n"
              "     1       30  0446.00625 FM  0003  Wed Dec 16 14:00:00 2026  \n");
}

TEST_F(ActivityTool, HitsPerHourOfTheDay)
{
    std::string out = run("hours");
    // Bars are scaled so that the busiest hour gets 50 marks: two hits at 13 fill it, and one hit
    // at 14 gives 25. The leading newline ties the match to the start of a line.
    EXPECT_NE(out.find("\n13         2 " + std::string(50, '#') + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n14         1 " + std::string(25, '#') + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n12         0 \n"), std::string::npos) << out;
    // --until is exclusive: row 3 starts exactly at 14:00 and is no longer counted, though its
    // hour is still listed.
    EXPECT_NE(run("--until '2026-12-16 14:00' hours").find("\n14         0 \n"), std::string::npos);
}

TEST_F(ActivityTool, HitsOfOneFrequencyWithinTimes)
{
    // A date alone means its midnight. Row 4 is on this frequency too, but starts at 23:00, the
    // excluded end of the range.
    EXPECT_EQ(run("--since 2026-12-16 --until '2026-12-16 23:00' frequency 146.52"),
              "Wed Dec 16 13:00:00 2026  north        slot 2  ch=0001  0146.52000 FM  SCAN      10 Secs  s=07  "
              "Calling, \"simplex\"\n"
              "Wed Dec 16 13:01:00 2026  north        slot 2  ch=0001  0146.52000 FM  SCAN       5 Secs  s=07  "
              "Calling, \"simplex\"\n");
    // No match is not an error: run() would have added an exit line had the status been other than
    // 0.
    EXPECT_EQ(run("--since 2026-12-17 frequency 146.52"), "");
}

TEST_F(ActivityTool, CsvQuotesWhatNeedsIt)
{
    // The service holds a comma and quotes, so the field is quoted and its inner quotes doubled.
    // Row 2 has no recording and ends in an empty audio field.
    EXPECT_EQ(run("--station north csv"),
              "station,slot,channel,frequency_mhz,modulation,mode,start_utc,duration_s,signal,service,audio\n"
              "north,2,1,146.52000,FM,SCAN,2026-12-16T13:00:00Z,10,7,\"Calling, \"\"simplex\"\"\"," +
                  dir.path("130000_0146.52000_ch0001.flac") +
                  "\n"
                  "north,2,1,146.52000,FM,SCAN,2026-12-16T13:01:00Z,5,7,\"Calling, \"\"simplex\"\"\",\n");
}

TEST_F(ActivityTool, HitsWithTheirRecordings)
{
    // Rows 2 and 4 name no recording and are left out. Row 3 stays, marked as deleted because its
    // file was never made in the folder.
    EXPECT_EQ(run("audio"), "Wed Dec 16 13:00:00 2026  north        slot 2  ch=0001  0146.52000 FM  SCAN      10 Secs  s=07  " +
                                dir.path("130000_0146.52000_ch0001.flac") +
                                "\n"
                                "Wed Dec 16 14:00:00 2026  south        slot 2  ch=0003  0446.00625 FM  SCAN      30 Secs  s=07  " +
                                dir.path("140000_0446.00625_ch0003.flac") + " (deleted)\n");
}

TEST_F(ActivityTool, WrongCommandLinesAndStores)
{
    // Covers missing, unknown and surplus words, a zero count, text left over after a valid date
    // or time, and days the calendar lacks, such as 31 February.
    for (const char* args :
         {"", "walk", "busiest 0", "busiest x", "frequency", "frequency 14x", "csv 3", "--since yesterday csv",
          "--until 2026-13-01 csv", "--frob csv", "--since 2026-12-16x csv", "--since 2026-02-31 csv",
          "--since '2026-12-16 13:05x' csv", "--until '2026-12-16 13:05:61' csv", "--since 2026-04-31 csv"}) {
        std::string out = run(args);
        EXPECT_NE(out.find("Try kestravo-activity --help.\nexit 2"), std::string::npos) << args << ": " << out;
    }
    int status;
    // Calls the tool directly because status 1, a store that cannot be used, has to be told apart
    // from status 2, a wrong command line.
    std::string out = run_command(tool + " --store " + dir.path("none.sqlite") + " csv", status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(out.find("cannot open the activity store " + dir.path("none.sqlite")), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(dir.path("none.sqlite"))); // reading makes nothing
    // A pipe is refused at once rather than waited on for ever.
    ASSERT_EQ(mkfifo(dir.path("fifo").c_str(), 0600), 0);
    // If the tool did block on the pipe, timeout would end it with status 124, so the check for 1
    // fails instead of the test hanging.
    out = run_command("timeout 10 " + tool + " --store " + dir.path("fifo") + " csv", status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(out.find("it is no regular file"), std::string::npos) << out;
}

} // namespace
