// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/startup.h"

#include "core/freqtext.h"
#include "core/messages.h"
#include "core/profile.h"
#include "core/state.h"
#include "files/activity_writer.h"
#include "files/actlog.h"
#include "files/dbase.h"
#include "os/profile_store.h"
#include "radio/radio.h"
#include "support/recorder.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        init_state_values();
        init_radio_slots();
        dbase_error_pause_ms = 1;
        dbase_closed.post(); // no database thread yet
        old_cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir.dir());
        if (const char* old = std::getenv("XDG_STATE_HOME")) old_state = old;
        setenv("XDG_STATE_HOME", dir.path("state").c_str(), 1);
    }
    void TearDown() override
    {
        stop_mode_thread();
        // The database thread init_pgm started ends before the recorder.
        dbase_queue.write(DBASE_CLOSE_REQUEST);
        dbase_closed.wait(5000);
        os_wait_thread(dbase_thread_id);
        dbase_error_pause_ms = 1500;
        // The squelch timer must not post into semaphores the exit destroys.
        os_timer_stop(squelch_handle);
        squelch_handle = 0;
        std::filesystem::current_path(old_cwd);
        old_state.empty() ? unsetenv("XDG_STATE_HOME") : setenv("XDG_STATE_HOME", old_state.c_str(), 1);
    }
    // init_radio leaves a start_radio thread running, which ends by resetting
    // the signal meter: wait for `resets` resets in all, then for the thread.
    void wait_for_radio_starts(int resets)
    {
        for (int i = 0; i < 5000 && rec.count(UM_SHOW_SIGNAL) < resets; ++i) os_sleep(1);
        stop_radio();
    }
    std::vector<Recorded> controls(int id) const
    {
        std::vector<Recorded> out;
        for (const auto& r : rec.all())
            if (r.kind == Recorded::Control && r.id == id) out.push_back(r);
        return out;
    }

    TempDir dir;
    std::filesystem::path old_cwd;
    std::string old_state;
    Recorder rec;
};

} // namespace

TEST_F(Startup, InitPgmSetsUpAndSelectsTheLocalRadio)
{
    // The run-time files go to $XDG_STATE_HOME/kestravo, made when missing,
    // never into the working folder.
    std::filesystem::create_directories(dir.path("state/kestravo"));
    write_whole_file(dir.path("state/kestravo/debug.dat"), "old contents");
    init_pgm(dir.path("KESTRAVO.INI"));
    EXPECT_EQ(read_whole_file(dir.path("state/kestravo/debug.dat")), "");
    EXPECT_FALSE(std::filesystem::exists("debug.dat"));
    EXPECT_GE(one_ms, 0);
    EXPECT_STREQ(filedlg.name, "kestravo.frq");
    EXPECT_STREQ(dbfiledlg.name, "freqlist.dbf");
    EXPECT_EQ(logfiledlg.name, dir.path("state/kestravo/kestravo.log"));
    EXPECT_EQ(radio_select, 6);
    EXPECT_EQ(radio_chan[6], 9999);
    EXPECT_EQ(minmemory, 0);
    EXPECT_EQ(maxmemory, CHANNEL_COUNT);
    EXPECT_EQ(memory_channel, 0);
    EXPECT_NE(squelch_handle, 0u);
    EXPECT_TRUE(scan_suspend.wait(0));
    EXPECT_FALSE(delay_timeout.wait(0));
    EXPECT_EQ(rec.commands(CMD_MANUAL), 1);
    EXPECT_EQ(rec.commands(CMD_MEMORY_SOURCE), 0);
    auto port = controls(CTL_PORT);
    ASSERT_EQ(port.size(), 1u);
    EXPECT_EQ(port[0].text, "LOCAL");
    EXPECT_EQ(controls(CTL_BAUD)[0].text, "300 baud");
    EXPECT_EQ(controls(CMD_LOAD_ALL)[0].mp2, 1); // enabled
    // The squelch timer ticks every second for the whole run.
    EXPECT_TRUE(squelch_timeout.wait(1500));
    wait_for_radio_starts(2); // init_pgm's own reset and the start thread's
    // No service database here: the database thread says so on the message
    // line, without an error box, and ends.
    EXPECT_TRUE(dbase_closed.wait(5000));
    os_wait_thread(dbase_thread_id);
    EXPECT_EQ(rec.count(UM_SHOW_ERROR), 0);
}

