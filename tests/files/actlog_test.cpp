// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/actlog.h"

#include "core/freqtext.h"
#include "core/messages.h"
#include "core/state.h"
#include "support/recorder.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Passed to log_line as the current time, so the time stamp and the durations in the expected
// lines are exact text.
constexpr long DESIGN_DATE = 882160141; // Mon Dec 15 04:29:01 1997 UTC

// The log works on globals (log_data, logging, logfiledlg), so SetUp points them at a folder of
// the test's own and gives channel 1 a frequency and a description. Lines for channel 1 on
// 14652000 therefore end in "Calling channel".
class ActLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(svc_heap_create());
        init_scan_data(CHANNEL_COUNT);
        frequency[1] = 14652000;
        svcenter(service[1], "Calling channel");
        std::snprintf(logfiledlg.name, FILE_NAME_LEN, "%s", dir.path("kestravo.log").c_str());
        logging = 1;
    }
    // The flag is global and would stay on for whatever test runs next.
    void TearDown() override { logging = 0; }

    // A squelch break as the signal check opens it.
    void open_record(int32_t channel, uint32_t freq, long start, int32_t mode = MODE_SCAN, uint8_t mod = 0,
                     uint8_t level = 5)
    {
        log_data.channel = channel;
        log_data.frequency = freq;
        log_data.modulation = mod;
        log_data.start = uint32_t(start);
        log_data.mode = mode;
        log_data.strength = level;
    }

    TempDir dir;
};

