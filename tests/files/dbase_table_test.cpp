// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/dbase_table.h"

#include "support/dbf_bytes.h"
#include "support/temp_dir.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// open, read_layout, allocate, read_records as the database thread runs them;
// false when the layout is refused.
bool load(dbase_table& db, const std::string& path, size_t text_limit = dbase_table::TEXT_LIMIT)
{
    // The order is fixed, since each step builds on the one before, and the first refusal ends the
    // load. Reading the records gives no verdict here: a short file loads with the records it has.
    if (!db.open(path.c_str()) || !db.read_layout() || !db.allocate()) return false;
    db.read_records(text_limit);
    return true;
}

std::string describe(const dbase_table& db, uint32_t freq)
{
    // A frequency that is not found gives index -1, for which the description is empty. The tests
    // can therefore state a miss and a blank description alike as "".
    return db.description(db.find(freq));
}

// freq is in units of 10 Hz, so 14652000 stands for 146.52 MHz.
struct lookup {
    uint32_t freq;
    std::string description;
};

// When loads is false the refusal is the whole check, and records and lookups are not looked at.
struct file_case {
    std::string name;
    bool loads;
    uint32_t records;
    std::vector<lookup> lookups;
};

// Every case is read twice: with the descriptions in memory and, as when
// that memory cannot be had, from the file at each look-up.
void check_files(const TempDir& dir, const std::vector<file_case>& cases)
{
    for (const file_case& c : cases) {
        for (size_t limit : {dbase_table::TEXT_LIMIT, size_t(0)}) {
            SCOPED_TRACE(c.name + (limit ? " in memory" : " from the file"));
            dbase_table db;
            // Also fails when a file that should be refused loads.
            ASSERT_EQ(load(db, dir.path(c.name), limit), c.loads);
            if (!c.loads) continue;
            EXPECT_EQ(db.records(), c.records);
            for (const lookup& l : c.lookups) EXPECT_EQ(describe(db, l.freq), l.description) << l.freq;
        }
    }
}

// The Debian python3 carries python3-dbf; a python earlier on PATH may not.
std::string python_with_dbf()
{
    // Imports the module instead of looking for the program, because an interpreter without dbf is
    // of no use to the test.
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        std::string probe = std::string(python) + " -c 'import dbf' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) return python;
    }
    // Empty tells the caller to skip the test rather than fail it.
    return {};
}

bool run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

// A hundred letters, longer than any description that is kept. Neighbouring letters differ, so a
// cut one place off changes the result.
const std::string alphabet100 = [] {
    std::string s;
    for (int i = 0; i < 100; ++i) s += char('A' + i % 26);
    return s;
}();

} // namespace

TEST(DbaseFiles, WrittenByPythonDbfLoad)
{
    std::string python = python_with_dbf();
    if (python.empty()) GTEST_SKIP() << "python3-dbf is not installed (apt-get install python3-dbf)";
    TempDir dir;
    // The script sits beside this file.
    std::string script = (std::filesystem::path(__FILE__).parent_path() / "dbase_fixtures.py").string();
    // Single quotes keep a path with blanks in it as one argument to the shell.
    ASSERT_TRUE(run(python + " '" + script + "' '" + dir.dir().string() + "'"));

    // The wide file shows the limit of 79 characters: the description is cut there and the file
    // still loads.
    check_files(dir, {
                         {"services.dbf",
                          true,
                          6,
                          {{14652000, "National calling"}, // the first of two records wins
                           {14500000, "Repeater input"},
                           {15534000, ""}, // blank description
                           {45310000, ""}, // deleted record
                           {46256250, "FRS 1"},
                           {14652001, ""}}},
                         {"numeric.dbf", true, 2, {{12150000, "Air distress"}, {15680000, "Marine 16"}}},
                         {"wide.dbf", true, 1, {{2718500, alphabet100.substr(0, 79)}}},
                         {"empty.dbf", true, 0, {{14652000, ""}}},
                         {"nodesc.dbf", false, 0, {}},
                         {"desc49.dbf", true, 1, {{14652000, "Just in reach"}}},
                         {"desc56.dbf", false, 0, {}},
                     });
}

