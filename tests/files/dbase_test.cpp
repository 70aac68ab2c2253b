// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/dbase.h"

#include "core/freqtext.h"
#include "core/messages.h"
#include "core/state.h"
#include "support/dbf_bytes.h"
#include "support/recorder.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Tests the thread that looks up channel frequencies in a DBF file and stores the matching
// descriptions as service text. A test writes a file into a temporary folder, puts its path in
// dbfiledlg, starts the thread and sends channel numbers through dbase_queue. dbase_closed is the
// handshake: it must be posted before a thread can start, and waiting on it tells the test that
// the database is closed. Results are read from the service table and from the window messages
// held by the recorder.
const std::vector<dbf::field> fields = {{"FREQUENCY", 10}, {"DESCRIPT", 40}};

class Dbase : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(svc_heap_create());
        init_scan_data(CHANNEL_COUNT);
        first_dply = 0;
        dbase_error_pause_ms = 1;
        // While this event is unset start_dbase_thread returns 0, so a test's first start depends
        // on this post.
        dbase_closed.post();
    }
    void TearDown() override
    {
        // A test may have closed the database already. This second round then relies on the event
        // still being posted after an earlier wait, and on a wait for an ended thread returning.
        close_and_wait();
        dbase_error_pause_ms = 1500;
    }

    // Writes a database file and names it in dbfiledlg.
    void name_file(const std::string& name, const std::string& bytes)
    {
        write_whole_file(dir.path(name), bytes);
        name_only(name);
    }
    void name_only(const std::string& name)
    {
        std::snprintf(dbfiledlg.name, FILE_NAME_LEN, "%s", dir.path(name).c_str());
    }
    // Lets the thread answer what is queued, close, and end.
    void close_and_wait()
    {
        // The request joins the same queue as the channel numbers, so numbers written earlier are
        // answered before the close. A failed ASSERT below leaves this helper alone; the calling
        // test goes on.
        dbase_queue.write(DBASE_CLOSE_REQUEST);
        ASSERT_TRUE(dbase_closed.wait(5000));
        os_wait_thread(dbase_thread_id);
    }
    void set_channel(int c, uint32_t freq, const char* text = nullptr)
    {
        // Frequencies are whole numbers in units of 10 Hz: "146.52000" (MHz) in a record matches
        // 14652000 here.
        frequency[c] = freq;
        svcenter(service[c], text);
    }
    bool message_shown(const std::string& text) const
    {
        auto lines = rec.texts(UM_SHOW_MESSAGE);
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            // The size test must come first: the subtraction is unsigned and would wrap for a
            // short line. With a 5-character text, a 6-character line is compared from position 0,
            // where the colon must stand. What precedes the colon is ignored.
            return l.size() > text.size() && l.compare(l.size() - text.size() - 1, std::string::npos, ":" + text) == 0;
        });
    }
    // Keeps three message ids in the order they were posted, so a test can compare the menu
    // sequence whatever other messages fall in between.
    std::vector<int> menu_notifications() const
    {
        std::vector<int> out;
        for (const Recorded& r : rec.all())
            if (r.id == UM_DBASE_MENUS_OFF || r.id == UM_DBASE_MENU_ON || r.id == UM_SERVICE_SEARCH_ON)
                out.push_back(r.id);
        return out;
    }

    Recorder rec;
    TempDir dir;
};

} // namespace

TEST_F(Dbase, AnswersRequestsInOrderThenCloses)
{
    name_file("a.dbf", dbf::file(fields, {{"146.52000", "Calling"}, {"145.00000", "Input"}, {"155.34000", ""}}));
    set_channel(0, 14652000);
    set_channel(1, 14500000, "old text");
    set_channel(2, 15534000, "kept"); // a blank description clears nothing
    set_channel(3, 16000000);         // in no record
    // Channels 0 and 1 both receive new text, yet one UM_SHOW_TABLES is expected, so an answer for
    // a channel outside the view must not redraw.
    first_dply = 1;

    ASSERT_NE(start_dbase_thread(), 0u);
    // These writes must succeed straight after the start, so the queue has to be open before
    // start_dbase_thread returns, even if the file is still loading.
    for (uint32_t c : {0, 1, 2, 3, 4}) EXPECT_TRUE(dbase_queue.write(c));
    close_and_wait();

    EXPECT_EQ(svc_text(service[0]), "Calling");
    // A direct request replaces "old text". Sparing channels that already have a description is
    // left to the service search.
    EXPECT_EQ(svc_text(service[1]), "Input");
    EXPECT_EQ(svc_text(service[2]), "kept");
    EXPECT_EQ(svc_text(service[3]), "");
    EXPECT_EQ(svc_text(service[4]), "");     // an empty channel gets nothing
    EXPECT_EQ(rec.count(UM_SHOW_TABLES), 1); // only for the channel on view
    EXPECT_EQ(menu_notifications(), (std::vector<int>{UM_DBASE_MENUS_OFF, UM_DBASE_MENU_ON, UM_SERVICE_SEARCH_ON}));
    EXPECT_TRUE(message_shown("reading DBASE file into buffers.."));
    EXPECT_TRUE(message_shown("DBASE file buffer read complete.."));
    EXPECT_EQ(rec.count(UM_SHOW_ERROR), 0);
    EXPECT_FALSE(dbase_queue.write(5)); // closed with the thread
}

