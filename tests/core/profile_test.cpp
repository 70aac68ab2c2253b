// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/profile.h"
#include "core/recording.h"

#include "core/state.h"
#include "os/profile_store.h"
#include "os/serial_device.h"
#include "radio/drivers.h"
#include "support/temp_dir.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Checks how settings travel between the program's global variables and the profile file. The
// table globalv ties a key to a variable and its length, init_read and init_write use it in the
// two directions, and ProfileStore handles the file below them. Most tests put values into the
// variables or the file, call one of the two functions and look at the other side. The variables
// are shared by the whole process, so SetUp resets them and builds the table before each test, and
// a test that changes something SetUp leaves alone must restore it.
class Profile : public ::testing::Test {
protected:
    void SetUp() override
    {
        init_state_values();
        init_radio_slots();
        std::strcpy(dbfiledlg.name, "freqlist.dbf");
        std::strcpy(filedlg.name, "kestravo.frq");
        std::strcpy(logfiledlg.name, "kestravo.log");
        build_globalv();
        ini_filename = dir.path("KESTRAVO.INI");
    }

    // Writes through ProfileStore and not init_write, so values the program itself would not hold
    // can reach init_read. Opening loads what is already there, so several calls add up in one
    // file.
    void store_data(const char* key, const void* bytes, size_t n)
    {
        ProfileStore s;
        s.open(ini_filename);
        s.write_data(PROFILE_APP, key, bytes, n);
        ASSERT_TRUE(s.close());
    }
    void store_u16(const char* key, uint16_t v) { store_data(key, &v, 2); }

    TempDir dir;
};

} // namespace

TEST_F(Profile, KeyTableLayout)
{
    EXPECT_STREQ(globalv[0].key, "BAUD0");
    EXPECT_STREQ(globalv[7].key, "BAUD7");
    EXPECT_STREQ(globalv[8].key, "COMM0");
    // The slot settings come in groups of eight: entry 6 * 8 + 3 = 51 is the name of slot 3, and
    // 13 * 8 + 7 = 111 the last entry of the last such group.
    EXPECT_STREQ(globalv[6 * 8 + 3].key, "NAME3");
    EXPECT_EQ(globalv[6 * 8 + 3].length, 30);
    EXPECT_EQ(globalv[6 * 8 + 3].data, radio_name[3]);
    EXPECT_STREQ(globalv[111].key, "RDLY7");
    EXPECT_STREQ(globalv[PROFILE_RADIO_KEYS].key, "RADIOSEL");
    // The blank at the end belongs to the key.
    EXPECT_STREQ(globalv[120].key, "ACKON ");
    EXPECT_STREQ(globalv[129].key, "AUDIOS");
    EXPECT_STREQ(globalv[130].key, "COMDEV1");
    // These keys count from 1 and the array from 0, so COMDEV4 goes with com_device[3].
    EXPECT_STREQ(globalv[133].key, "COMDEV4");
    EXPECT_EQ(globalv[133].data, com_device[3]);
    EXPECT_EQ(globalv[133].length, COM_DEVICE_LEN);
    EXPECT_STREQ(globalv[134].key, "ACTSTORE");
    EXPECT_EQ(globalv[134].data, activity_store_name);
    // The later slot settings follow as two more groups of eight, 135 to 142 and 143 to 150.
    EXPECT_STREQ(globalv[135].key, "PACE0");
    EXPECT_EQ(globalv[135].data, &radio_pace[0]);
    EXPECT_STREQ(globalv[150].key, "SQLT7");
    EXPECT_EQ(globalv[150].data, &radio_settle[7]);
    EXPECT_STREQ(globalv[151].key, "SPECWIDE");
    EXPECT_STREQ(globalv[152].key, "SPECMID");
    EXPECT_EQ(globalv[152].data, &spectrum_middle);
    EXPECT_STREQ(globalv[153].key, "RECORD");
    EXPECT_EQ(globalv[153].data, &record_audio);
    EXPECT_STREQ(globalv[154].key, "AUDSRC");
    EXPECT_EQ(globalv[154].length, AUDIO_SOURCE_LEN);
    EXPECT_STREQ(globalv[161].key, "AUDDAYS");
    EXPECT_STREQ(globalv[162].key, "HMOD0");
    EXPECT_EQ(globalv[162].data, &radio_model[0]);
    EXPECT_STREQ(globalv[177].key, "HDEV7");
    EXPECT_EQ(globalv[177].data, radio_device[7]);
    EXPECT_EQ(globalv[177].length, RADIO_DEVICE_LEN);
    // An entry with an empty key follows the last one in use.
    EXPECT_EQ(globalv[178].key[0], '\0');
    EXPECT_EQ(globalv[199].data, nullptr);
}

