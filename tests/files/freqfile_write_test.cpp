// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/freqfile_fixture.h"
#include "support/full_tables.h"

#include <algorithm>
#include <sstream>
#include <sys/stat.h>

namespace {

using WriteTest = FreqFileTest;

// Checks how the global channel, scan-bank and search-bank tables become text through writefile,
// and what a save leaves on disk. A test fills the tables, saves under a relative name inside the
// fixture's temporary directory, then compares the file text, the return code, data_changed and
// the directory listing. Saves over an existing file must keep its foreign lines and refresh its
// records in place. Two tests also load the result with readfile, one of them comparing snapshots
// of the tables taken before and after.
void set_channel(int ch, uint32_t freq, const char* description = nullptr)
{
    // Frequencies are integers in units of the fifth printed decimal: 14652000 is written as
    // 0146.52000.
    frequency[ch] = freq;
    // Assigns rather than ORs, so any earlier flags are lost; a test that wants more flags sets
    // them after this call.
    c_flags[ch] = CF_VALID;
    if (description) svcenter(service[ch], description);
}

std::vector<std::string> files_in(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted to compare with a literal
    // list. Hidden files are listed too, which is how a leftover temporary file would show up.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(WriteTest, LineFormats)
{
    set_channel(5, 14652000, "Fire dept");
    modulation[5] = 0;
    count[5] = 12;
    duration[5] = 345;
    strength[5] = 7;
    time_stamp[5] = 123456789;
    plon[5] = 3;
    ploff2[5] = 120;
    c_flags[5] = CF_VALID | CF_DELAY;
    // The flags set here are replaced two lines below by a set without CF_VALID, so the record
    // reads NOTVALID but is still written because the channel has a frequency.
    set_channel(1234, 100000);
    modulation[1234] = 200; // no such modulation
    c_flags[1234] = CF_RESUME | CF_ANTEN;
    scanlog[2].first = 10;
    scanlog[2].last = 20;
    scanlog[2].enabled = 1;
    svcenter(scanlog[2].service, "Police");
    // Only the upper limit is set. One nonzero limit is enough for the bank to get a line, with 0
    // as its first channel and NOSCAN.
    scanlog[3].last = 9999;
    searchlog[4].start = 14600000;
    searchlog[4].end = 14800000;
    searchlog[4].step = 500;
    searchlog[4].mode = 3;
    // A search bank with a start but no end or step is written as well, its missing values as
    // zeros.
    searchlog[5].start = 100;
    searchlog[5].enabled = 1;
    svcenter(searchlog[5].service, "Air");

    ASSERT_EQ(writefile("out.frq"), WRITE_OK);
    EXPECT_EQ(read_whole_file("out.frq"),
              "005 0146.52000  FM 00012 00345 S07 TSTAMP 123456789 PL   3.0  0.0 120.0 NORESUME VALID    NOANTEN  "
              "DELAY    Fire dept \n"
              "1234 0001.00000 ??? 00000 00000 S00 TSTAMP 000000000 PL   0.0  0.0  0.0 RESUME   NOTVALID ANTEN    "
              "NODELAY     \n"
              "@   2    10    20 SCAN Police\n"
              "@   3     0  9999 NOSCAN \n"
              "#   4 0146.00000 0148.00000 0000.00500 AM NOSEARCH \n"
              "#   5 0000.00100 0000.00000 0000.00000 FM SEARCH Air\n");
}

TEST_F(WriteTest, AHandMadeFileKeepsItsLayout)
{
    // Mixes lines the writer must copy (comments, commands, a blank line, indented lines, a bare
    // #) with records it must refresh. Channel numbers appear with and without leading zeros, one
    // line ends in CRLF, and the last has no line end.
    write_whole_file("hand.frq", "* My scanner\n"
                                 "CHAIN other.frq\n"
                                 "\n"
                                 "007 0146.00000 FM\n"
                                 "* between the channels\n"
                                 "3 0001.00000 AM\n"
                                 "DELAY 5\r\n"
                                 "12345 0001.00000 AM\n"
                                 "@ 1 2 3 stale\n"
                                 "#\n"
                                 "7 duplicate\n"
                                 "# 0 x\n"
                                 "   indented\n"
                                 "\tSORT tabbed\n"
                                 "* no line end");
    set_channel(3, 300000);
    set_channel(6, 600000);
    set_channel(9, 900000);
    // Channel 7 lost its frequency since the last save; it keeps its line.
    scanlog[1].first = 4;
    scanlog[1].last = 5;
    scanlog[1].enabled = 1;
    // The hand-made file has no line for this bank, so its record must be added after the existing
    // text. The same goes for channels 6 and 9 and search bank 6.
    scanlog[8].first = 1;
    scanlog[8].enabled = 1;
    searchlog[0].start = 1;
    searchlog[0].mode = 1;
    searchlog[6].start = 2;
    // Set beforehand so that the check after the save proves a successful writefile clears it.
    data_changed = 1;

    ASSERT_EQ(writefile("hand.frq"), WRITE_OK);
    EXPECT_EQ(data_changed, 0);
    std::string ch7 =
        "007 0000.00000  FM 00000 00000 S00 TSTAMP 000000000 PL   0.0  0.0  0.0 NORESUME NOTVALID NOANTEN  "
        "NODELAY     \n";
    // Builds the full record of a channel on which only the frequency and CF_VALID were set; both
    // arguments are passed already formatted.
    auto channel = [](const char* number, const char* freq) {
        return std::string(number) + " " + freq +
               "  FM 00000 00000 S00 TSTAMP 000000000 PL   0.0  0.0  0.0 NORESUME VALID    NOANTEN  NODELAY     \n";
    };
    // Records are refreshed where they stood: "3 0001.00000 AM" becomes the full 003 line, "@ 1 2
    // 3 stale" the current bank 1. The line for 12345 is dropped, being beyond the channel range,
    // and "7 duplicate" yields channel 7 a second time. The CRLF after DELAY 5 survives, and the
    // final comment gains a line end so that the appended records start on a line of their own.
    EXPECT_EQ(read_whole_file("hand.frq"), "* My scanner\n"
                                           "CHAIN other.frq\n"
                                           "\n" +
                                               ch7 + "* between the channels\n" + channel("003", "0003.00000") +
                                               "DELAY 5\r\n"
                                               "@   1     4     5 SCAN \n"
                                               "#\n" +
                                               ch7 +
                                               "#   0 0000.00001 0000.00000 0000.00000 FMn NOSEARCH \n"
                                               "   indented\n"
                                               "\tSORT tabbed\n"
                                               "* no line end\n" +
                                               channel("006", "0006.00000") + channel("009", "0009.00000") +
                                               "@   8     1     0 SCAN \n"
                                               "#   6 0000.00002 0000.00000 0000.00000 FM NOSEARCH \n");
    // The save must leave nothing beside the target, such as a temporary file.
    EXPECT_EQ(files_in(dir.dir()), std::vector<std::string>{"hand.frq"});
}

// Saved under a new name, the data takes the layout of the file it was
// read from; an existing file keeps its own, and a layout file that cannot
// be read leaves the plain records.
TEST_F(WriteTest, ANewFileTakesTheLayoutOfTheLoadedOne)
{
    write_whole_file("loaded.frq", "* Marine\nBANK ON\n003 0001.00000 AM\n* end\n");
    write_whole_file("other.frq", "* Other\n");
    set_channel(3, 15680000);
    const std::string ch3 = "003 0156.80000  FM 00000 00000 S00 TSTAMP 000000000 PL   0.0  0.0  0.0 NORESUME VALID    "
                            "NOANTEN  NODELAY     \n";
    // copy.frq does not exist yet, so the second argument supplies the layout. Only the layout is
    // borrowed: the 003 line carries the table's 0156.80000, not the 0001.00000 of loaded.frq.
    ASSERT_EQ(writefile("copy.frq", "loaded.frq"), WRITE_OK);
    EXPECT_EQ(read_whole_file("copy.frq"), "* Marine\nBANK ON\n" + ch3 + "* end\n");
    EXPECT_EQ(read_whole_file("loaded.frq"), "* Marine\nBANK ON\n003 0001.00000 AM\n* end\n");

    // The target exists, so its own comment stays and loaded.frq is not consulted. It has no line
    // for channel 3, so the record goes at the end.
    ASSERT_EQ(writefile("other.frq", "loaded.frq"), WRITE_OK);
    EXPECT_EQ(read_whole_file("other.frq"), "* Other\n" + ch3);

    // Neither file exists. A missing layout is not an error: the save still succeeds.
    ASSERT_EQ(writefile("plain.frq", "gone.frq"), WRITE_OK);
    EXPECT_EQ(read_whole_file("plain.frq"), ch3);
}

TEST_F(WriteTest, DescriptionsStayOnTheirLine)
{
    // Written as it is, the line break would put QUIT at the start of a line, where a later load
    // would take it for a command.
    set_channel(1, 100, "Fire\nQUIT");
    svcenter(scanlog[0].service, "a\rb");
    scanlog[0].first = 1;
    ASSERT_EQ(writefile("out.frq"), WRITE_OK);
    std::string text = read_whole_file("out.frq");
    // The line break has become a space, so the description stays on the channel's line.
    EXPECT_NE(text.find("NODELAY  Fire QUIT \n"), std::string::npos);
    EXPECT_NE(text.find("NOSCAN a b\n"), std::string::npos);
    // Loading the file back checks the same from the reader's side: the recorder must see no
    // CMD_QUIT.
    ASSERT_EQ(readfile("out.frq"), READ_OK);
    EXPECT_EQ(rec.commands(CMD_QUIT), 0);
}

// Everything the file carries, the scratch marks left out.
std::string snapshot()
{
    std::ostringstream s;
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
        // Channels with neither frequency nor flags are skipped, which keeps the text short
        // without hiding a channel that has either.
        if (frequency[ch] == 0 && c_flags[ch] == 0) continue;
        // The int casts make values of character-sized types print as numbers instead of raw
        // characters. CF_WRITTEN is masked out because saving sets it, and it is not part of the
        // data.
        s << ch << ' ' << frequency[ch] << ' ' << int(modulation[ch]) << ' ' << count[ch] << ' ' << duration[ch] << ' '
          << int(strength[ch]) << ' ' << time_stamp[ch] << ' ' << int(plon[ch]) << ' ' << int(ploff1[ch]) << ' '
          << int(ploff2[ch]) << ' ' << int(c_flags[ch] & ~CF_WRITTEN) << ' ' << svc_text(service[ch]) << '\n';
    }
    // Every bank is listed, empty ones included, so a bank that wrongly gains data on loading
    // shows up. The written marks are left out.
    for (int b = 0; b < BANK_COUNT; ++b) {
        const scan_bank& sc = scanlog[b];
        const search_bank& se = searchlog[b];
        s << b << ' ' << sc.enabled << ' ' << sc.first << ' ' << sc.last << ' ' << svc_text(sc.service) << " | "
          << se.enabled << ' ' << se.start << ' ' << se.end << ' ' << se.step << ' ' << int(se.mode) << ' '
          << svc_text(se.service) << '\n';
    }
    return s.str();
}

TEST_F(WriteTest, AFullTableReadsBackIdentical)
{
    fill_full_tables();
    // The longest channel line there can be.
    count[9999] = duration[9999] = time_stamp[9999] = UINT32_MAX;
    strength[9999] = plon[9999] = ploff1[9999] = ploff2[9999] = 255;
    // Prints as 9999.99999, filling all four digits before the point and all five after it.
    frequency[9999] = 999999999;
    svcenter(service[9999], std::string(79, 'z').c_str());
    // Taken after the extreme values are in place, so channel 9999 takes part in the comparison.
    std::string before = snapshot();
    ASSERT_EQ(writefile("full.frq"), WRITE_OK);
    // Channels and banks are both emptied before loading; otherwise values left in memory would
    // make the comparison pass even if the file lacked them.
    init_scan_data(CHANNEL_COUNT);
    clear_banks();
    ASSERT_EQ(readfile("full.frq"), READ_OK);
    EXPECT_EQ(snapshot(), before);

    // A second save of the same tables gives the same text.
    std::string first = read_whole_file("full.frq");
    std::istringstream lines(first);
    size_t longest = 0;
    // getline strips the line end, so the length compared with LINE_PIECE_MAX does not include it.
    for (std::string line; std::getline(lines, line);) longest = std::max(longest, line.size());
    EXPECT_LE(longest, size_t(LINE_PIECE_MAX));
    // This time full.frq exists, so the save goes through the layout-keeping path. Equal text
    // shows that each record was replaced in place, with none lost, moved or added twice.
    ASSERT_EQ(writefile("full.frq"), WRITE_OK);
    EXPECT_EQ(read_whole_file("full.frq"), first);
}

TEST_F(WriteTest, AFailedSaveLeavesThePreviousFile)
{
    set_channel(1, 100);
    data_changed = 1;
    // The parent folder is missing, so there is nowhere to create the file.
    EXPECT_EQ(writefile("no/such/dir/x.frq"), WRITE_FAILED);
    std::filesystem::create_directory("folder");
    // The target exists but is a folder, so it cannot be read for its layout. That has a code of
    // its own, distinct from a failed write.
    EXPECT_EQ(writefile("folder"), WRITE_OLD_UNREADABLE);
    EXPECT_TRUE(std::filesystem::is_directory("folder"));
    // Neither failure may clear the mark, or the unsaved changes would pass for saved.
    EXPECT_EQ(data_changed, 1);
    // No temporary file remains, and the missing folders of the first path were not created.
    EXPECT_EQ(files_in(dir.dir()), std::vector<std::string>{"folder"});
}

// A file the user made read-only is not replaced; the message line says why.
TEST_F(WriteTest, AReadOnlyFileIsNotReplaced)
{
    write_whole_file("kept.frq", "* mine\n");
    chmod("kept.frq", 0444);
    set_channel(1, 100);
    data_changed = 1;
    EXPECT_EQ(writefile("kept.frq"), WRITE_READ_ONLY);
    EXPECT_EQ(read_whole_file("kept.frq"), "* mine\n");
    EXPECT_EQ(data_changed, 1);
    EXPECT_EQ(files_in(dir.dir()), std::vector<std::string>{"kept.frq"});
    std::vector<std::string> texts = rec.texts(UM_SHOW_MESSAGE);
    ASSERT_EQ(texts.size(), 1u);
    // The first 25 characters of the message line are skipped; only the text after them is
    // compared.
    EXPECT_EQ(texts[0].substr(25), "File kept.frq is read-only: not saved");
}

TEST_F(WriteTest, ASymbolicLinkIsWrittenThrough)
{
    std::filesystem::create_directory("real");
    write_whole_file("real/data.frq", "* kept\n");
    std::filesystem::create_symlink("real/data.frq", "link.frq");
    set_channel(1, 100);
    ASSERT_EQ(writefile("link.frq"), WRITE_OK);
    // Putting a new file in place of the name link.frq would turn the link into a regular file and
    // leave the real data stale.
    EXPECT_TRUE(std::filesystem::is_symlink("link.frq"));
    // The 11 characters are the 7 of the kept comment with its line end and the 4 of "001 ", the
    // start of the appended record.
    EXPECT_EQ(read_whole_file("real/data.frq").substr(0, 11), "* kept\n001 ");
    EXPECT_EQ(files_in("real"), std::vector<std::string>{"data.frq"});
}

TEST_F(WriteTest, RecordWritersIgnoreNumbersOutOfRange)
{
    std::string out;
    // An index outside the table must return 0 and append nothing. Both sides of the range are
    // tried: -1, and the count itself, one past the last valid index.
    EXPECT_EQ(write0(out, -1), 0);
    EXPECT_EQ(write0(out, CHANNEL_COUNT), 0);
    EXPECT_EQ(write1(out, BANK_COUNT), 0);
    EXPECT_EQ(write2(out, -1), 0);
    EXPECT_EQ(out, "");
    // Valid numbers set the written marks, even for entries that hold no data.
    write0(out, 0);
    EXPECT_TRUE(c_flags[0] & CF_WRITTEN);
    write1(out, 0);
    write2(out, 99);
    EXPECT_EQ(scanlog[0].written, 1);
    EXPECT_EQ(searchlog[99].written, 1);
}

} // namespace
