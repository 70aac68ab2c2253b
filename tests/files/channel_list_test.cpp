// SPDX-License-Identifier: GPL-3.0-or-later
// The channel-list readers and writers over text: the CSV splitter, numbers,
// modes, tones, and each format's columns.
#include "files/chirp_csv.h"
#include "files/gqrx_bookmarks.h"
#include "files/radioreference_csv.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> why(const ChannelList& l)
{
    std::vector<std::string> out;
    for (const ListNote& n : l.skipped) out.push_back(std::to_string(n.line) + " " + n.why);
    return out;
}

TEST(CsvSplit, QuotesCommentsByteOrderMarkAndLineNumbers)
{
    CsvTable t = split_csv("\xEF\xBB\xBF# made by hand\n"
                           "\n"
                           "A;B;C\r\n"
                           "1;\"x; \"\"quoted\"\"\";\"two\nlines\"\n"
                           "# a comment between rows\n"
                           "  2 ; y  ;\n"
                           "3;\"never closed\n"
                           "4;z;w\n");
    EXPECT_EQ(t.separator, ';');
    EXPECT_EQ(t.header, (std::vector<std::string>{"A", "B", "C"}));
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0].line, 4u);
    EXPECT_EQ(t.rows[0].fields, (std::vector<std::string>{"1", "x; \"quoted\"", "two\nlines"}));
    EXPECT_EQ(t.rows[1].line, 7u);
    // Blanks around an unquoted field are trimmed, and a separator at the end of the row still
    // yields an empty last field.
    EXPECT_EQ(t.rows[1].fields, (std::vector<std::string>{"2", "y", ""}));
    ASSERT_EQ(t.broken.size(), 1u);
    EXPECT_EQ(t.broken[0].line, 8u);
    // Column names match without regard to case, and a missing column is -1 rather than an error.
    EXPECT_EQ(csv_column(t, "b"), 1);
    EXPECT_EQ(csv_column(t, "D"), -1);
    // An index past the end of a row reads as empty, which lets the readers take short rows
    // without checking their length first.
    EXPECT_EQ(csv_field(t.rows[1], 7), "");
}