TEST_F(Profile, FirstStartWritesAllKeysAndLowersLocalChannels)
{
    EXPECT_EQ(init_read(), 0); // no file yet: an empty profile
    EXPECT_EQ(radio_chan[6], 9999);
    EXPECT_EQ(radio_chan[7], 9999);
    EXPECT_EQ(radio_chan[0], 99);
    EXPECT_EQ(init_write(), 0);

    ProfileStore s;
    ASSERT_TRUE(s.open(ini_filename));
    int keys = 0;
    for (const auto& e : globalv)
        if (e.key[0] && (s.query_data(PROFILE_APP, e.key) || s.query_string(PROFILE_APP, e.key))) ++keys;
    // One key for each table entry from 0 to 177. Both queries are needed above because a setting
    // is stored either as bytes or as text.
    EXPECT_EQ(keys, 178);
    EXPECT_EQ(*s.query_string(PROFILE_APP, "NAME7"), "SPARE  ");
    EXPECT_EQ(*s.query_string(PROFILE_APP, "DBNAME"), "freqlist.dbf");
    // The lookup is exact: without its blank the key is not found.
    EXPECT_FALSE(s.query_data(PROFILE_APP, "ACKON"));
    EXPECT_TRUE(s.query_data(PROFILE_APP, "ACKON "));
}

TEST_F(Profile, RangeCorrections)
{
    store_u16("BAUD0", 9600);
    // The file holds the rate itself and the variable an index: 9600 becomes 4, and 60000, which
    // matches no rate, becomes 0.
    store_u16("BAUD1", 60000);
    store_u16("COMM2", 5);
    store_u16("PROT3", 9);
    store_u16("RDLY4", 51);
    int32_t chan = 12000;
    store_data("CHAN5", &chan, 4);
    store_u16("PACE6", 2);
    store_u16("SQLT7", 1001);
    // Taken before the read, to show that the old key SETL1 does not reach the settle time. The
    // check that it is not 0 matters, since otherwise the stored 0 could slip through unnoticed.
    const uint16_t squelch_settle = radio_settle[1];
    store_u16("SETL1", 0); // the pause between commands of before
    EXPECT_EQ(init_read(), 0);
    EXPECT_EQ(radio_baud[0], 4);
    EXPECT_EQ(radio_baud[1], 0);
    EXPECT_EQ(radio_com[2], 0);
    EXPECT_EQ(radio_protocol[3], 6);
    // Numbers past a limit are cut to it: 51 becomes 50, and 12000 channels become 9999.
    EXPECT_EQ(radio_delay[4], 50);
    EXPECT_EQ(radio_chan[5], 9999);
    EXPECT_EQ(radio_pace[6], PACE_FAST);
    EXPECT_EQ(radio_settle[7], SETTLE_MAX_MS);
    EXPECT_NE(squelch_settle, 0);
    EXPECT_EQ(radio_settle[1], squelch_settle);
}

TEST_F(Profile, RoundTripKeepsEveryValue)
{
    radio_select = 9;
    scan_delay = 2500;
    ack = 0;
    radio_txadr[0] = 0x54;
    radio_pace[1] = PACE_FIXED;
    radio_settle[3] = 40;
    std::strcpy(radio_name[2], "My receiver");
    std::strcpy(logfiledlg.name, "/var/log/scanner log.txt");
    ASSERT_EQ(init_write(), 0);

    // Puts the initial values back, so what is found after init_read must have come from the file.
    init_state_values();
    init_radio_slots();
    ASSERT_EQ(init_read(), 0);
    EXPECT_EQ(radio_select, 9); // corrected only by init_radio
    EXPECT_EQ(scan_delay, 2500);
    EXPECT_EQ(ack, 0);
    EXPECT_EQ(radio_txadr[0], 0x54);
    EXPECT_EQ(radio_pace[1], PACE_FIXED);
    EXPECT_EQ(radio_pace[2], PACE_FAST);
    EXPECT_EQ(radio_settle[3], 40);
    EXPECT_STREQ(radio_name[2], "My receiver");
    EXPECT_STREQ(logfiledlg.name, "/var/log/scanner log.txt");
}