TEST(DbaseFiles, WrittenByShapelibLoad)
{
    if (!run("command -v dbfcreate >/dev/null && command -v dbfadd >/dev/null"))
        GTEST_SKIP() << "shapelib's dbfcreate and dbfadd are not installed (apt-get install shapelib)";
    TempDir dir;
    // Every run() starts a new shell, so the change of directory has to stand before each command.
    std::string in_dir = std::string("cd '") + dir.dir().string() + "' && ";
    // FREQUENCY is a numeric field here, 10 wide with 5 decimals, and must give the same keys as a
    // text field: 121.5 becomes 12150000. The blanks before the first description are dropped.
    ASSERT_TRUE(run(in_dir + "dbfcreate numeric.dbf -n FREQUENCY 10 5 -s DESCRIPT 40 && " +
                    "dbfadd numeric.dbf 121.5 '   Leading blanks' && dbfadd numeric.dbf 156.8 'Marine 16'"));
    ASSERT_TRUE(
        run(in_dir + "dbfcreate lower.dbf -s frequency 10 -s descript 40 && " + "dbfadd lower.dbf 146.52000 Calling"));

    check_files(dir, {
                         {"numeric.dbf", true, 2, {{12150000, "Leading blanks"}, {15680000, "Marine 16"}}},
                         {"lower.dbf", false, 0, {}}, // field names are matched case for case
                     });
}

TEST(DbaseTable, DamagedFilesGiveAnErrorOrTheRecordsThatExist)
{
    const std::vector<dbf::field> fields = {{"FREQUENCY", 10}, {"DESCRIPT", 20}};
    const std::string good =
        dbf::file(fields, {{"146.52000", "Calling"}, {"145.00000", "Input"}, {"155.34000", "Fire"}});
    // The header is 32 bytes, 32 for each of the two fields and one closing byte, 97 in all. A
    // record is its deletion mark and the fields, 1 + 10 + 20 = 31.
    const size_t header_length = 32 + 2 * 32 + 1, record_length = 31;

    struct damage {
        const char* what;
        std::string bytes;
        bool loads;
        uint32_t records;
    };
    // Works on a copy, so each case has exactly one kind of damage and the good bytes stay as they
    // are for the next.
    auto changed = [&](auto change) {
        std::string b = good;
        change(b);
        return b;
    };
    // Offset 4 holds the record count, 8 the header length and 10 the record length. The count is
    // not believed beyond the file's size: a cut at 97 + 31 + 5 bytes leaves one whole record, and
    // a claim of two thousand million still gives three. A layout that cannot hold the fields is
    // refused, while a header reaching past the end loads with no records.
    std::vector<damage> cases = {
        {"empty file", "", false, 0},
        {"cut inside the header", good.substr(0, 20), false, 0},
        {"cut inside the descriptors", good.substr(0, 50), false, 0},
        {"cut inside the second record", good.substr(0, header_length + record_length + 5), true, 1},
        {"more records claimed than held", changed([](std::string& b) { dbf::put32(b, 4, 1000); }), true, 3},
        {"two thousand million records claimed", changed([](std::string& b) { dbf::put32(b, 4, 2000000000); }), true,
         3},
        {"record length 0", changed([](std::string& b) { dbf::put16(b, 10, 0); }), false, 0},
        {"record shorter than the fields", changed([](std::string& b) { dbf::put16(b, 10, 20); }), false, 0},
        {"header length past the end", changed([](std::string& b) { dbf::put16(b, 8, 60000); }), true, 0},
        {"header length under 32", changed([](std::string& b) { dbf::put16(b, 8, 10); }), false, 0},
        {"no closing 0x0D", changed([&](std::string& b) { b[header_length - 1] = 'X'; }), true, 3},
        {"no 0x0D, header over the records", changed([&](std::string& b) {
             b[header_length - 1] = 'X';
             // The header now claims the whole file, so nothing is left after it to count as a
             // record.
             dbf::put16(b, 8, uint32_t(b.size()));
         }),
         true, 0},
    };
    TempDir dir;
    for (const damage& c : cases) {
        SCOPED_TRACE(c.what);
        write_whole_file(dir.path("d.dbf"), c.bytes);
        dbase_table db;
        ASSERT_EQ(load(db, dir.path("d.dbf")), c.loads);
        if (!c.loads) continue;
        EXPECT_EQ(db.records(), c.records);
        // Calling is in the first record and Fire in the third, so the record count tells which of
        // them can be found.
        EXPECT_EQ(describe(db, 14652000), c.records >= 1 ? "Calling" : "");
        EXPECT_EQ(describe(db, 15534000), c.records == 3 ? "Fire" : "");
    }
}