TEST_F(Dbase, ErrorsAreShownThenTheDatabaseCountsAsClosed)
{
    struct bad_file {
        const char* name;
        std::string bytes; // empty: no file at all
        std::string error;
    };
    // The last two files hold no records, so the header alone must cause the refusal. late.dbf has
    // both needed fields, but behind one of 45 bytes; lower.dbf shows that field names are matched
    // with their case.
    std::vector<bad_file> cases = {
        {"missing.dbf", "", "DBASE file " + dir.path("missing.dbf") + " failed to open!"},
        {"nodesc.dbf", dbf::file({{"FREQUENCY", 10}, {"NAME", 40}}, {{"146.52000", "Calling"}}),
         "DBASE file does not have correct Format!"},
        {"late.dbf", dbf::file({{"NOTES", 45}, {"FREQUENCY", 10}, {"DESCRIPT", 40}}, {}),
         "DBASE file does not have correct Format!"},
        {"lower.dbf", dbf::file({{"frequency", 10}, {"descript", 40}}, {}), "DBASE file does not have correct Format!"},
    };
    for (const bad_file& c : cases) {
        SCOPED_TRACE(c.name);
        rec.clear();
        if (c.bytes.empty())
            name_only(c.name);
        else
            name_file(c.name, c.bytes);
        ASSERT_NE(start_dbase_thread(), 0u);
        // No close request is sent: after an error the thread has to post the event and end by
        // itself.
        ASSERT_TRUE(dbase_closed.wait(5000));
        os_wait_thread(dbase_thread_id);
        EXPECT_EQ(rec.texts(UM_SHOW_ERROR), std::vector<std::string>{c.error});
        EXPECT_TRUE(message_shown(c.error));
        // The menu comes back so that another file can be chosen, but UM_SERVICE_SEARCH_ON is
        // absent because no database was loaded.
        EXPECT_EQ(menu_notifications(), (std::vector<int>{UM_DBASE_MENUS_OFF, UM_DBASE_MENU_ON}));
        EXPECT_FALSE(dbase_queue.is_open());
    }
}

// No database named, or the default one missing from the starting folder:
// a word on the message line, no error box, and the menu stays usable.
TEST_F(Dbase, NoDatabaseConfiguredIsNoError)
{
    for (const char* name : {"", DEFAULT_DBASE_NAME}) {
        SCOPED_TRACE(name);
        rec.clear();
        // The name is stored without the temporary folder, so the default-name case needs a
        // working directory that holds no such file.
        std::snprintf(dbfiledlg.name, FILE_NAME_LEN, "%s", name);
        ASSERT_NE(start_dbase_thread(), 0u);
        ASSERT_TRUE(dbase_closed.wait(5000));
        os_wait_thread(dbase_thread_id);
        EXPECT_EQ(rec.count(UM_SHOW_ERROR), 0);
        EXPECT_TRUE(message_shown("No service database: File > New DBASE file or Parms names one"));
        EXPECT_EQ(menu_notifications(), (std::vector<int>{UM_DBASE_MENUS_OFF, UM_DBASE_MENU_ON}));
        EXPECT_FALSE(dbase_queue.is_open());
    }
}

// New DBASE file with a new name makes an empty database that loads; an
// existing file is never written over.
TEST_F(Dbase, NewEmptyDatabaseIsMadeAndLoads)
{
    const std::string path = dir.path("new.dbf");
    // The function returns an error text, so an empty string means success.
    EXPECT_EQ(dbase_create_empty(path), "");
    name_only("new.dbf");
    set_channel(0, 14652000);
    ASSERT_NE(start_dbase_thread(), 0u);
    dbase_queue.write(0);
    close_and_wait();
    EXPECT_EQ(rec.count(UM_SHOW_ERROR), 0);
    EXPECT_EQ(rec.count(UM_SERVICE_SEARCH_ON), 1);
    EXPECT_EQ(svc_text(service[0]), "");

    name_file("kept.dbf", dbf::file(fields, {{"146.52000", "Calling"}}));
    const std::string before = read_whole_file(dir.path("kept.dbf"));
    EXPECT_EQ(dbase_create_empty(dir.path("kept.dbf")), "Cannot create " + dir.path("kept.dbf") + ": File exists");
    EXPECT_EQ(read_whole_file(dir.path("kept.dbf")), before);
    EXPECT_NE(dbase_create_empty(dir.path("no/such/folder.dbf")), "");
}