// Older profiles name the default log without a folder: it is a run-time
// file too, not one in the starting folder.
TEST_F(Startup, LogFileWithoutAFolderIsARunTimeFile)
{
    ProfileStore s;
    ASSERT_TRUE(s.open(dir.path("KESTRAVO.INI")));
    s.write_string(PROFILE_APP, "LOGFILE", "kestravo.log");
    ASSERT_TRUE(s.close());
    init_pgm(dir.path("KESTRAVO.INI"));
    EXPECT_EQ(logfiledlg.name, dir.path("state/kestravo/kestravo.log"));
    ASSERT_TRUE(dbase_closed.wait(5000));
    os_wait_thread(dbase_thread_id);
    wait_for_radio_starts(2);
}

TEST_F(Startup, FirstDatabaseReadIsTheOneTheProfileNames)
{
    ProfileStore s;
    ASSERT_TRUE(s.open(dir.path("KESTRAVO.INI")));
    s.write_string(PROFILE_APP, "DBNAME", "mine.dbf");
    s.write_string(PROFILE_APP, "LOGFILE", "/var/tmp/picked.log"); // a log file the user chose
    ASSERT_TRUE(s.close());
    setenv("XDG_STATE_HOME", dir.path("state/").c_str(), 1);
    init_pgm(dir.path("KESTRAVO.INI"));
    EXPECT_STREQ(logfiledlg.name, "/var/tmp/picked.log");
    EXPECT_EQ(read_whole_file(dir.path("state/kestravo/debug.dat")), "");
    ASSERT_TRUE(dbase_closed.wait(5000));
    os_wait_thread(dbase_thread_id);
    EXPECT_EQ(rec.texts(UM_SHOW_ERROR), std::vector<std::string>{"DBASE file mine.dbf failed to open!"});
    wait_for_radio_starts(2);
}

TEST_F(Startup, SlotNineSelectsSlotZeroAndOptoscanDisablesTransfers)
{
    build_globalv();
    init_radio(9);
    EXPECT_EQ(radio_select, 0);
    EXPECT_EQ(memory_channel, 1); // radio_origin of slot 0
    EXPECT_EQ(controls(CTL_BAUD).back().text, "9600 baud");
    wait_for_radio_starts(1);

    rec.clear();
    memory_select = 0;
    init_radio(5);
    EXPECT_EQ(minmemory, radio_origin[5]);
    EXPECT_EQ(maxmemory, radio_chan[5]);
    EXPECT_EQ(rec.commands(CMD_MEMORY_SOURCE), 1);
    for (int id : {CMD_MEMORY_SOURCE, CMD_LOAD_ALL, CMD_SET_ALL}) EXPECT_EQ(controls(id).back().mp2, 0);
    memory_select = 1;
    wait_for_radio_starts(1);
}

TEST_F(Startup, ModeThreadStartsAndStops)
{
    init_scan_data(CHANNEL_COUNT); // the scan reads the channel tables
    start_mode_thread(MODE_SCAN);
    EXPECT_EQ(scan_mode_ndx, MODE_SCAN);
    EXPECT_EQ(die_flag[MODE_SCAN], 0);
    EXPECT_NE(scan_mode_thread, 0u);
    scan_suspend.reset(); // a paused engine still reaches its stop test
    stop_mode_thread();
    EXPECT_EQ(scan_mode_thread, 0u);
    EXPECT_EQ(die_flag[MODE_SCAN], 1);
    EXPECT_TRUE(scan_suspend.wait(0));
}