TEST(DbaseTable, FirstRecordWinsAndRecordsWithoutFrequencyNeverMatch)
{
    // The description comes first here, unlike in the damaged files, so field positions have to
    // come from the descriptors and not from a fixed order.
    const std::vector<dbf::field> fields = {{"DESCRIPT", 20}, {"FREQUENCY", 10}};
    TempDir dir;
    write_whole_file(
        dir.path("d.dbf"),
        dbf::file(fields,
                  {{"First", "146.52000"}, {"Second", "146.52000"}, {"No frequency", ""}, {"Last", "145.00000"}}));
    // Past the limit, every description comes from the file.
    for (size_t limit : {dbase_table::TEXT_LIMIT, size_t(10), size_t(0)}) {
        SCOPED_TRACE(limit);
        dbase_table db;
        ASSERT_TRUE(load(db, dir.path("d.dbf"), limit));
        // Four descriptions of 20 characters do not fit into 10 bytes. The text is then not held
        // in part but left out altogether, and the answers below stay the same.
        EXPECT_EQ(db.has_text(), limit == dbase_table::TEXT_LIMIT);
        EXPECT_EQ(db.find(14652000), 0);
        // The third record has a blank frequency, yet a search for 0 must not land on it.
        EXPECT_EQ(db.find(0), -1);
        EXPECT_EQ(describe(db, 14652000), "First");
        EXPECT_EQ(describe(db, 14500000), "Last");
        // Index 4 is one past the last of the four records and reads as empty.
        EXPECT_EQ(db.description(4), "");
    }
}

TEST(DbaseTable, FieldDescription)
{
    struct row {
        std::string field;
        std::string text;
    };
    // Leading blanks go first, then the text is cut to 79 characters, then trailing blanks go. In
    // the last row the cut leaves 78 letters and a blank, so 78 remain; cutting before the leading
    // blanks were dropped would leave 76. A zero byte ends the text early, as "Cut" shows.
    std::vector<row> rows = {
        {"  Fire dispatch     ", "Fire dispatch"},
        {"Exactly full", "Exactly full"}, // the field's last character is kept
        {"", ""},
        {"          ", ""},
        {std::string("Cut\0here", 8), "Cut"},
        {alphabet100, alphabet100.substr(0, 79)},
        {"   " + alphabet100.substr(0, 78) + " tail", alphabet100.substr(0, 78)},
    };
    // The length is passed along because a field in a record has no closing zero byte.
    for (const row& r : rows) EXPECT_EQ(field_description(r.field.data(), r.field.size()), r.text) << r.field;
}

// A database path that names a pipe or a directory is refused at once: a pipe
// would hold the database thread for ever.
TEST(DbaseTable, OnlyRegularFilesOpen)
{
    TempDir dir;
    const std::string fifo = dir.path("freqlist.dbf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // Opening a pipe for reading waits until a writer comes, so the attempt runs on a thread of
    // its own where the test can put a time limit on it.
    auto opened = std::async(std::launch::async, [&] {
        dbase_table db;
        return db.open(fifo.c_str());
    });
    if (opened.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
        // Opening the write end without blocking releases a waiting reader. Without it get() below
        // would hang, and a failed check would turn into a test that does not end.
        int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK); // let the blocked open end
        if (fd >= 0) close(fd);
        ADD_FAILURE() << "opening a pipe blocks";
    }
    EXPECT_FALSE(opened.get());

    dbase_table db;
    // The system lets a directory be opened for reading, so it takes a check of the file type to
    // refuse it.
    EXPECT_FALSE(db.open(dir.dir().c_str()));
}