// Holds the process in UTC for its lifetime and puts the former zone back, since TZ is shared by
// the whole test program.
class Utc {
public:
    Utc()
    {
        const char* tz = std::getenv("TZ");
        // Copied, because the setenv below may invalidate the pointer getenv gave.
        if (tz) old_ = tz;
        // Tells an unset TZ from an empty one; the destructor must unset the first and restore the
        // second.
        had_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~Utc()
    {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string old_;
    bool had_ = false;
};

} // namespace

TEST_F(ActLog, LineFormat)
{
    Utc utc;
    const long now = DESIGN_DATE;
    struct row {
        int32_t channel;
        uint32_t freq;
        long start;
        int32_t mode;
        uint8_t mod;
        uint8_t level;
        const char* line;
    };
    // Frequencies count in units of 10 Hz: 14652000 prints as 0146.52000 MHz. The duration is now
    // less start, so now - 12 gives 12 Secs.
    const row rows[] = {
        {1, 14652000, now - 12, MODE_SCAN, 0, 5,
         "Mon Dec 15 04:29:01 1997 SCAN   f=0146.52000  FM ch=0001 s=05    12 Secs  Calling channel\n"},
        // the channel no longer holds the frequency: no description
        {1, 14652500, now, MODE_MANUAL, 1, 12,
         "Mon Dec 15 04:29:01 1997 MANUAL f=0146.52500 FMn ch=0001 s=12     0 Secs  \n"},
        // past the last channel (a full table in SEARCH)
        {10000, 14652000, now - 99999, MODE_SEARCH, 9, 0,
         "Mon Dec 15 04:29:01 1997 SEARCH f=0146.52000 ??? ch=10000 s=00 99999 Secs  \n"},
        {9999, 2718500, now - 3, MODE_LOAD, 4, 3,
         "Mon Dec 15 04:29:01 1997 LOAD   f=0027.18500 LSB ch=9999 s=03     3 Secs  \n"},
        // unknown mode and modulation numbers; a clock set back gives 0
        {2, 100, now + 60, 42, 200, 1, "Mon Dec 15 04:29:01 1997 ????   f=0000.00100 ??? ch=0002 s=01     0 Secs  \n"},
        {2, 100, now, 7, 7, 1, "Mon Dec 15 04:29:01 1997 ????   f=0000.00100  CW ch=0002 s=01     0 Secs  \n"},
    };
    for (const row& r : rows) {
        open_record(r.channel, r.freq, r.start, r.mode, r.mod, r.level);
        EXPECT_EQ(log_line(now), r.line);
    }
    // No row above checks these two entries. Texts are padded to six characters, which keeps the
    // columns after them in line.
    EXPECT_STREQ(scanmode_text[4], "SET   ");
    EXPECT_STREQ(scanmode_text[9], "");
}

TEST_F(ActLog, LoggingOffTouchesNoFile)
{
    logging = 0;
    open_record(1, 14652000, std::time(nullptr));
    logout();
    EXPECT_FALSE(std::filesystem::exists(logfiledlg.name));
    EXPECT_EQ(log_data.frequency, 14652000u); // still open
}

TEST_F(ActLog, AppendsOneLinePerSignalAndClosesTheRecord)
{
    long now = std::time(nullptr);
    open_record(1, 14652000, now);
    logout();
    // Frequency 0 marks a closed record, which is why the second logout adds nothing.
    EXPECT_EQ(log_data.frequency, 0u);
    logout(); // nothing open: nothing written
    std::string first = read_whole_file(logfiledlg.name);
    // The widths of the fields in order, 90 in all: 24 for the time stamp, 12 for "f=0146.52000",
    // 15 for "Calling channel", 1 for the newline. An ASSERT, as substr(24) below throws on a text
    // shorter than that.
    ASSERT_EQ(first.size(), 24 + 1 + 6 + 1 + 12 + 4 + 8 + 5 + 1 + 5 + 7 + 15 + 1u);
    EXPECT_EQ(first.substr(24), " SCAN   f=0146.52000  FM ch=0001 s=05     0 Secs  Calling channel\n");

    open_record(3, 14500000, now);
    logout();
    std::string both = read_whole_file(logfiledlg.name);
    // The first line must survive unchanged in front, which shows the file is appended to and not
    // rewritten.
    EXPECT_EQ(both.substr(0, first.size()), first);
    EXPECT_EQ(both.substr(first.size() + 24), " SCAN   f=0145.00000  FM ch=0003 s=05     0 Secs  \n");
}

TEST_F(ActLog, SignalHeardBeforeLoggingWasOnKeepsItsFullDuration)
{
    logging = 0;
    open_record(1, 14652000, std::time(nullptr) - 30);
    logging = 1;
    logout();
    // The duration comes from the record's own start, not from when logging went on. Up to two
    // seconds more allow for the clock moving on during the test.
    EXPECT_GE(log_data.elapsed, 30u);
    EXPECT_LE(log_data.elapsed, 32u);
    EXPECT_NE(read_whole_file(logfiledlg.name).find(" Secs  Calling channel\n"), std::string::npos);
}

// A folder that is gone (an unmounted disk, a folder rotated away): the
// lines wait, said once, and are written in order when the folder is back.
TEST_F(ActLog, LinesWaitWhileTheFolderIsMissingAndAreWrittenInOrder)
{
    Recorder port;
    const std::string path = dir.path("logs/kestravo.log");
    std::snprintf(logfiledlg.name, FILE_NAME_LEN, "%s", path.c_str());
    const long now = std::time(nullptr);
    for (int ch = 1; ch <= 3; ++ch) {
        open_record(ch, 14652000 + uint32_t(ch), now);
        logout();
        EXPECT_EQ(log_data.frequency, 0u); // the record is closed all the same
    }
    // Returns how many lines still wait after another attempt, here the three from the loop.
    EXPECT_EQ(retry_log_lines(), 3u);
    auto said = [&](const std::string& part) {
        int n = 0;
        for (const std::string& t : port.texts(UM_SHOW_MESSAGE)) n += t.find(part) != std::string::npos;
        return n;
    };
    // Three logouts and one retry have failed by now, yet they make a single message.
    EXPECT_EQ(said("Cannot write the activity log " + path + ": No such file or directory; its lines wait in memory"),
              1);
    std::filesystem::create_directories(dir.path("logs"));
    open_record(4, 14652004, now);
    logout();
    EXPECT_EQ(retry_log_lines(), 0u);
    // The count covers the three lines that waited and the new one behind them.
    EXPECT_EQ(said("Activity log writable again: 4 lines written to " + path), 1);
    const std::string text = read_whole_file(path);
    size_t at = 0;
    for (const char* ch : {"ch=0001", "ch=0002", "ch=0003", "ch=0004"}) {
        // Each search starts at the match before it, so a line out of order is not found.
        size_t found = text.find(ch, at);
        ASSERT_NE(found, std::string::npos) << text;
        at = found;
    }
    // A second outage is said again.
    std::filesystem::rename(dir.path("logs"), dir.path("logs.1"));
    open_record(5, 14652005, now);
    logout();
    // The recorder keeps the messages of the whole test, so 2 is the first outage plus this one.
    EXPECT_EQ(said("Cannot write the activity log"), 2);
    std::filesystem::create_directories(dir.path("logs"));
    // The waiting lines live outside the fixture, so the fifth is written here before the test
    // ends.
    EXPECT_EQ(retry_log_lines(), 0u);
}
