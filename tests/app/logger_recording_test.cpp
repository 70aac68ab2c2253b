// SPDX-License-Identifier: GPL-3.0-or-later
// Recording from a real sound server of the test's own (a null sink whose
// monitor carries a tone): the recorder's files as long as the break plus
// pre-roll and hang, and kestravo-logger --record scanning the simulated
// radio, through a server killed and started again.
#include "core/messages.h"
#include "core/state.h"
#include "files/activity_store.h"
#include "files/audio_recorder.h"
#include "support/end_to_end.h"
#include "support/pulse_server.h"
#include "support/recorder.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr double TOLERANCE = 0.2; // seconds

bool flac_valid(const std::string& path)
{
    int status;
    run_command("flac -s -t '" + path + "' 2>&1", status);
    return status == 0;
}

// Passes the sound on to the recorder and counts it, so the test knows when
// the source delivers.
class CountingSink final : public AudioSink {
public:
    explicit CountingSink(AudioSink& to) : to_(to) {}
    void audio_samples(const int16_t* samples, size_t count) override
    {
        to_.audio_samples(samples, count);
        samples_ += count;
    }
    void audio_lost(const std::string& why) override { to_.audio_lost(why); }
    void audio_back() override { to_.audio_back(); }
    std::atomic<uint64_t> samples_{0};

private:
    AudioSink& to_;
};

class PulseRecording : public EndToEnd {
protected:
    void SetUp() override
    {
        EndToEnd::SetUp();
        std::string why;
        server = std::make_unique<PulseServer>(dir.path("pulse"));
        if (!server->start(why)) GTEST_SKIP() << "no sound server for the test: " << why;
        ASSERT_TRUE(server->play_tone(120, why)) << why;
    }

    std::unique_ptr<PulseServer> server;
};

// Breaks of known length, opened and closed by the clock: each file holds
// the break, the pre-roll and the hang, and the tone.
TEST_F(PulseRecording, FilesAsLongAsTheBreakPlusPreRollAndHang)
{
    Recorder port;
    setenv("PULSE_SERVER", server->address().c_str(), 1);
    recording_settings s;
    s.folder = dir.path("audio");
    s.source = PulseServer::monitor;
    AudioRecorder recorder(s);
    CountingSink counting(recorder);
    AudioCapture capture(counting, s.source, s.rate);
    capture.start();
    // A new stream's first sound may take a second; then the pre-roll fills.
    ASSERT_TRUE(wait_until([&] { return counting.samples_ > uint64_t(s.rate); }, 10000));
    std::vector<std::pair<std::string, double>> files;
    for (double length : {0.7, 1.6}) {
        break_facts f;
        f.frequency = 14652000;
        f.channel = int32_t(files.size());
        f.start = long(std::time(nullptr));
        recorder.break_opened(f);
        std::this_thread::sleep_for(std::chrono::duration<double>(length));
        files.emplace_back(recorder.break_closed(f), length);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1400)); // the hang
    capture.stop();
    recorder.finish();
    unsetenv("PULSE_SERVER");
    std::string said;
    for (const std::string& line : port.texts(UM_SHOW_MESSAGE)) said += line + "\n";
    for (const auto& [path, length] : files) {
        ASSERT_TRUE(fs::exists(path)) << path << " " << said;
        EXPECT_NEAR(audio_seconds(path), length + s.preroll + s.hang, TOLERANCE) << path;
        EXPECT_GT(audio_peak(path), 0.2) << path;
        EXPECT_TRUE(flac_valid(path)) << path;
    }
}

