// SPDX-License-Identifier: GPL-3.0-or-later
// Channel lists into the tables and out again: where channels go, what a
// bank gets, what a summary says, and that bad input loses nothing.
#include "files/channel_mapping.h"
#include "files/freqfile_fixture.h"

namespace {

// Imports run against tables in which channels 2, 3 and 6 are taken. That leaves the free runs 0
// to 1, 4 to 5 and 7 upwards, and the channel numbers the tests expect follow from these. A change
// to the kept channels shifts nearly all of them.
class ImportTest : public FreqFileTest {
protected:
    // Channels 2, 3 and 6 hold frequencies the imports must keep.
    void SetUp() override
    {
        FreqFileTest::SetUp();
        fill_kept();
    }

    // Puts the tables back to the starting state. Tests also call it between two imports, so that
    // channels and banks from the first do not affect where the second goes.
    void fill_kept()
    {
        init_scan_data(CHANNEL_COUNT);
        clear_banks();
        for (int ch : {2, 3, 6}) {
            // Frequencies are in units of 10 Hz, so channel 2 holds 100.00002 MHz. Adding the
            // channel number makes each value different, and a kept channel that moved would show
            // up.
            frequency[ch] = 10000000 + uint32_t(ch);
            svcenter(service[ch], "kept");
        }
        // Cleared last, so that a later non-zero value comes from the import and not from this
        // set-up.
        data_changed = 0;
    }

    // Goes through a real file rather than a string, because the file name matters too: it appears
    // in the summary and names the bank of a list without groups.
    ImportSummary import_text(const std::string& text, ImportOptions o = {}, const std::string& name = "list.csv",
                              ListFormat f = ListFormat::Chirp)
    {
        write_whole_file(name, text);
        return import_channel_file(f, name, o);
    }

    // Holds for imports that may use free channels only. After an import with replace set over
    // these channels it would fail.
    void expect_kept()
    {
        for (int ch : {2, 3, 6}) {
            EXPECT_EQ(frequency[ch], 10000000u + uint32_t(ch)) << ch;
            EXPECT_EQ(svc_text(service[ch]), "kept") << ch;
        }
    }