TEST(ListNumbers, DecimalsCommasRoundingAndRefusals)
{
    struct Case {
        const char* text;
        bool ok;
        uint64_t hz;
    };
    // Text in MHz becomes whole Hz, with a point or a comma as the decimal sign. 0.0000125 MHz is
    // 12.5 Hz and rounds up to 13. 9999.99999 MHz is 9999999990 Hz, more than 32 bits hold, hence
    // uint64_t. A unit, a sign, a second point or too many digits refuses the whole text instead
    // of giving part of it.
    const Case cases[] = {
        {"146.52", true, 146520000},
        {"146,520000", true, 146520000},
        {" 0.0000125 ", true, 13},
        {"9999.99999", true, 9999999990},
        {"7", true, 7000000},
        {".5", true, 500000},
        {"", false, 0},
        {"abc", false, 0},
        {"1.2.3", false, 0},
        {"-5", false, 0},
        {"146.52 MHz", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        uint64_t hz = 0;
        EXPECT_EQ(parse_mhz(c.text, hz), c.ok) << c.text;
        // The value is compared on success alone; what a refused text leaves in hz is not part of
        // the contract checked here.
        if (c.ok) EXPECT_EQ(hz, c.hz) << c.text;
    }
    ToneDhz t = 0;
    // Tones are whole tenths of a hertz, so 114.8 is held as 1148. A well-formed number can still
    // be refused, as 7000 is.
    EXPECT_TRUE(parse_tone("114.8", t));
    EXPECT_EQ(t, 1148);
    EXPECT_FALSE(parse_tone("7000", t));
    // The writers' number forms are fixed: six decimals for a frequency and one for a tone, even
    // when they are zeros.
    EXPECT_EQ(mhz_text(146520000), "146.520000");
    EXPECT_EQ(tone_text(670), "67.0");
}

TEST(ListModes, NamesOfEveryFormat)
{
    // Several spellings share one mode number: NFM, FMN and Narrow FM are all 1, whatever the case
    // of the letters. A digital mode and an empty name both give 9, so a reader that wants a
    // default for an empty mode must supply it itself.
    const std::pair<const char*, int> cases[] = {
        {"FM", 0},  {"NFM", 1}, {"fmn", 1},  {"Narrow FM", 1}, {"WFM", 2}, {"WFM (stereo)", 2}, {"AM", 3},  {"LSB", 4},
        {"USB", 5}, {"CW", 7},  {"CW-U", 7}, {"RTTY", 8},      {"FSK", 8}, {"P25", 9},          {"DMR", 9}, {"", 9},
    };
    for (auto [name, mode] : cases) EXPECT_EQ(list_mode(name), mode) << name;
}

TEST(ListFormats, FromNameAndHeader)
{
    struct Case {
        const char* name;
        const char* head;
        bool known;
        ListFormat f;
    };
    // The header decides whichever separator it uses, and a byte order mark, a comment line before
    // it or quotes around its names do not get in the way. With an empty header the file name
    // bookmarks.csv is enough for Gqrx.
    const Case cases[] = {
        {"x.csv", "Location,Name,Frequency\n", true, ListFormat::Chirp},
        {"x.csv", "\xEF\xBB\xBF# note\nLocation;Frequency\n", true, ListFormat::Chirp},
        {"x.csv", "\"Frequency Output\",\"Alpha Tag\"\n", true, ListFormat::RadioReference},
        {"x.csv", "# Tag name          ;  color\n", true, ListFormat::Gqrx},
        {"/home/a/bookmarks.csv", "", true, ListFormat::Gqrx},
        {"x.csv", "a,b,c\n", false, ListFormat::Chirp},
    };
    for (const Case& c : cases) {
        ListFormat f = ListFormat::Chirp;
        EXPECT_EQ(guess_list_format(c.name, c.head, f), c.known) << c.head;
        // With an unknown header the format is not compared, so callers have to look at the result
        // before they use f.
        if (c.known) EXPECT_EQ(f, c.f) << c.head;
    }
    ListFormat f;
    EXPECT_TRUE(list_format_from_key("rr", f));
    EXPECT_EQ(f, ListFormat::RadioReference);
    EXPECT_FALSE(list_format_from_key("csv", f));
}

TEST(ChirpCsv, ColumnsByNameInAnyOrderAndNumber)
{
    // An older file: fewer columns, another order, one column CHIRP never had.
    ChannelList l = read_chirp_csv("Frequency,Mode,Extra,Location,Name,Skip,Comment\n"
                                   "146.520000,NFM,?,3,Calling,S,simplex\n"
                                   "0.000000,FM,,4,Empty,,\n"
                                   "162.55,,,5,Weather,P\n"
                                   "abc,FM,,6,Bad,,\n"
                                   "460.0125,P25\n");
    EXPECT_TRUE(l.error.empty());
    // rows counts what was read, not what was kept: three channels and two skipped rows make five.
    EXPECT_EQ(l.rows, 5u);
    ASSERT_EQ(l.channels.size(), 3u);
    const ListChannel& a = l.channels[0];
    EXPECT_EQ(a.line, 2u);
    EXPECT_EQ(a.hz, 146520000u);
    EXPECT_EQ(a.mode, 1);
    EXPECT_EQ(a.location, 3);
    EXPECT_EQ(a.name, "Calling");
    EXPECT_EQ(a.description, "simplex");
    EXPECT_EQ(a.skip, 'S');
    EXPECT_EQ(l.channels[1].mode, 0); // no mode: CHIRP's FM
    // This row ends before the Comment column and still gives its Skip letter.
    EXPECT_EQ(l.channels[1].skip, 'P');
    // An unknown mode does not drop the channel. Its name is kept beside MODE_UNKNOWN so that it
    // can be reported later.
    EXPECT_EQ(l.channels[2].mode, MODE_UNKNOWN);
    EXPECT_EQ(l.channels[2].mode_name, "P25");
    EXPECT_EQ(why(l), (std::vector<std::string>{"3 frequency 0", "5 frequency is not a number"}));

    // Without a Frequency column there is nothing to import, so the list carries an error instead
    // of a skip note for each row. Empty text ends the same way.
    EXPECT_FALSE(read_chirp_csv("Location,Name\n1,x\n").error.empty());
    EXPECT_FALSE(read_chirp_csv("").error.empty());
}

TEST(ChirpCsv, OnlyAReverseToneSquelchIsAMuteTone)
{
    ChannelList l = read_chirp_csv("Frequency,Tone,rToneFreq,cToneFreq,DtcsCode\n"
                                   "146.52,TSQL-R,88.5,114.8,023\n"
                                   "146.52,TSQL,88.5,114.8,023\n"
                                   "146.52,Tone,88.5,114.8,023\n"
                                   "146.52,DTCS,88.5,114.8,023\n"
                                   "146.52,,88.5,114.8,023\n");
    ASSERT_EQ(l.channels.size(), 5u);
    // The tone comes from cToneFreq, 114.8, and not from the 88.5 in rToneFreq.
    EXPECT_EQ(l.channels[0].mute_tone, 1148);
    EXPECT_EQ(l.channels[0].kept_out, "");
    // A tone that is not taken over is kept as text for the notes, each kind with the column it
    // uses: cToneFreq for TSQL, rToneFreq for Tone and DtcsCode for DTCS.
    EXPECT_EQ(l.channels[1].kept_out, "TSQL 114.8");
    EXPECT_EQ(l.channels[2].kept_out, "Tone 88.5");
    EXPECT_EQ(l.channels[3].kept_out, "DTCS 023");
    // The Tone column alone decides. Numbers in the other tone columns mean nothing while it is
    // blank.
    EXPECT_EQ(l.channels[4].kept_out, "");
    for (int i = 1; i < 5; ++i) EXPECT_EQ(l.channels[size_t(i)].mute_tone, 0);
    // One tone column stands for both, as CHIRP reads it.
    EXPECT_EQ(read_chirp_csv("Frequency,Tone,rToneFreq\n1,TSQL-R,100.0\n").channels.at(0).mute_tone, 1000);
}

TEST(ChirpCsv, WritesTheTwentyOneColumnsAndQuotes)
{
    ListChannel ch;
    ch.location = 12;
    ch.hz = 154430000;
    // A comma and double quotes in one name force both rules of CSV quoting: the field is put in
    // quotes and the quotes inside it are doubled.
    ch.name = "Police, \"main\"";
    ch.mode = 1;
    ch.mute_tone = 1148;
    ch.skip = 'S';
    std::string text = write_chirp_csv({ch});
    // The mute tone goes out as TSQL-R with 114.8 in both tone columns. Columns for which the
    // channel has no value get a fixed filling such as 023, NN or 50W.
    EXPECT_EQ(text, "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,RxDtcsCode,"
                    "CrossMode,Mode,TStep,Skip,Power,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE\n"
                    "12,\"Police, \"\"main\"\"\",154.430000,,0.000000,TSQL-R,114.8,114.8,023,NN,023,Tone->Tone,NFM,"
                    "5.00,S,50W,,,,,\n");
    // Reading the text back shows that writer and reader agree on the quoting and on TSQL-R as the
    // mark of a mute tone.
    ChannelList back = read_chirp_csv(text);
    ASSERT_EQ(back.channels.size(), 1u);
    EXPECT_EQ(back.channels[0].name, ch.name);
    EXPECT_EQ(back.channels[0].mute_tone, 1148);
}

TEST(RadioReferenceCsv, ToneColumnsTagsAndModes)
{
    ChannelList l = read_radioreference_csv(
        "\"Frequency Output\",\"Frequency Input\",\"FCC Callsign\",\"Agency/Category\",\"Description\","
        "\"Alpha Tag\",\"PL Tone\",\"Mode\",\"Class Station Use\",\"Tag\"\n"
        "\"154.43000\",\"\",\"KQ\",\"Police\",\"Police Dispatch\",\"PD DISP\",\"114.8 PL\",\"FMN\",\"BM\",\"Law "
        "Dispatch\"\n"
        "\"155.10000\",\"\",\"\",\"Fire\",\"Fire, Tac\",\"FD TAC\",\"023 DPL\",\"FM\",\"\",\"Fire-Tac\"\n"
        "\"460.05000\",\"\",\"\",\"\",\"Trunk\",\"\",\"CSQ\",\"P25\",\"\",\"\"\n"
        "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\n");
    ASSERT_EQ(l.channels.size(), 3u);
    const ListChannel& a = l.channels[0];
    EXPECT_EQ(a.hz, 154430000u);
    // The short Alpha Tag becomes the name, Description stays apart from it, and Tag becomes the
    // group.
    EXPECT_EQ(a.name, "PD DISP");
    EXPECT_EQ(a.description, "Police Dispatch");
    EXPECT_EQ(a.mode, 1);
    // A PL tone is noted as kept out, not stored as a mute tone.
    EXPECT_EQ(a.kept_out, "114.8 PL");
    EXPECT_EQ(a.group, "Law Dispatch");
    EXPECT_EQ(l.channels[1].description, "Fire, Tac");
    EXPECT_EQ(l.channels[1].kept_out, "023 DPL");
    // CSQ stands for no tone at all, so there is nothing to report as lost.
    EXPECT_EQ(l.channels[2].kept_out, "");
    EXPECT_EQ(l.channels[2].mode, MODE_UNKNOWN);
    EXPECT_EQ(why(l), (std::vector<std::string>{"5 no frequency"}));

    // The split tone columns: the output tone is the one heard.
    ChannelList split = read_radioreference_csv("Frequency Output;PL Input Tone;PL Output Tone\n"
                                                "453,1;100.0 PL;127.3 PL\n");
    ASSERT_EQ(split.channels.size(), 1u);
    // The comma is a decimal sign here because the header set the semicolon as separator: 453,1 is
    // 453.1 MHz.
    EXPECT_EQ(split.channels[0].hz, 453100000u);
    EXPECT_EQ(split.channels[0].kept_out, "127.3 PL");
    EXPECT_FALSE(read_radioreference_csv("Location,Frequency Input\n1,2\n").error.empty());
}

TEST(GqrxBookmarks, TagBlockThenBookmarks)
{
    ChannelList l =
        read_gqrx_bookmarks("# Tag name          ;  color\n"
                            "Untagged            ; #c0c0c0\n"
                            "Marine              ; #ff0000\n"
                            "\n"
                            "# Frequency ; Name                     ; Modulation          ;  Bandwidth; Tags\n"
                            "   162400000; NOAA 1                   ; Narrow FM           ;      10000; Marine\n"
                            "     7074000; FT8                      ; USB                 ;       2800; "
                            "Untagged,Digital\n"
                            "   100000000; Only three; WFM (stereo)\n"
                            "       x; Bad ; AM ; 1; \n"
                            "   118100000; Tower ; AM ; 10000; \n");
    // The tag block's lines are not rows; the count takes in the five lines after the bookmark
    // header, the two refused ones too.
    EXPECT_EQ(l.rows, 5u);
    ASSERT_EQ(l.channels.size(), 3u);
    // Gqrx writes whole Hz, so the number is taken as it stands, without the MHz conversion of the
    // CSV formats.
    EXPECT_EQ(l.channels[0].hz, 162400000u);
    EXPECT_EQ(l.channels[0].name, "NOAA 1");
    EXPECT_EQ(l.channels[0].mode, 1);
    EXPECT_EQ(l.channels[0].group, "Marine");
    EXPECT_EQ(l.channels[1].mode, 5);
    // Untagged is no real group. It is passed over, and the next tag in the field is used.
    EXPECT_EQ(l.channels[1].group, "Digital");
    EXPECT_EQ(l.channels[2].group, "");
    EXPECT_EQ(why(l),
              (std::vector<std::string>{"8 not a bookmark (fewer than 5 fields)", "9 frequency is not a number"}));
}

TEST(GqrxBookmarks, WrittenAsGqrxReadsThem)
{
    ListChannel a;
    a.hz = 162400000;
    // A semicolon in a name and a comma in a tag would each split the field when read back.
    a.name = "NOAA; 1";
    a.mode = 2;
    a.group = "Weather, marine";
    ListChannel b;
    b.hz = 118100000;
    b.name = "Tower";
    b.mode = 3;
    std::string text = write_gqrx_bookmarks({a, b});
    // The format has no quoting, so those characters become blanks: "NOAA; 1" turns into "NOAA
    // 1". The bandwidth follows the mode, 160000 for WFM and 10000 for AM, and a channel without a
    // group is tagged Untagged.
    EXPECT_EQ(text, "# Tag name          ;  color\n"
                    "Weather  marine     ; #c0c0c0\n"
                    "Untagged            ; #c0c0c0\n"
                    "\n"
                    "# Frequency ; Name                     ; Modulation          ;  Bandwidth; Tags\n"
                    "   162400000; NOAA  1                  ; WFM (mono)          ;     160000; Weather  marine\n"
                    "   118100000; Tower                    ; AM                  ;      10000; Untagged\n");
    ChannelList back = read_gqrx_bookmarks(text);
    ASSERT_EQ(back.channels.size(), 2u);
    // The doubled blank stays: what was replaced on writing is not restored on reading.
    EXPECT_EQ(back.channels[0].group, "Weather  marine");
    EXPECT_EQ(back.channels[1].mode, 3);
}

} // namespace