// The logger scans the simulated radio and records each break: a row per
// log line, each naming a valid file of about its length; the server killed
// mid-run is said once, and recording resumes when it is back.
TEST_F(PulseRecording, LoggerRecordsEveryBreakThroughAServerRestart)
{
    const std::string logger = built_tool("kestravo-logger");
    ASSERT_FALSE(logger.empty());
    std::vector<std::string> options = {"--protocol", "optoscan", "--signal", "146.52=7", "--signal", "446.00625=5"};
    start(options);
    // A break lasts one to two seconds (resume time 2), so each keeps a file.
    write_whole_file(dir.path("f.frq"), "RESUME ON\nRESUME 2\n1 0146.52000 FM\n2 0145.50000 FM\n3 0446.00625 FM\n");
    const std::string store = dir.path("state/kestravo/activity.sqlite");
    const std::string out = dir.path("out");
    ChildProcess child;
    ASSERT_TRUE(child.start(logger,
                            {"--profile", profile(PROT_OPTOSCAN, 0, 1), "--slot", "6", "--station", "test-station",
                             "--record", "--audio-source", PulseServer::monitor, "--log", dir.path("kestravo.log"),
                             "--mode", "scan", dir.path("f.frq")},
                            {"XDG_STATE_HOME=" + dir.path("state"), "XDG_CONFIG_HOME=" + dir.path("config"),
                             "KESTRAVO_COM1=" + sim.path(), "PULSE_SERVER=" + server->address()},
                            out));
    auto lines = [&] { return count_lines_with(read_whole_file(dir.path("kestravo.log")), " Secs"); };
    ASSERT_TRUE(wait_until([&] { return lines() >= 3; })) << read_whole_file(out);

    const long killed = long(std::time(nullptr));
    server->kill();
    ASSERT_TRUE(wait_until([&] { return read_whole_file(out).find("Audio recording paused") != std::string::npos; }))
        << read_whole_file(out);
    const int during = lines();
    ASSERT_TRUE(wait_until([&] { return lines() >= during + 2; })) << read_whole_file(out); // scanning goes on
    std::string why;
    ASSERT_TRUE(server->start(why)) << why;
    ASSERT_TRUE(server->play_tone(60, why)) << why;
    ASSERT_TRUE(wait_until([&] { return read_whole_file(out).find("Audio recording resumed") != std::string::npos; }))
        << read_whole_file(out);
    const long resumed = long(std::time(nullptr));
    const int back = lines();
    ASSERT_TRUE(wait_until([&] { return lines() >= back + 3; })) << read_whole_file(out);
    const long stopped = long(std::time(nullptr));
    child.signal(SIGTERM);
    ASSERT_EQ(child.wait(20000), 0) << read_whole_file(out);
    EXPECT_EQ(count_lines_with(read_whole_file(out), "Audio recording paused"), 1) << read_whole_file(out);

    auto reader = make_activity_store(store, true);
    std::string error;
    StoreFailure failure;
    std::vector<activity_row> rows;
    ASSERT_TRUE(reader->open(error, failure) && reader->read({}, rows, error)) << error;
    ASSERT_EQ(int(rows.size()), lines());
    int recorded = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const activity_row& r = rows[i];
        const bool outage = r.start + long(r.duration) + 3 >= killed && r.start <= resumed + 1;
        const bool last = r.start + long(r.duration) + 2 >= stopped; // the end may cut its hang short
        // A new stream's sound comes about a second after it opens.
        if ((outage || i == 0) && r.audio.empty()) continue;
        ASSERT_FALSE(r.audio.empty()) << "row " << i << " at " << r.start << " has no recording";
        ++recorded;
        const std::string name =
            recording_file_name({r.channel, r.frequency, "", "", long(r.start), ""}, AudioFormat::Flac);
        EXPECT_EQ(fs::path(r.audio).filename(), name);
        EXPECT_EQ(fs::path(r.audio).parent_path().parent_path(), dir.path("state/kestravo/audio"));
        ASSERT_TRUE(fs::exists(r.audio)) << r.audio;
        EXPECT_TRUE(flac_valid(r.audio)) << r.audio << " " << audio_seconds(r.audio);
        // Right after the restart the tone may not play yet.
        if (!outage) {
            EXPECT_GT(audio_peak(r.audio), 0.2) << r.audio;
        }
        // Whole seconds in the row: the break lasted within a second of them.
        // (The first break may meet the new stream's first sound.)
        if (!outage && !last && i > 0) {
            const double seconds = audio_seconds(r.audio);
            EXPECT_GT(seconds, r.duration - 1 + 1.5 - TOLERANCE)
                << r.audio << " killed " << killed << " resumed " << resumed << "\n"
                << read_whole_file(dir.path("kestravo.log")) << read_whole_file(out);
            EXPECT_LT(seconds, r.duration + 1 + 1.5 + TOLERANCE) << r.audio;
        }
    }
    EXPECT_GE(recorded, 4);
    // No temporary file is left behind.
    for (const auto& e : fs::recursive_directory_iterator(dir.path("state/kestravo/audio")))
        if (e.is_regular_file()) {
            EXPECT_EQ(e.path().extension(), ".flac") << e.path();
        }
}

} // namespace
