// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder fed with sound of its own making, block by block, so every
// length is exact: pre-roll, hang and minimum, names and tags, the sound
// source lost mid-break, recording switched off mid-break, a write that
// fails mid-file, and the disk budget.
#include "files/audio_budget.h"
#include "files/audio_recorder.h"
#include "support/recorder.h"
#include "support/temp_dir.h"

#include "core/messages.h"

#include <cmath>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <utime.h>

namespace fs = std::filesystem;

namespace {

constexpr int RATE = 16000;
constexpr int BLOCK = 320; // 20 ms, as the capture hands it over

break_facts facts(long start, int32_t channel = 1)
{
    break_facts f;
    f.channel = channel;
    f.frequency = 14652000;
    f.modulation = "FM";
    f.mode = "SCAN";
    f.start = start;
    f.service = "Calling channel";
    return f;
}

class AudioRecorderTest : public ::testing::Test {
protected:
    recording_settings settings()
    {
        recording_settings s;
        s.folder = dir.path("audio");
        s.station = "north";
        return s;
    }

    // `seconds` of a tone (or of noise, which does not compress), as the
    // capture would hand it over.
    void feed(AudioRecorder& r, double seconds, bool noise = false)
    {
        int16_t block[BLOCK];
        for (int n = int(std::lround(seconds * RATE / BLOCK)); n > 0; --n) {
            for (int16_t& s : block) {
                s = noise ? int16_t(std::rand() % 20000 - 10000)
                          : int16_t(8000 * std::sin(2 * M_PI * 440 * double(phase_++) / RATE));
            }
            r.audio_samples(block, BLOCK);
        }
    }

    // The files under the audio folder, temporary ones included.
    std::vector<std::string> files() const
    {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(dir.path("audio"), ec))
            if (e.is_regular_file()) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    std::vector<std::string> messages() const { return port.texts(UM_SHOW_MESSAGE); }