TEST_F(Startup, ShutdownWritesTheProfile)
{
    ini_filename = dir.path("out/KESTRAVO.INI");
    build_globalv();
    scan_delay = 4321;
    shutdown_program();
    ProfileStore s;
    ASSERT_TRUE(s.open(ini_filename));
    auto v = s.query_data(PROFILE_APP, "SDELAY");
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)[0] | ((*v)[1] << 8), 4321);
}

TEST_F(Startup, ProfileNamesTheActivityStoreEachLoggedSignalGoesTo)
{
    const std::string store = dir.path("activity.sqlite");
    ini_filename = dir.path("KESTRAVO.INI");
    build_globalv();
    std::snprintf(activity_store_name, FILE_NAME_LEN, "%s", store.c_str());
    ASSERT_EQ(init_write(), 0);
    activity_store_name[0] = '\0';

    init_pgm(dir.path("KESTRAVO.INI"));
    wait_for_radio_starts(2);
    EXPECT_EQ(std::string(activity_store_name), store);
    logging = 1;
    std::snprintf(logfiledlg.name, FILE_NAME_LEN, "%s", dir.path("kestravo.log").c_str());
    log_data.channel = 7;
    log_data.frequency = 14652000;
    log_data.start = uint32_t(std::time(nullptr));
    logout();
    shutdown_program();
    logging = 0;
    set_activity_writer(nullptr);

    auto reader = make_activity_store(store, true);
    std::string error;
    StoreFailure failure;
    std::vector<activity_row> rows;
    ASSERT_TRUE(reader->open(error, failure)) << error;
    ASSERT_TRUE(reader->read({}, rows, error)) << error;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].channel, 7);
    EXPECT_EQ(rows[0].slot, int(radio_select) + 1);
}

TEST(CommandLine, FileAndProfile)
{
    const char* a1[] = {"kestravo", "my.frq", "--profile", "/tmp/p.ini"};
    auto cl = parse_command_line(4, const_cast<char**>(a1));
    EXPECT_EQ(cl.frequency_file, "my.frq");
    EXPECT_EQ(cl.profile, "/tmp/p.ini");
    EXPECT_TRUE(cl.error.empty());

    const char* a2[] = {"kestravo", "--profile"};
    EXPECT_FALSE(parse_command_line(2, const_cast<char**>(a2)).error.empty());
    const char* a3[] = {"kestravo", "a.frq", "b.frq"};
    EXPECT_FALSE(parse_command_line(3, const_cast<char**>(a3)).error.empty());
    const char* a4[] = {"kestravo"};
    EXPECT_TRUE(parse_command_line(1, const_cast<char**>(a4)).frequency_file.empty());
}

// The file read at start is kept with its folder; a start without a file
// reads it again and says so; one that is gone is only mentioned.
TEST_F(Startup, LastFrequencyFileIsReopenedAtTheNextStart)
{
    ASSERT_TRUE(svc_heap_create());
    init_scan_data(CHANNEL_COUNT);
    write_whole_file(dir.path("marine.frq"), "* marine\n000 0156.80000 FM 0 0 DELAY Marine 16\n");
    read_start_file("marine.frq");
    EXPECT_STREQ(filedlg.name, dir.path("marine.frq").c_str());
    EXPECT_EQ(frequency[0], 15680000u);

    frequency[0] = 0;
    rec.clear();
    read_start_file("");
    EXPECT_EQ(frequency[0], 15680000u);
    const auto lines = rec.texts(UM_SHOW_MESSAGE);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("Last frequency file " + dir.path("marine.frq") + " reopened"), std::string::npos);
    EXPECT_EQ(data_changed, 0);

    std::filesystem::remove(dir.path("marine.frq"));
    rec.clear();
    read_start_file("");
    EXPECT_EQ(rec.count(UM_SHOW_ERROR), 0);
    for (const Recorded& r : rec.all()) EXPECT_NE(r.kind, Recorded::Box) << r.text;
    ASSERT_FALSE(rec.texts(UM_SHOW_MESSAGE).empty());
    EXPECT_NE(rec.texts(UM_SHOW_MESSAGE).back().find("is not there any more"), std::string::npos);
}