TEST_F(Profile, PortDeviceNamesRoundTrip)
{
    std::strcpy(com_device[0], "/dev/ttyUSB0");
    com_device[2][0] = '\0';
    ASSERT_EQ(init_write(), 0);
    // Cleared so that the name below can only come from the file.
    com_device[0][0] = '\0';
    ASSERT_EQ(init_read(), 0);
    EXPECT_STREQ(com_device[0], "/dev/ttyUSB0");
    EXPECT_STREQ(com_device[2], "");
    com_device[0][0] = '\0'; // later tests expect the default devices
}

TEST_F(Profile, LongNameIsCutTo29)
{
    ProfileStore s;
    s.open(ini_filename);
    s.write_string(PROFILE_APP, "NAME1", std::string(40, 'k'));
    ASSERT_TRUE(s.close());
    init_read();
    // The field has 30 bytes, so 29 characters and the terminator fit.
    EXPECT_EQ(std::string(radio_name[1]), std::string(29, 'k'));
}

TEST_F(Profile, GarbageLeavesInitialValues)
{
    // The files break the format in different ways: binary bytes, a number with too few or too
    // many bytes, digits that are not hexadecimal, a text under a key that holds a number, a
    // missing quote, a very long line and an odd count of digits. The first needs its length
    // given, as it begins with a zero byte.
    const std::string files[] = {
        std::string("\x00\x01\x02\xff binary", 12),
        "[KESTRAVO]\n\"BAUD0\"=data:09\n\"SDELAY\"=data:zz\n\"COMM0\"=text:\"x\"\n",
        "[KESTRAVO]\n\"SDELAY\"=data:e803000000\n\"NAME0\"=text:\"unterminated\n",
        "[KESTRAVO]\n\"BAUD0" + std::string(100000, 'x'),
        "[KESTRAVO]\n\"SDELAY\"=data:e80",
    };
    for (const auto& content : files) {
        init_state_values();
        init_radio_slots();
        write_whole_file(ini_filename, content);
        // A damaged file is not reported as an error; the bad entries are passed over and the
        // initial values stay.
        EXPECT_EQ(init_read(), 0);
        EXPECT_EQ(radio_baud[0], 4);
        EXPECT_EQ(radio_com[0], 1);
        EXPECT_EQ(scan_delay, 1000);
        EXPECT_STREQ(radio_name[0], "ICOM");
    }
}

TEST_F(Profile, UnreadableProfileChangesNothing)
{
    // File permissions do not hold root back, so the read would succeed.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    write_whole_file(ini_filename, "[KESTRAVO]\n\"SDELAY\"=data:d0070000\n");
    chmod(ini_filename.c_str(), 0);
    EXPECT_EQ(init_read(), 1);
    // The file says 2000 (bytes d0 07 00 00, lowest first), so 1000 shows that nothing was taken
    // from it.
    EXPECT_EQ(scan_delay, 1000);
}