TEST_F(Dbase, EmptyAndCutShortDatabasesLoad)
{
    name_file("empty.dbf", dbf::file(fields, {}));
    set_channel(0, 14652000);
    ASSERT_NE(start_dbase_thread(), 0u);
    dbase_queue.write(0);
    close_and_wait();
    EXPECT_EQ(svc_text(service[0]), "");
    EXPECT_EQ(rec.count(UM_SERVICE_SEARCH_ON), 1);

    std::string cut = dbf::file(fields, {{"146.52000", "Calling"}, {"145.00000", "Input"}});
    // Bytes 4 to 7 of a DBF header hold the record count. The header now claims 2000000000 records
    // while two are present, so the loader must go by what the file really holds and still use
    // those two.
    dbf::put32(cut, 4, 2000000000);
    name_file("cut.dbf", cut);
    ASSERT_NE(start_dbase_thread(), 0u);
    dbase_queue.write(0);
    close_and_wait();
    EXPECT_EQ(svc_text(service[0]), "Calling");
    EXPECT_TRUE(message_shown("DBASE file " + dir.path("cut.dbf") + " is cut short: 2 of 2000000000 records read.."));
}

TEST_F(Dbase, NewFileAnswersPendingRequestsFromTheOldOneFirst)
{
    // Both files list the same frequency, so the text a channel receives tells which file answered
    // it.
    name_file("old.dbf", dbf::file(fields, {{"146.52000", "From the old file"}}));
    write_whole_file(dir.path("new.dbf"), dbf::file(fields, {{"146.52000", "From the new file"}}));
    set_channel(0, 14652000);
    set_channel(1, 14652000);

    ThreadId old_thread = start_dbase_thread();
    ASSERT_NE(old_thread, 0u);
    dbase_queue.write(0); // the old file may well still be loading
    // The name changes while the first thread may still be loading. Channel 0 gets its text from
    // old.dbf only if that thread no longer depends on dbfiledlg.
    name_only("new.dbf");
    ThreadId new_thread = new_dbase_file(5000);
    ASSERT_NE(new_thread, 0u);
    EXPECT_NE(new_thread, old_thread);
    os_wait_thread(old_thread); // it ended before the new one started
    dbase_queue.write(1);
    close_and_wait();

    EXPECT_EQ(svc_text(service[0]), "From the old file");
    EXPECT_EQ(svc_text(service[1]), "From the new file");
    EXPECT_EQ(rec.count(UM_DBASE_MENUS_OFF), 2);
}

TEST_F(Dbase, NewFileGivesUpWhenTheOldOneDoesNotClose)
{
    dbase_closed.reset(); // a database thread that never answers
    EXPECT_EQ(new_dbase_file(20), 0u);
    EXPECT_EQ(start_dbase_thread(), 0u); // nor may another start beside it
    auto all = rec.all();
    // Two refused calls leave a single record, the box: no menu message may be posted before the
    // old database is known to be closed.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].kind, Recorded::Box);
    EXPECT_EQ(all[0].text, "ERROR|Cannot Close Current Dbase!");
    // TearDown waits for this event and would fail after 5 seconds without it.
    dbase_closed.post();
}

TEST_F(Dbase, ServiceSearchAsksOnlyForChannelsWithoutDescription)
{
    all_svc(); // no database: nothing at all
    EXPECT_TRUE(rec.all().empty());

    name_file("a.dbf", dbf::file(fields, {{"146.52000", "Calling"}, {"145.00000", "Input"}}));
    set_channel(0, 14652000);
    set_channel(1, 14500000, "Mine");
    // The last channel number, which shows that the search runs to the end of the table.
    set_channel(9999, 14500000);
    ASSERT_NE(start_dbase_thread(), 0u);
    ThreadId search = start_service_search();
    ASSERT_NE(search, 0u);
    EXPECT_EQ(search_thread_id, search);
    // The search must end before the close request is queued; otherwise its later requests would
    // land behind the close and go unanswered.
    os_wait_thread(search);
    close_and_wait();

    EXPECT_EQ(svc_text(service[0]), "Calling");
    EXPECT_EQ(svc_text(service[1]), "Mine");
    EXPECT_EQ(svc_text(service[9999]), "Input");
    EXPECT_TRUE(message_shown("updating service data.."));
    EXPECT_TRUE(message_shown("service data update complete.."));
}
