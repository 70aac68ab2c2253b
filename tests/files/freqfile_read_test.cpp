// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/freqfile_fixture.h"

namespace {

using ReadTest = FreqFileTest;

// Feeds frequency files to readfile and checks what ends up in the channel, scan bank and search
// bank tables. The first tests cover well-formed records, with old values planted beforehand to
// show what a line resets and what it keeps. The rest cover errors, where the result code, the
// message box and the line number must agree, then files that cannot be read, long lines and odd
// characters, and CHAIN, which reads one file from within another.
struct ChannelCase {
    const char* line;
    uint32_t freq;
    uint8_t mode;
    uint32_t count, duration;
    uint8_t strength;
    uint32_t stamp;
    uint8_t tones[3];
    uint8_t flags;
    const char* description;
};

// Channel 5 starts with ANTEN, tones 1 2 3, the writer's mark, a count and a
// description, so each case shows what a line keeps and what it resets.
const ChannelCase channel_cases[] = {
    {"005 0146.52000 FM", 14652000, 0, 0, 0, 0, 0, {1, 2, 3}, CF_VALID | CF_ANTEN | CF_WRITTEN, ""},
    {"5 0146.52000 AM DELAY Fire dept",
     14652000,
     3,
     0,
     0,
     0,
     0,
     {1, 2, 3},
     CF_VALID | CF_DELAY | CF_ANTEN | CF_WRITTEN,
     "Fire dept"},
    {"5 0000.00000 FM", 0, 0, 0, 0, 0, 0, {1, 2, 3}, CF_ANTEN | CF_WRITTEN, ""},
    {"5 0000.00000 FM 1 2 VALID NODELAY x", 0, 0, 1, 2, 0, 0, {1, 2, 3}, CF_ANTEN | CF_WRITTEN, "x"},
    {"005 0146.52000  FM 00012 00345 S07 TSTAMP 123456789 PL   3.0  0.0 12.0 RESUME   NOTVALID NOANTEN  NODELAY  "
     "Fire dept  ",
     14652000,
     0,
     12,
     345,
     7,
     123456789,
     {3, 0, 12},
     CF_RESUME | CF_WRITTEN,
     "Fire dept"},
    {"5 146.52 ?x 3 4 s300 tstamp 77 pl 3.9 -1 256.5 Resume valid anten delay   two  words ",
     14652000,
     1,
     3,
     4,
     44,
     77,
     {3, 255, 0},
     CF_VALID | CF_RESUME | CF_ANTEN | CF_DELAY | CF_WRITTEN,
     "two  words"},
    {"5 0146.52000 FMw NODELAY", 14652000, 2, 0, 0, 0, 0, {1, 2, 3}, CF_VALID | CF_ANTEN | CF_WRITTEN, ""},
    {"5 0146.52000 USB x y", 14652000, 5, 0, 0, 0, 0, {1, 2, 3}, CF_VALID | CF_ANTEN | CF_WRITTEN, ""},
    {"5\t0146.52000\tLSB\t9\t9\tDELAY\tTabbed\r",
     14652000,
     4,
     9,
     9,
     0,
     0,
     {1, 2, 3},
     CF_VALID | CF_ANTEN | CF_DELAY | CF_WRITTEN,
     "Tabbed"},
};

// Some rows rely on conversions. Strength s300 wraps to 300 - 256 = 44, and the tones 3.9, -1 and
// 256.5 become 3, 255 and 0. A frequency of zero leaves CF_VALID clear even when the line says
// VALID.
TEST_F(ReadTest, ChannelRecordsSetTheirFieldsAndKeepTheRest)
{
    for (const ChannelCase& c : channel_cases) {
        SCOPED_TRACE(c.line);
        // CF_DELAY is set on purpose: a line that does not say DELAY must clear it, while CF_ANTEN
        // stays unless NOANTEN is given.
        c_flags[5] = CF_ANTEN | CF_WRITTEN | CF_DELAY;
        plon[5] = 1;
        ploff1[5] = 2;
        ploff2[5] = 3;
        count[5] = 99;
        strength[5] = 9;
        time_stamp[5] = 99;
        svcenter(service[5], "old text");
        ASSERT_EQ(read(std::string(c.line) + "\n"), READ_OK);
        EXPECT_EQ(frequency[5], c.freq);
        EXPECT_EQ(modulation[5], c.mode);
        EXPECT_EQ(count[5], c.count);
        // Duration is not planted above; its reset shows in the FMw row, which follows a row that
        // stored 4.
        EXPECT_EQ(duration[5], c.duration);
        EXPECT_EQ(strength[5], c.strength);
        EXPECT_EQ(time_stamp[5], c.stamp);
        EXPECT_EQ(plon[5], c.tones[0]);
        EXPECT_EQ(ploff1[5], c.tones[1]);
        EXPECT_EQ(ploff2[5], c.tones[2]);
        EXPECT_EQ(c_flags[5], c.flags);
        EXPECT_EQ(svc_text(service[5]), c.description);
    }
}

TEST_F(ReadTest, DescriptionsAreCutTo79CharactersWithoutTrailingBlanks)
{
    // Two blanks and "b" follow the 78 letters. The cut at 79 keeps one of those blanks, and
    // trimming removes it, which leaves 78.
    std::string cut = std::string(78, 'a');
    ASSERT_EQ(read("5 0146.52000 FM DELAY   " + cut + "  b\n@ 1 2 3 SCAN " + cut + "  b\n"), READ_OK);
    EXPECT_EQ(svc_text(service[5]), cut);
    EXPECT_EQ(svc_text(scanlog[1].service), cut);
}

TEST_F(ReadTest, BankRecords)
{
    // The record for bank 4 has no description, so this text must be emptied rather than kept.
    svcenter(scanlog[4].service, "old");
    ASSERT_EQ(read("@ 3 10 20 NOSCAN Police dept\n"
                   "@ 4 9999 0\n"
                   "@x 99 1 2 Fire\n"
                   "# 7 0146.00000 0148.00000 0000.50000 AM NOSEARCH Air band\n"
                   "#x 8 0001.00000 0002.00000 0000.01000 cw search\n"
                   "# 9 0001.00000 0002.00000 0000.01000 Usb Marine\n"),
              READ_OK);
    EXPECT_EQ(scanlog[3].enabled, 0);
    EXPECT_EQ(scanlog[3].first, 10);
    EXPECT_EQ(scanlog[3].last, 20);
    EXPECT_EQ(svc_text(scanlog[3].service), "Police dept");
    // Without SCAN or NOSCAN a bank is enabled. A first channel above the last one, here 9999 and
    // 0, is accepted as it stands.
    EXPECT_EQ(scanlog[4].enabled, 1);
    EXPECT_EQ(scanlog[4].first, 9999);
    EXPECT_EQ(svc_text(scanlog[4].service), "");
    // Bank 99 is the highest accepted number. The "x" attached to "@" is ignored, as it is after
    // "#".
    EXPECT_EQ(scanlog[99].enabled, 1);
    EXPECT_EQ(svc_text(scanlog[99].service), "Fire");

    EXPECT_EQ(searchlog[7].enabled, 0);
    EXPECT_EQ(searchlog[7].start, 14600000u);
    EXPECT_EQ(searchlog[7].end, 14800000u);
    // A step of 0.5 MHz is 50000 units of 10 Hz.
    EXPECT_EQ(searchlog[7].step, 50000u);
    EXPECT_EQ(searchlog[7].mode, 3);
    EXPECT_EQ(svc_text(searchlog[7].service), "Air band");
    EXPECT_EQ(searchlog[8].enabled, 1);
    EXPECT_EQ(searchlog[8].mode, 7);
    EXPECT_EQ(svc_text(searchlog[8].service), "");
    EXPECT_EQ(searchlog[9].enabled, 1);
    // With no SEARCH or NOSEARCH word, the description begins right after the mode.
    EXPECT_EQ(svc_text(searchlog[9].service), "Marine");
}

struct ErrorCase {
    const char* text;
    int result;
    const char* box;
};

const ErrorCase error_cases[] = {
    {"10000 0146.52000 FM\n", READ_RANGE, "Data out of range on line 1 (file#0)!"},
    {"123456789012345678901234567890 0146.52000 FM\n", READ_RANGE, "Data out of range on line 1 (file#0)!"},
    {"* c\n\n  \n5\n", READ_MISSING, "Line 4 missing required parameters (file#0)!"},
    {"5 0146.52000\n", READ_MISSING, "Line 1 missing required parameters (file#0)!"},
    {"5 10000.00000 FM\n", READ_RANGE, "Data out of range on line 1 (file#0)!"},
    {"5 0146.52000 XYZ\n", READ_RANGE, "Data out of range on line 1 (file#0)!"},
    {"5 0146.52000 FM 1 2 BOGUS\n", READ_UNKNOWN, "Unrecognized keyword on line 1 (file#0)!"},
    {"5 0146.52000 FM 1 2 TSTAMP\n", READ_MISSING, "Line 1 missing required parameters (file#0)!"},
    {"5 0146.52000 FM 1 2 PL 1 2\n", READ_MISSING, "Line 1 missing required parameters (file#0)!"},
    {"@\n", READ_MISSING, "Line 1 missing required parameters (file#0)!"},
    {"@ 100 1 2\n", READ_RANGE, "Data out of range on line 1 (file#0)!"},
    {"@ -1 1 2\n", READ_RANGE, "Data out of range on line 1 (file#0)!"},
    {"@ 1 5\n", READ_MISSING, "Line 1 missing required parameters (file#0)!"},
    {"@ 1 5 10000\n", READ_RANGE, "Data out of range on line 1 (file#0)!"},
    {"#comment\n", READ_MISSING, "Line 1 missing required parameters (file#0)!"},
    {"# 1 0146.00000 0147.00000 0000.00000 FM\n", READ_RANGE, "Data out of range on line 1 (file#0)!"},
    {"# 1 0146.00000 10000.00000 0000.01000 FM\n", READ_RANGE, "Data out of range on line 1 (file#0)!"},
    {"# 1 0146.00000 0147.00000 0000.01000 FSK\n", READ_RANGE, "Data out of range on line 1 (file#0)!"},
    {"# 1 0146.00000 0147.00000 0000.01000\n", READ_MISSING, "Line 1 missing required parameters (file#0)!"},
    {"ACK\nFOO\n", READ_UNKNOWN, "Unrecognized keyword on line 2 (file#0)!"},
};

TEST_F(ReadTest, BadLinesEndTheReadWithTheirMessage)
{
    for (const ErrorCase& c : error_cases) {
        SCOPED_TRACE(c.text);
        rec.clear();
        // The added line is valid by itself, so channel 6 stays at 0 only if the read stops at the
        // bad line before it.
        EXPECT_EQ(read(std::string(c.text) + "6 0146.52000 FM\n"), c.result);
        EXPECT_EQ(boxes(), std::vector<std::string>{std::string("File Error|") + c.box});
        EXPECT_EQ(frequency[6], 0u) << "reading stops at the failing line";
        EXPECT_EQ(rec.count(UM_SHOW_MESSAGE), 0);
    }
}

TEST_F(ReadTest, AFailingChannelLineKeepsWhatItStored)
{
    // Fields are stored as they are read and are not rolled back: frequency, count and the VALID
    // flag stay although BOGUS then fails the line.
    EXPECT_EQ(read("5 0146.52000 AM 7 8 VALID BOGUS tail\n"), READ_UNKNOWN);
    EXPECT_EQ(frequency[5], 14652000u);
    EXPECT_EQ(count[5], 7u);
    EXPECT_EQ(c_flags[5], CF_VALID);
}

TEST_F(ReadTest, SuccessIsShownInTheMessageLine)
{
    ASSERT_EQ(read("* nothing\n"), READ_OK);
    auto lines = rec.texts(UM_SHOW_MESSAGE);
    ASSERT_EQ(lines.size(), 1u);
    // The first 24 characters vary from run to run or are of no interest here; the fixed text
    // follows them.
    EXPECT_EQ(lines[0].substr(24), ":Read of file in.frq ok");
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ReadTest, FilesThatCannotBeReadGiveResultFive)
{
    std::filesystem::create_directory("folder");
    // The folder and the endless device exist, but must be refused like a missing file; reading
    // /dev/zero to its end would never finish.
    for (const char* name : {"missing.frq", "folder", "/dev/zero"}) {
        rec.clear();
        EXPECT_EQ(readfile(name), READ_NO_FILE) << name;
        EXPECT_EQ(boxes(), std::vector<std::string>{"File Error|Cannot open the selected file (file#0)!"});
    }
}

TEST_F(ReadTest, LongLinesAreReadInPiecesOf244Characters)
{
    // The 300 characters split into 244 and 56. The first piece is a comment, but the second is
    // read as a line of its own, so its QUIT is carried out.
    std::string piece1 = "*" + std::string(243, 'x');
    std::string piece2 = "QUIT" + std::string(52, ' '); // a 300-character line in all
    std::string exact = "*" + std::string(243, 'y');    // 244 characters and the line end: one line
    EXPECT_EQ(read(piece1 + piece2 + "\n" + exact + "\nFOO\n"), READ_UNKNOWN);
    EXPECT_EQ(rec.commands(CMD_QUIT), 1);
    EXPECT_EQ(boxes(), std::vector<std::string>{"File Error|Unrecognized keyword on line 4 (file#0)!"});
}

TEST_F(ReadTest, ControlCharactersAndNulsReadAsBlanks)
{
    // The literal is split after \x01 because the D and e of "Dept" are hex digits and would be
    // taken into the escape.
    const char text[] = "5 0146.52000 FM\0DELAY\x01"
                        "Dept\x7f\r\n";
    // The explicit length keeps the NUL inside the text, where a plain C string would end, and
    // leaves out the terminator.
    ASSERT_EQ(read(std::string(text, sizeof text - 1)), READ_OK);
    EXPECT_TRUE(c_flags[5] & CF_DELAY);
    // 0x7f is not turned into a blank and stays in the description.
    EXPECT_EQ(svc_text(service[5]), "Dept\x7f");
}

TEST_F(ReadTest, AFileChangesOnlyWhatItNames)
{
    frequency[1] = 100;
    svcenter(service[1], "kept");
    scanlog[2].first = 5;
    searchlog[3].start = 7;
    ASSERT_EQ(read("2 0146.52000 FM\n@ 1 1 2\n# 1 1 2 1 AM\n"), READ_OK);
    EXPECT_EQ(frequency[1], 100u);
    EXPECT_EQ(svc_text(service[1]), "kept");
    EXPECT_EQ(scanlog[2].first, 5);
    EXPECT_EQ(searchlog[3].start, 7u);
    EXPECT_EQ(frequency[2], 14652000u);
}

TEST_F(ReadTest, ChainReadsTheNamedFileAndGoesOn)
{
    write_whole_file("b.frq", "6 0147.00000 AM\n");
    EXPECT_EQ(read("CHAIN b.frq\nchain b.frq extra words\n5 0146.52000 FM\nFOO\n"), READ_UNKNOWN);
    EXPECT_EQ(frequency[6], 14700000u);
    EXPECT_EQ(frequency[5], 14652000u);
    // Line count and depth were restored after each chained read.
    EXPECT_EQ(boxes(), std::vector<std::string>{"File Error|Unrecognized keyword on line 4 (file#0)!"});
    // Each of the two chained reads reports success; the outer read fails on FOO and adds no
    // message of its own.
    EXPECT_EQ(rec.texts(UM_SHOW_MESSAGE).size(), 2u);
    EXPECT_EQ(file_count, 0);
}

TEST_F(ReadTest, AFailureInAChainedFileIsReportedByEveryEnclosingRead)
{
    write_whole_file("b.frq", "\nCHAIN c.frq\n");
    write_whole_file("c.frq", "* c\n* c\nFOO\n");
    EXPECT_EQ(read("* a\nCHAIN b.frq\n"), READ_UNKNOWN);
    std::string box = "File Error|Unrecognized keyword on line 3 (file#2)!";
    // One box per open file, all with the line and depth of the innermost failure: on an error the
    // outer reads do not go back to their own position.
    EXPECT_EQ(boxes(), std::vector<std::string>(3, box));
    EXPECT_EQ(file_count, 0) << "the next top-level read starts at depth 0";

    rec.clear();
    EXPECT_EQ(read("CHAIN missing.frq\n"), READ_NO_FILE);
    // The missing file counts as depth 1, and both the failed read and the one that chained to it
    // show the box.
    EXPECT_EQ(boxes(), std::vector<std::string>(2, "File Error|Cannot open the selected file (file#1)!"));
}

TEST_F(ReadTest, ChainingGoesThreeFilesDeep)
{
    write_whole_file("d1.frq", "CHAIN d2.frq\n");
    write_whole_file("d2.frq", "CHAIN d3.frq\n");
    write_whole_file("d3.frq", "7 0001.00000 FM\n");
    // Four files are open at the deepest point: in.frq is file#0 and d3.frq is file#3.
    EXPECT_EQ(read("CHAIN d1.frq\n"), READ_OK);
    EXPECT_EQ(frequency[7], 100000u);

    rec.clear();
    // The file chains to itself at depths 0, 1 and 2. The CHAIN met at depth 3 is refused, which
    // ends the recursion, and each of the four open reads shows the same box.
    EXPECT_EQ(read("* self\nCHAIN self.frq\n", "self.frq"), READ_CHAIN_DEPTH);
    EXPECT_EQ(boxes(), std::vector<std::string>(4, "File Error|Too many CHAIN commands on line 2 (file#3)"));
    EXPECT_EQ(file_count, 0);

    rec.clear();
    EXPECT_EQ(read("CHAIN\n"), READ_MISSING);
    EXPECT_EQ(read("CHAIN /dev/zero\n"), READ_NO_FILE);
}

} // namespace