    static sf_count_t frames(const std::string& path)
    {
        SF_INFO info{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        if (!f) return -1;
        sf_close(f);
        return info.frames;
    }

    const long start = 1765000000; // local time varies; the name is built from it the same way
    TempDir dir;
    Recorder port;
    uint64_t phase_ = 0;
};

int with_text(const std::vector<std::string>& lines, const std::string& part)
{
    return int(std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

TEST(RecordingName, TimeFrequencyAndChannel)
{
    break_facts f = facts(0, 42);
    std::tm tm{};
    tm.tm_year = 126, tm.tm_mon = 11, tm.tm_mday = 16, tm.tm_hour = 21, tm.tm_min = 30, tm.tm_sec = 5;
    tm.tm_isdst = -1;
    f.start = long(std::mktime(&tm));
    EXPECT_EQ(recording_file_name(f, AudioFormat::Flac), "213005_0146.52000_ch0042.flac");
    EXPECT_EQ(recording_file_name(f, AudioFormat::Opus), "213005_0146.52000_ch0042.opus");
}

// One file per break: its pre-roll, the break and the hang, exactly; a break
// below the minimum keeps none; two in one second get names of their own.
TEST_F(AudioRecorderTest, FilePerBreakWithPreRollAndHang)
{
    AudioRecorder r(settings());
    r.audio_back();
    feed(r, 2);
    r.break_opened(facts(start));
    feed(r, 1.2);
    const std::string path = r.break_closed(facts(start));
    const std::string name = recording_file_name(facts(start), AudioFormat::Flac);
    EXPECT_EQ(fs::path(path).filename(), name);
    EXPECT_EQ(fs::path(path).parent_path().parent_path(), dir.path("audio"));
    EXPECT_FALSE(fs::exists(path)); // not before the hang is over
    feed(r, 0.98);
    EXPECT_FALSE(fs::exists(path));
    feed(r, 0.02);
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(frames(path), RATE * (0.5 + 1.2 + 1.0));

    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(info.samplerate, RATE);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_FLAC);
    EXPECT_STREQ(sf_get_string(f, SF_STR_TITLE), "Calling channel");
    EXPECT_STREQ(sf_get_string(f, SF_STR_COMMENT), "f=0146.52000 FM ch=0001 SCAN");
    EXPECT_STREQ(sf_get_string(f, SF_STR_ARTIST), "north");
    sf_close(f);
    int status = std::system(("flac -s -t '" + path + "' 2>/dev/null").c_str());
    if (status != 127 << 8) { // flac is installed
        EXPECT_EQ(status, 0) << "flac -t " << path;
    }

    // Too short: no file. Then the same second and channel again.
    r.break_opened(facts(start));
    feed(r, 0.4);
    EXPECT_EQ(r.break_closed(facts(start)), "");
    r.break_opened(facts(start));
    feed(r, 0.6);
    const std::string second = r.break_closed(facts(start));
    EXPECT_EQ(fs::path(second).filename(), name.substr(0, name.size() - 5) + "-2.flac");
    // A break opening in the hang of the one before: their files overlap.
    feed(r, 0.2);
    r.break_opened(facts(start + 1, 3));
    feed(r, 0.6);
    const std::string third = r.break_closed(facts(start + 1, 3));
    feed(r, 1);
    EXPECT_EQ(frames(second), RATE * (0.5 + 0.6 + 1.0));
    EXPECT_EQ(frames(third), RATE * (0.5 + 0.6 + 1.0));
    EXPECT_EQ(files().size(), 3u); // no temporary left
}

// A break longer than the ring waits in memory: the file opens during the
// break, with the facts known then; the pre-roll stops where the sound began.
TEST_F(AudioRecorderTest, LongBreakAndShortPreRoll)
{
    recording_settings s = settings();
    s.format = AudioFormat::Opus;
    AudioRecorder r(s);
    r.audio_back();
    feed(r, 0.2);
    r.break_opened(facts(start));
    feed(r, 12);
    const std::string path = r.break_closed(facts(start));
    feed(r, 1);
    EXPECT_EQ(fs::path(path).extension(), ".opus");
    // Opus keeps its own frame padding; the length is right to a frame.
    EXPECT_NEAR(double(frames(path)), RATE * (0.2 + 12 + 1.0), RATE * 0.03);
}

// The source goes away mid-break: the file keeps what was heard and the row
// still names it; said once; the next break after the source is back is
// recorded again.
TEST_F(AudioRecorderTest, SourceLostMidBreakThenBack)
{
    AudioRecorder r(settings());
    r.audio_back();
    feed(r, 1);
    r.break_opened(facts(start));
    feed(r, 1);
    r.audio_lost("the audio source x went away: Connection terminated");
    const std::string path = r.break_closed(facts(start));
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(frames(path), RATE * (0.5 + 1.0));
    // Breaks while it is away keep nothing.
    r.break_opened(facts(start + 5));
    EXPECT_EQ(r.break_closed(facts(start + 5)), "");
    EXPECT_EQ(with_text(messages(), "Audio recording paused: the audio source x went away"), 1);

    r.audio_back();
    EXPECT_EQ(with_text(messages(), "Audio recording resumed"), 1);
    feed(r, 0.2); // a pre-roll only as long as the sound since it came back
    r.break_opened(facts(start + 9));
    feed(r, 1);
    const std::string next = r.break_closed(facts(start + 9));
    feed(r, 1);
    EXPECT_EQ(frames(next), RATE * (0.2 + 1.0 + 1.0));
}

// A break during which no sound came keeps no file, even with no minimum:
// an empty file would be no recording, and its row would name it.
TEST_F(AudioRecorderTest, BreakWithoutSoundKeepsNoFile)
{
    recording_settings s = settings();
    s.minimum = 0;
    AudioRecorder r(s);
    r.audio_back();
    r.break_opened(facts(start)); // the source goes before any sound comes
    r.audio_lost("the audio source x went away: Connection terminated");
    EXPECT_EQ(r.break_closed(facts(start)), "");
    r.audio_back();
    r.break_opened(facts(start + 5)); // back, but the new stream is still silent
    EXPECT_EQ(r.break_closed(facts(start + 5)), "");
    r.finish();
    EXPECT_TRUE(files().empty());
}

// Switched off: a break in its hang keeps what it has; a break still open
// keeps no file (its row names none); no temporary file is left.
TEST_F(AudioRecorderTest, SwitchedOffMidBreak)
{
    recording_settings s = settings();
    s.hold = 0.2; // the open break's file is open when recording ends
    AudioRecorder r(s);
    r.audio_back();
    feed(r, 1);
    r.break_opened(facts(start));
    feed(r, 1);
    const std::string in_hang = r.break_closed(facts(start));
    feed(r, 0.4);
    r.break_opened(facts(start + 2, 3));
    feed(r, 0.4);
    r.finish();
    EXPECT_EQ(frames(in_hang), RATE * (0.5 + 1.0 + 0.8));
    EXPECT_EQ(files(), std::vector<std::string>{fs::path(in_hang).filename().string()});
    EXPECT_EQ(r.break_closed(facts(start + 2, 3)), "");
}

// A write that fails mid-file (a file-size limit stands in for a full disk):
// no file, no temporary, said once; the next break that fits is recorded.
TEST_F(AudioRecorderTest, WriteFailingMidFileKeepsNothing)
{
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 60000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    {
        AudioRecorder r(settings());
        r.audio_back();
        feed(r, 1, true);
        for (int i = 0; i < 2; ++i) {
            r.break_opened(facts(start + i));
            feed(r, 6, true);
            r.break_closed(facts(start + i));
            feed(r, 1.5, true);
        }
        EXPECT_EQ(files(), std::vector<std::string>{});
        EXPECT_EQ(with_text(messages(), "Audio not recorded: cannot write"), 1);
        r.break_opened(facts(start + 9));
        feed(r, 0.6);
        const std::string path = r.break_closed(facts(start + 9));
        feed(r, 1);
        EXPECT_TRUE(fs::exists(path));
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
}

// The budget: files past the age go, then the oldest until the rest fit;
// other files, and temporaries of a running recorder, stay.
TEST(AudioBudget, OldestGoFirst)
{
    TempDir dir;
    const std::time_t now = 2000000000;
    struct File {
        const char* name;
        int age_days;
        size_t bytes;
    } files[] = {
        {"2026-01-01/000000_0146.52000_ch0001.flac", 40, 100},
        {"2026-02-01/000000_0146.52000_ch0001.flac", 20, 300},
        {"2026-02-02/000000_0146.52000_ch0001.opus", 10, 300},
        {"2026-02-03/000000_0146.52000_ch0001.flac", 1, 300},
        {"2026-02-03/notes.txt", 90, 5000},
        {"2026-02-03/.kestravo-rec-abcdef.part", 0, 10},
        {"2026-02-03/.kestravo-rec-ghijkl.part", 2, 10},
    };
    for (const File& f : files) {
        const std::string path = dir.path(f.name);
        fs::create_directories(fs::path(path).parent_path());
        write_whole_file(path, std::string(f.bytes, 'x'));
        utimbuf t{now - f.age_days * 86400L - 60, now - f.age_days * 86400L - 60};
        utime(path.c_str(), &t);
    }
    budget_result r = prune_recordings(dir.path(""), 700, 30, now);
    EXPECT_EQ(r.deleted, 2);
    EXPECT_EQ(r.kept, 600u);
    for (const File& f : files) {
        const bool gone = std::string(f.name).find("2026-01-01") == 0 || std::string(f.name).find("2026-02-01") == 0 ||
                          std::string(f.name).find("ghijkl") != std::string::npos;
        EXPECT_EQ(fs::exists(dir.path(f.name)), !gone) << f.name;
    }
    EXPECT_EQ(prune_recordings(dir.path(""), 0, 0, now).deleted, 0); // no limits
}

} // namespace