    // A CHIRP list of `n` channels 146.000 + i MHz.
    static std::string chirp_rows(int n)
    {
        // Row i stands on line i + 2 of the file, after the header; the line numbers in the
        // summaries follow from that.
        std::string text = "Location,Name,Frequency,Mode\n";
        for (int i = 0; i < n; ++i)
            text += std::to_string(i) + ",C" + std::to_string(i) + "," + std::to_string(146 + i) + ".0,FM\n";
        return text;
    }
};

TEST_F(ImportTest, FirstFreeRunThenABankNamedAfterTheFile)
{
    ImportSummary s = import_text(chirp_rows(3), {}, "county.csv");
    EXPECT_TRUE(s.error.empty());
    EXPECT_EQ(s.imported, 3u);
    // 0 and 1 are free but too few: the first run of three is 7..9.
    EXPECT_EQ(frequency[7], 14600000u);
    EXPECT_EQ(frequency[9], 14800000u);
    EXPECT_EQ(frequency[0], 0u);
    // The list has no Skip column, so the channel takes part in scanning.
    EXPECT_EQ(c_flags[7], CF_VALID);
    EXPECT_EQ(svc_text(service[8]), "C1");
    expect_kept();
    // Rows without a group share one bank, which covers exactly the run they were put in and is
    // switched on.
    ASSERT_EQ(s.banks.size(), 1u);
    EXPECT_EQ(scanlog[0].first, 7);
    EXPECT_EQ(scanlog[0].last, 9);
    EXPECT_EQ(scanlog[0].enabled, 1);
    EXPECT_EQ(svc_text(scanlog[0].service), "county.csv");
    EXPECT_NE(data_changed, 0);
}

TEST_F(ImportTest, StartChannelAndReplace)
{
    ImportOptions from5;
    from5.start = 5;
    import_text(chirp_rows(2), from5);
    EXPECT_EQ(frequency[7], 14600000u); // 5 is free but 6 is not: a run of two starts at 7
    expect_kept();

    // With replace set, rows go into consecutive channels from the start channel whether these are
    // free or not. Two rows overwrite 2 and 3, and channel 6 beyond them keeps its frequency.
    ImportOptions replace;
    replace.start = 2;
    replace.replace = true;
    ImportSummary s = import_text(chirp_rows(2), replace);
    EXPECT_EQ(s.imported, 2u);
    EXPECT_EQ(frequency[2], 14600000u);
    EXPECT_EQ(svc_text(service[3]), "C1");
    EXPECT_EQ(frequency[6], 10000006u);
}

TEST_F(ImportTest, MoreRowsThanFreeChannels)
{
    // Any non-zero frequency marks a channel as used, so 1 is enough to fill the gaps without
    // touching the kept channels.
    for (int ch = 0; ch < CHANNEL_COUNT - 4; ++ch)
        if (!frequency[ch]) frequency[ch] = 1;
    // Free: 9996..9999. The run is too short for six, so they go one by one.
    ImportSummary s = import_text(chirp_rows(6));
    EXPECT_EQ(s.imported, 4u);
    EXPECT_EQ(frequency[9999], 14900000u);
    expect_kept();
    // Neighbouring lines skipped for the same reason are joined into one range.
    EXPECT_EQ(import_summary_text(s), "Import of list.csv (CHIRP CSV): 6 rows read, 4 channels imported, 2 skipped.\n"
                                      "Skipped:\n"
                                      "  no free channel: lines 6-7\n"
                                      "Scan bank 0 \"list.csv\": channels 9996 to 9999\n");
    // Placing does not wrap round to channel 0: from 9998 there is room for two rows, and the
    // third is skipped with its own reason.
    ImportOptions replace;
    replace.start = 9998;
    replace.replace = true;
    s = import_text(chirp_rows(3), replace);
    EXPECT_EQ(s.imported, 2u);
    EXPECT_EQ(s.skipped.at(0).why, "no channel after 9999");
}

TEST_F(ImportTest, GroupsBecomeBanksWhileBanksLast)
{
    // A non-zero last channel makes a bank count as used, so bank 99 is the one left for two
    // groups.
    for (int b = 0; b < BANK_COUNT - 1; ++b) scanlog[b].last = 1;
    ImportSummary s = import_text("Frequency Output,Alpha Tag,Tag\n"
                                  "154.1,A,Police\n155.1,B,Fire\n154.2,C,Police\n",
                                  {}, "rr.csv", ListFormat::RadioReference);
    EXPECT_EQ(s.imported, 3u);
    // Police first, together: 0, 1; then Fire at 4.
    EXPECT_EQ(frequency[0], 15410000u);
    EXPECT_EQ(frequency[1], 15420000u);
    EXPECT_EQ(frequency[4], 15510000u);
    // Fire finds no bank, yet its channel is imported all the same. Running out of banks costs a
    // note, not a row.
    ASSERT_EQ(s.banks.size(), 1u);
    EXPECT_EQ(svc_text(scanlog[99].service), "Police");
    EXPECT_NE(import_summary_text(s).find("  no free scan bank for \"Fire\"\n"), std::string::npos);

    // Channel 0 alone would be a bank the frequency file reads as empty.
    fill_kept();
    frequency[1] = 1;
    s = import_text("Frequency\n146.52\n");
    EXPECT_EQ(frequency[0], 14652000u);
    EXPECT_TRUE(s.banks.empty());
    EXPECT_EQ(scanlog[0].enabled, 0);
}

TEST_F(ImportTest, FieldsSkipPriorityTonesRoundingAndModes)
{
    ImportSummary s = import_text("Frequency,Name,Comment,Mode,Tone,cToneFreq,Skip\n"
                                  "146.520005,Calling,simplex,NFM,TSQL-R,114.8,S\n"
                                  "162.55,Weather,,WFM,TSQL,100.0,P\n"
                                  "151.82,Second,,AM,TSQL-R,60.0,P\n"
                                  "10000.5,Too high,,FM,,,\n"
                                  "460.0125,Trunk,,P25,,,\n"
                                  "460.1,Trunk2,,P25,,,\n");
    // 146.520005 MHz is 14652000.5 units of 10 Hz and rounds up to 14652001; the summary notes the
    // rounding.
    EXPECT_EQ(frequency[7], 14652001u);
    EXPECT_EQ(modulation[7], 1);
    EXPECT_EQ(c_flags[7], 0); // Skip S: left out of scanning
    EXPECT_EQ(plon[7], 17);   // 114.8
    // Name and comment share the one text a channel has, joined by " - ".
    EXPECT_EQ(svc_text(service[7]), "Calling - simplex");
    EXPECT_EQ(plon[8], 0); // a tone squelch is not a mute tone
    EXPECT_EQ(priority, 8);
    EXPECT_EQ(s.priority, 8);
    EXPECT_EQ(plon[9], 0); // 60.0 is index 0, which means none
    // The row refused for its frequency leaves no gap: the next one takes channel 10 directly
    // after 9.
    EXPECT_EQ(modulation[10], MODE_UNKNOWN);
    // Skipped rows and notes are kept apart, since a note means that the channel was imported with
    // something left out. Unknown modes are counted by name, so the two P25 rows give "P25 2".
    EXPECT_EQ(import_summary_text(s), "Import of list.csv (CHIRP CSV): 6 rows read, 5 channels imported, 1 skipped.\n"
                                      "Skipped:\n"
                                      "  frequency above 9999.99999 MHz: line 5\n"
                                      "Notes:\n"
                                      "  frequency rounded to 10 Hz: line 2\n"
                                      "  squelch tone or code not kept (TSQL 100.0): line 3\n"
                                      "  tone not in the tone table: not kept: line 4\n"
                                      "  a second priority channel: scanned as the others: line 4\n"
                                      "Modes not known, stored as \"???\": 2 (P25 2)\n"
                                      "Scan bank 0 \"list.csv\": channels 7 to 11\n"
                                      "Priority channel: 8\n");
}

// The bad inputs: each gives a summary, and nothing already in the tables
// is lost.
TEST_F(ImportTest, BadInputLosesNothing)
{
    std::string quoted = "Location,Name,Frequency,Comment\n1,\"Fire, north\",154.1,\"line one\nline two\"\n";
    struct Case {
        const char* what;
        std::string text;
        unsigned imported;
        const char* in_summary;
    };
    // Rows are added up to 10 MiB, at 58 bytes each far more than the table has channels.
    std::string big = "Frequency,Name\n";
    while (big.size() < 10u << 20) big += "146.5200,A name that makes the row long enough for a test\n";
    const Case cases[] = {
        {"missing columns", "Location,Name\n1,x\n", 0, "no Frequency column: not a CHIRP CSV file"},
        {"extra columns", "Frequency,A,B\n146.52,1,2,3,4\n", 1, "1 channels imported"},
        {"semicolons and comma decimals", "Location;Frequency;Mode\n1;146,52;FM\n", 1, "1 channels imported"},
        {"quoted commas and line ends", quoted, 1, "1 channels imported"},
        {"10 MB", big, CHANNEL_COUNT - 3, "no free channel: lines 9999-"},
        {"binary", std::string("Freq\0\x01\x02uency\n", 13), 0, "is not a text file"},
        {"empty", "", 0, "no Frequency column"},
    };
    for (const Case& c : cases) {
        // Each case starts from the same tables; the large list would otherwise leave no free
        // channel for those after it.
        fill_kept();
        ImportSummary s = import_text(c.text);
        EXPECT_EQ(s.imported, c.imported) << c.what;
        EXPECT_NE(import_summary_text(s).find(c.in_summary), std::string::npos) << c.what << "\n"
                                                                                << import_summary_text(s);
        expect_kept();
        // Of these cases only the large one imports more than one row. It has to fill the table up
        // to the last channel.
        if (c.imported > 1) EXPECT_EQ(svc_text(service[9999]), "A name that makes the row long enough for a test");
    }
}

TEST_F(ImportTest, FileThatCannotBeReadChangesNothing)
{
    // The file was not created, so the import has to stop at opening it, before it marks the data
    // as changed or sets up a bank.
    ImportSummary s = import_channel_file(ListFormat::Gqrx, dir.path("none.csv"), {});
    EXPECT_NE(s.error.find("cannot open"), std::string::npos);
    EXPECT_EQ(data_changed, 0);
    EXPECT_EQ(scanlog[0].last, 0);
}

TEST_F(ImportTest, ExportThenImportKeepsWhatBothFormatsHold)
{
    frequency[4] = 14652000;
    modulation[4] = 2;
    // This is the index of 114.8 in the tone table, not a frequency; the list written from it must
    // show the tone itself.
    plon[4] = 17;
    c_flags[4] = CF_VALID;
    svcenter(service[4], "Broadcast, FM");
    frequency[5] = 11810000;
    modulation[5] = 3;
    // Without CF_VALID the channel is left out of scanning, which CHIRP can express as Skip S.
    c_flags[5] = 0;
    priority_on = 1;
    priority = 4;
    scanlog[3].first = 4;
    scanlog[3].last = 5;
    svcenter(scanlog[3].service, "Local");
    for (ListFormat f : {ListFormat::Chirp, ListFormat::Gqrx}) {
        unsigned written = 0;
        std::string error;
        std::string path = dir.path(std::string("out-") + list_format_key(f));
        ASSERT_TRUE(export_channel_file(f, path, written, error)) << error;
        // Channels 4 and 5 and the three kept ones are written in channel order, so channel 4 is
        // entry 2 of the list read back.
        EXPECT_EQ(written, 5u);
        ChannelList back = read_channel_list(f, read_whole_file(path));
        ASSERT_EQ(back.channels.size(), 5u);
        const ListChannel& a = back.channels[2];
        EXPECT_EQ(a.hz, 146520000u);
        EXPECT_EQ(a.mode, 2);
        // The comma survives both ways: the CHIRP writer quotes it, and Gqrx fields are parted by
        // semicolons.
        EXPECT_EQ(a.name, "Broadcast, FM");
        EXPECT_EQ(back.channels[3].mode, 3);
        if (f == ListFormat::Chirp) {
            EXPECT_EQ(a.location, 4);
            EXPECT_EQ(a.mute_tone, 1148);
            // The priority channel comes out as Skip P, the counterpart of what the import does
            // with that letter.
            EXPECT_EQ(a.skip, 'P');
            EXPECT_EQ(back.channels[3].skip, 'S');
        } else {
            // Gqrx has no column for tone, skip or location, but it carries the name of the bank
            // that holds the channel as a tag.
            EXPECT_EQ(a.group, "Local");
        }
    }
    std::string error;
    unsigned written = 0;
    // RadioReference lists can be read but not written, so export refuses that format.
    EXPECT_FALSE(export_channel_file(ListFormat::RadioReference, dir.path("rr.csv"), written, error));
    EXPECT_FALSE(export_channel_file(ListFormat::Chirp, dir.path("no/such/dir.csv"), written, error));
    EXPECT_NE(error.find("cannot write"), std::string::npos);
}

} // namespace