namespace {

// Runs `check` as a user who cannot read what root can; its result is the
// child's exit status (0 when every check held).
int as_unprivileged_user(const std::function<int()>& check)
{
    // Without root rights the check runs in this process, and its changes to the variables stay.
    // As root it runs in a child, whose changes are lost with it.
    if (geteuid() != 0) return check();
    pid_t pid = fork();
    if (pid == 0) {
        // The group goes first, because after setuid the process may no longer change it. 100 and
        // 101 report trouble in this helper, apart from the small numbers a check returns.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
        // _exit leaves without running destructors or exit handlers, so the child does not clean
        // up what the parent still uses.
        _exit(check());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

// Runs `step` with a deadline; a FIFO that blocks it is opened from the other
// side so that the test ends either way. False when the deadline passed.
bool ends_in_time(const std::function<void()>& step, const std::string& fifo)
{
    auto done = std::async(std::launch::async, step);
    if (done.wait_for(std::chrono::seconds(3)) == std::future_status::ready) return true;
    // Opening for writing frees a step stuck as reader, opening for reading one stuck as writer.
    // O_NONBLOCK keeps this thread from getting stuck as well.
    for (int flags : {O_WRONLY | O_NONBLOCK, O_RDONLY | O_NONBLOCK}) {
        int fd = open(fifo.c_str(), flags);
        if (fd >= 0) close(fd);
    }
    // The step may refer to the caller's variables, so it must have ended before this returns.
    done.wait();
    return false;
}

} // namespace

// The settings the user cannot read are not replaced by the defaults.
TEST_F(Profile, UnreadableProfileIsLeftWhole)
{
    const std::string text = "[KESTRAVO]\n\"SDELAY\"=data:d0070000\n";
    write_whole_file(ini_filename, text);
    chmod(ini_filename.c_str(), 0);
    // Lets the other user into the directory and create files there, so that a refused write is
    // due to the profile and not to the directory.
    chmod(dir.dir().c_str(), 0777);
    int result = as_unprivileged_user([] {
        if (init_read() != 1 || scan_delay != 1000) return 1;
        // A changed value, which would show in the file if the write went through. The result is 1
        // when the read went wrong and 2 when the write was not refused.
        scan_delay = 5;
        return init_write() == 1 ? 0 : 2;
    });
    EXPECT_EQ(result, 0);
    chmod(ini_filename.c_str(), 0600);
    EXPECT_EQ(read_whole_file(ini_filename), text);
}

// A profile path that names a pipe or a directory is neither read (a pipe
// would block the start for ever) nor replaced.
TEST_F(Profile, AProfileThatIsNoRegularFileIsNeitherReadNorReplaced)
{
    ASSERT_EQ(mkfifo(ini_filename.c_str(), 0644), 0);
    // -1 is neither success nor failure, so a step that did not finish cannot pass for one that
    // returned 1.
    int read_result = -1, write_result = -1;
    EXPECT_TRUE(ends_in_time([&] { read_result = init_read(); }, ini_filename));
    EXPECT_EQ(read_result, 1);
    EXPECT_TRUE(ends_in_time([&] { write_result = init_write(); }, ini_filename));
    EXPECT_EQ(write_result, 1);
    struct stat st {};
    // lstat looks at the path itself, so a link put in its place would be noticed.
    ASSERT_EQ(lstat(ini_filename.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    ini_filename = dir.path("conf.d");
    std::filesystem::create_directory(ini_filename);
    EXPECT_EQ(init_read(), 1);
    EXPECT_EQ(init_write(), 1);
    EXPECT_TRUE(std::filesystem::is_directory(ini_filename));
}

TEST_F(Profile, FailedWriteKeepsThePreviousFile)
{
    ASSERT_EQ(init_write(), 0);
    std::string before = read_whole_file(ini_filename);
    scan_delay = 7;
    // The parent of this path is a plain file, so the write fails even for root, whom permissions
    // would not stop.
    ini_filename = dir.path("missing-dir-is-a-file/KESTRAVO.INI");
    write_whole_file(dir.path("missing-dir-is-a-file"), "not a directory");
    EXPECT_EQ(init_write(), 1);
    EXPECT_EQ(read_whole_file(dir.path("KESTRAVO.INI")), before);
    // No temporary file is left behind.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.dir())) (void)e, ++files;
    // The two are KESTRAVO.INI from the first write and the plain file made above.
    EXPECT_EQ(files, 2);
}

TEST(ProfileStore, KeysAreExactAndTextsEscaped)
{
    TempDir dir;
    ProfileStore s;
    ASSERT_TRUE(s.open(dir.path("p.ini")));
    s.write_string("APP", "KEY ", "quote \" back \\ newline \n end");
    // Differs from the key before by its final blank alone, and must not replace it.
    s.write_string("APP", "KEY", "other");
    uint8_t raw[3] = {0, 0xff, 0x10};
    s.write_data("APP", "RAW", raw, 3);
    ASSERT_TRUE(s.close());

    // A second store, so the values come from the file and not from the memory of the first.
    ProfileStore r;
    ASSERT_TRUE(r.open(dir.path("p.ini")));
    EXPECT_EQ(*r.query_string("APP", "KEY "), "quote \" back \\ newline \n end");
    EXPECT_EQ(*r.query_string("APP", "KEY"), "other");
    EXPECT_EQ(*r.query_data("APP", "RAW"), (std::vector<uint8_t>{0, 0xff, 0x10}));
    EXPECT_FALSE(r.query_data("OTHER", "RAW"));
}

TEST(ProfileStore, DefaultPathFollowsXdg)
{
    // Copied into a string because setenv below may invalidate the pointer from getenv. HOME
    // belongs to the whole process and is put back at the end for the tests that follow.
    std::string home = getenv("HOME") ? getenv("HOME") : "";
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(default_profile_path("KESTRAVO.INI"), "/tmp/cfg/kestravo/KESTRAVO.INI");
    // With this variable gone the path falls back to .config below HOME.
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(default_profile_path("KESTRAVO.INI"), "/home/u/.config/kestravo/KESTRAVO.INI");
    setenv("HOME", home.c_str(), 1);
}
