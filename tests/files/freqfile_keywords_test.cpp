// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/freqfile_fixture.h"

#include <sstream>

namespace {

// Feeds keyword lines to readfile and checks both the result code and what the reader sends to the
// window. traffic() turns the recorder's entries into short strings, which the table of cases
// lists in full. Other tests check the option variables that change during the read, the order of
// posted commands, and the keywords that are accepted without effect.
class KeywordTest : public FreqFileTest {
protected:
    // What the lines sent to the window, message-line texts left out.
    std::vector<std::string> traffic() const
    {
        // Indexed by the action number in mp1, so the order of these names must follow the
        // recorder's numbering, 0 to 4.
        static const char* actions[] = {"check", "select", "enable", "text", "enter"};
        std::vector<std::string> out;
        for (const Recorded& r : rec.all()) {
            std::ostringstream s;
            if (r.kind == Recorded::PostCommand)
                s << "cmd " << r.id << " " << r.mp2;
            else if (r.kind == Recorded::Control)
                s << "ctl " << r.id << " " << actions[r.mp1] << " "
                  << (r.text.empty() ? std::to_string(r.mp2) : r.text);
            else if (r.kind == Recorded::Post && r.id != UM_SHOW_MESSAGE)
                s << "post " << r.id;
            else
                continue;
            out.push_back(s.str());
        }
        return out;
    }
};

// The line is given without its line end, which the test adds. An empty traffic list means that
// the window must receive nothing but message-line texts.
struct KeywordCase {
    const char* line;
    int result;
    std::vector<std::string> traffic;
};

// The second number is 3 in the upper 16 bits, which is 196608 in decimal.
const std::string dbname_cmd = "cmd 308 " + std::to_string(3L << 16);
const std::string options = "post " + std::to_string(UM_SHOW_OPTIONS);

// The rows fix details that are easy to break. BANK with an unknown word is accepted without
// effect. CLEAR compares whole words, so TIMES fails where TIME works. Decimals past the fifth are
// dropped: 0146.5200099 gives 14652000. A missing parameter is READ_MISSING for BANK, CHANNEL,
// DBNAME, DELAY and M, but READ_RANGE for F, PRIORITY and RESUME.
const KeywordCase keyword_cases[] = {
    {"ACK", READ_OK, {options}},
    {"MODE", READ_OK, {options}},
    {"BANK on", READ_OK, {options}},
    {"BANK OFF", READ_OK, {options}},
    {"BANK maybe", READ_OK, {}},
    {"BANK", READ_MISSING, {}},
    {"CHANNEL 0042", READ_OK, {"cmd 412 42"}},
    {"CHANNEL 123456", READ_OK, {"cmd 412 1234"}}, // as many digits as the field holds,
    {"CHANNEL", READ_MISSING, {}},
    {"CHANNEL 4x", READ_RANGE, {}},
    {"CLEAR", READ_OK, {"cmd 314 0"}},
    {"CLEAR all", READ_OK, {"cmd 314 0"}},
    {"CLEAR Service", READ_OK, {"cmd 310 0"}},
    {"CLEAR COUNTS", READ_OK, {"cmd 311 0"}},
    {"CLEAR TIME", READ_OK, {"cmd 312 0"}},
    {"CLEAR SIGNAL", READ_OK, {"cmd 313 0"}},
    {"CLEAR TIMES", READ_RANGE, {}},
    {"DBNAME other.dbf", READ_OK, {dbname_cmd}},
    {"DBNAME", READ_MISSING, {}},
    {"F 0146.52", READ_OK, {"cmd 411 14652000"}},
    {"F 0146.5200099", READ_OK, {"cmd 411 14652000"}},
    {"F", READ_RANGE, {}},
    {"F 146,52", READ_RANGE, {}},
    {"HALT", READ_OK, {"cmd 100 0"}},
    {"MANUAL", READ_OK, {"cmd 100 0"}},
    {"SCAN", READ_OK, {"cmd 101 0"}},
    {"SEARCH", READ_OK, {"cmd 102 0"}},
    {"LOAD", READ_OK, {"cmd 103 0"}},
    {"QUIT", READ_OK, {"cmd 294 0"}},
    {"SORT", READ_OK, {"cmd 304 0"}},
    {"M am", READ_OK, {"cmd 413 3"}},
    {"M", READ_MISSING, {}},
    {"M ???", READ_RANGE, {}},
    {"MEMORY", READ_OK, {options}},
    {"VFO", READ_OK, {options}},
    {"PRIORITY ON", READ_OK, {options}},
    {"PRIORITY off", READ_OK, {options}},
    {"PRIORITY 0123", READ_OK, {"cmd 410 123"}},
    {"PRIORITY 12a", READ_RANGE, {}},
    {"PRIORITY", READ_RANGE, {}},
    {"RESUME on", READ_OK, {options}},
    {"RESUME OFF", READ_OK, {options}},
    {"RESUME 30", READ_OK, {"post 4114"}},
    {"RESUME 10000", READ_RANGE, {}},
    {"RESUME 123456789012345678901234567890", READ_RANGE, {}},
    {"RESUME -1", READ_RANGE, {}},
    {"RESUME", READ_RANGE, {}},
    {"DELAY 5", READ_OK, {}},
    {"DELAY", READ_MISSING, {}},
    {"DELAY 10000", READ_RANGE, {}},
    {"DELAY -1", READ_RANGE, {}},
    {"NOACK anything at all", READ_OK, {}},
    {"Frobnicate", READ_UNKNOWN, {}},
};

TEST_F(KeywordTest, EachKeywordPostsWhatItShould)
{
    for (const KeywordCase& c : keyword_cases) {
        SCOPED_TRACE(c.line);
        // The tables and options carry over from row to row; the recorder is emptied so that each
        // comparison sees its own line's traffic.
        rec.clear();
        EXPECT_EQ(read(std::string(c.line) + "\n"), c.result);
        EXPECT_EQ(traffic(), c.traffic);
    }
}

TEST_F(KeywordTest, OptionsChangeAtOnce)
{
    // Values different from the VFO limits, so the checks below can tell that MEMORY took its
    // range from these two.
    radio_memory_min = 5;
    radio_memory_max = 99;
    ASSERT_EQ(read("bank on\nDelay 7\nPDELAY x\nRESUME 30\nresume on\npriority on\nMODE\nNOACK\n"
                   "MEMORY\nDBNAME /data/other.dbf\n"),
              READ_OK);
    EXPECT_EQ(bankmode, 101);
    // The file gives seconds and the variable holds milliseconds: 7 becomes 7000.
    EXPECT_EQ(scan_delay, 7000);
    // A word without digits after PDELAY does not stop the read, and the interval is 0 afterwards.
    EXPECT_EQ(priority_interval, 0);
    // The later "resume on" sets the switch and leaves the interval of 30 alone.
    EXPECT_EQ(resume_interval, 30);
    EXPECT_EQ(resume_on, 1);
    EXPECT_EQ(priority_on, 1);
    // MODE is what clears this: NOACK has no effect, as the test of ignored keywords shows.
    EXPECT_EQ(ack, 0);
    EXPECT_EQ(memory_select, 0);
    EXPECT_EQ(minmemory, 5);
    EXPECT_EQ(maxmemory, 99);
    EXPECT_STREQ(dbfiledlg.name, "/data/other.dbf");

    // Reverses the switches in a second read, so values that merely happened to match the defaults
    // cannot pass both halves.
    ASSERT_EQ(read("VFO\nBANK OFF\nACK\nRESUME OFF\nPRIORITY OFF\n"), READ_OK);
    EXPECT_EQ(memory_select, 1);
    EXPECT_EQ(minmemory, 0);
    EXPECT_EQ(maxmemory, CHANNEL_COUNT);
    EXPECT_EQ(bankmode, 0);
    EXPECT_EQ(ack, 1);
    EXPECT_EQ(resume_on, 0);
    EXPECT_EQ(priority_on, 0);
}

TEST_F(KeywordTest, CommandsArePostedInFileOrder)
{
    ASSERT_EQ(read("SCAN\nF 0146.52\nHALT\n"), READ_OK);
    EXPECT_EQ(traffic(),
              (std::vector<std::string>{"cmd 101 0", "cmd 411 14652000", "cmd 100 0"}));
}

TEST_F(KeywordTest, TheOtherKeywordsAreReadAndIgnored)
{
    const char* ignored[] = {"BAUD",     "CD",    "COM1",     "COM2",   "DBASE", "DIR",      "DMAX",  "DMIN",
                             "FK1",      "FK2",   "FK3",      "FK4",    "FK5",   "FK6",      "FK7",   "FK8",
                             "FK9",      "FK10",  "FILENAME", "GOTO",   "HELP",  "INC",      "LOG",   "LOGNAME",
                             "LPT1",     "LPT2",  "MAX",      "MAXMEM", "NOACK", "NOSIGNAL", "PRINT", "PRTLENGTH",
                             "PRTWIDTH", "QFK",   "QSET",     "RECALL", "RESET", "SAVE",     "SET",   "SHELL",
                             "SIGNAL",   "SPEED", "START",    "STOP",   "TXADR"};
    std::string text;
    // Each keyword appears once with three parameters and once bare, so neither surplus nor absent
    // parameters may raise an error.
    for (const char* k : ignored) text += std::string(k) + " 1 2 x\n" + k + "\n";
    EXPECT_EQ(read(text), READ_OK);
    EXPECT_TRUE(traffic().empty());
    // NOACK is in the list, yet acknowledging stays on.
    EXPECT_EQ(ack, 1);
}

} // namespace
