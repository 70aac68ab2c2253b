// SPDX-License-Identifier: GPL-3.0-or-later
// The writer between the activity log and a store: batches, retries while
// the store is down, reports once, counts what the full queue dropped; keeps
// rows in the outbox across runs, or in a store on this machine at once;
// ends in time against a store that hangs; and the activity log hands it
// one row per logged signal.
#include "files/activity_writer.h"

#include "core/freqtext.h"
#include "core/messages.h"
#include "core/state.h"
#include "files/activity_outbox.h"
#include "files/actlog.h"
#include "support/child_process.h"
#include "support/recorder.h"
#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>

namespace {

// A store in memory that can be made unreachable, and notes its batches.
class FakeStore final : public ActivityStore {
public:
    struct State {
        std::mutex m;
        std::vector<activity_row> rows;
        std::vector<size_t> batches;
        bool down = false;
        bool fatal = false;
        bool hang = false;  // a write waits until the store is abandoned
        bool local = false; // on this machine
        std::condition_variable changed;
        int opens = 0;
    };
    explicit FakeStore(std::shared_ptr<State> s) : s_(std::move(s)) {}

    bool open(std::string& error, StoreFailure& failure) override
    {
        std::lock_guard lock(s_->m);
        ++s_->opens;
        failure = s_->fatal ? StoreFailure::Fatal : StoreFailure::Retry;
        error = "the store is down";
        return !s_->down && !s_->fatal;
    }
    bool write(const std::vector<activity_row>& rows, std::string& error) override
    {
        std::unique_lock lock(s_->m);
        if (s_->hang) s_->changed.wait(lock, [&] { return abandoned_; });
        if (s_->down || abandoned_) {
            error = "the store went away";
            return false;
        }
        s_->rows.insert(s_->rows.end(), rows.begin(), rows.end());
        s_->batches.push_back(rows.size());
        return true;
    }
    bool read(const activity_filter&, std::vector<activity_row>&, std::string&) override { return true; }
    void close() override {}
    std::string name() const override { return "fake"; }
    bool on_this_machine() const override { return s_->local; }
    void abandon() override
    {
        std::lock_guard lock(s_->m);
        abandoned_ = true;
        s_->changed.notify_all();
    }

private:
    std::shared_ptr<State> s_;
    bool abandoned_ = false; // under s_->m
};

activity_row row(int channel)
{
    activity_row r;
    r.channel = channel;
    return r;
}

class Writer : public ::testing::Test {
protected:
    std::unique_ptr<ActivityWriter> make(activity_writer_settings settings = {})
    {
        settings.station = settings.station.empty() ? "here" : settings.station;
        settings.retry_ms = 10;
        settings.retry_max_ms = 40;
        settings.linger_ms = 5;
        return std::make_unique<ActivityWriter>(std::make_unique<FakeStore>(state), settings);
    }
    size_t stored()
    {
        std::lock_guard lock(state->m);
        return state->rows.size();
    }
    int said(const std::string& part)
    {
        int n = 0;
        for (const std::string& t : port.texts(UM_SHOW_MESSAGE)) n += t.find(part) != std::string::npos;
        return n;
    }

    std::shared_ptr<FakeStore::State> state = std::make_shared<FakeStore::State>();
    Recorder port;
};

TEST_F(Writer, RowsArriveInOrderInBatchesWithUniqueKeysAndTheStation)
{
    activity_writer_settings settings;
    settings.batch = 100;
    auto w = make(settings);
    std::string error;
    ASSERT_TRUE(w->start(error)) << error;
    for (int i = 0; i < 250; ++i) w->add(row(i));
    ASSERT_TRUE(wait_until([&] { return stored() == 250; }));
    w->stop(1000);
    std::lock_guard lock(state->m);
    std::set<std::string> keys;
    for (size_t i = 0; i < state->rows.size(); ++i) {
        EXPECT_EQ(state->rows[i].channel, int(i));
        EXPECT_EQ(state->rows[i].station, "here");
        keys.insert(state->rows[i].key);
    }
    EXPECT_EQ(keys.size(), 250u);
    for (size_t b : state->batches) EXPECT_LE(b, 100u);
    EXPECT_EQ(w->stored(), 250u);
}

TEST_F(Writer, StoreDownKeepsRowsReportsOnceAndCatchesUp)
{
    auto w = make();
    std::string error;
    ASSERT_TRUE(w->start(error)) << error;
    w->add(row(1));
    ASSERT_TRUE(wait_until([&] { return stored() == 1; }));
    {
        std::lock_guard lock(state->m);
        state->down = true;
    }
    for (int i = 2; i <= 50; ++i) w->add(row(i));
    ASSERT_TRUE(wait_until([&] {
        std::lock_guard lock(state->m);
        return state->opens >= 5; // retried again and again
    }));
    EXPECT_EQ(said("Activity store unreachable, rows wait in memory: the store went away"), 1);
    EXPECT_EQ(w->pending(), 49u);
    {
        std::lock_guard lock(state->m);
        state->down = false;
    }
    ASSERT_TRUE(wait_until([&] { return stored() == 50; }));
    EXPECT_EQ(said("Activity store reachable again: fake"), 1);
    EXPECT_EQ(said("unreachable"), 1);
    w->stop(1000);
    EXPECT_EQ(w->dropped(), 0u);
}

TEST_F(Writer, FullQueueDropsAndSaysHowMany)
{
    state->down = true;
    activity_writer_settings settings;
    settings.capacity = 10;
    auto w = make(settings);
    std::string error;
    ASSERT_TRUE(w->start(error)); // unreachable now: retried later
    EXPECT_EQ(said("Activity store unreachable"), 1);
    for (int i = 0; i < 25; ++i) w->add(row(i));
    EXPECT_EQ(w->dropped(), 15u);
    EXPECT_EQ(w->pending(), 10u);
    ASSERT_TRUE(wait_until([&] { return said("Activity store queue full: 15 rows dropped") == 1; }));
    w->stop(50);
    EXPECT_EQ(said("Activity store: 10 rows could not be stored in fake"), 1);
    EXPECT_EQ(said("rows dropped"), 1); // not again at the end
}

TEST_F(Writer, StoreThatCanNeverBeUsedIsRefusedAtStart)
{
    state->fatal = true;
    auto w = make();
    std::string error;
    EXPECT_FALSE(w->start(error));
    EXPECT_EQ(error, "the store is down");
    w->stop(0);
}

TEST_F(Writer, StopWritesWhatIsQueued)
{
    auto w = make();
    std::string error;
    ASSERT_TRUE(w->start(error));
    for (int i = 0; i < 1000; ++i) w->add(row(i));
    w->stop(5000);
    EXPECT_EQ(stored(), 1000u);
    EXPECT_EQ(said("could not be stored"), 0);
}

// Rows for a store that is down wait in the outbox on disk; the next run
// sends them with the keys they had, and the outbox is empty again.
TEST_F(Writer, OutboxKeepsRowsForTheNextRun)
{
    TempDir dir;
    activity_writer_settings settings;
    settings.outbox = dir.path("kestravo.log.outbox");
    state->down = true;
    std::vector<std::string> keys;
    {
        auto w = make(settings);
        std::string error;
        ASSERT_TRUE(w->start(error));
        EXPECT_EQ(said("Activity store unreachable, rows wait in the outbox " + settings.outbox + ": "), 1);
        for (int i = 0; i < 30; ++i) w->add(row(i));
        EXPECT_EQ(w->pending(), 0u); // none in memory
        ActivityOutbox look(settings.outbox);
        ASSERT_TRUE(look.open(error)) << error;
        EXPECT_EQ(look.count(), 30u);
        std::vector<activity_row> waiting;
        ASSERT_TRUE(look.waiting(100, waiting, error));
        for (const activity_row& r : waiting) keys.push_back(r.key);
        w->stop(50);
    }
    EXPECT_EQ(said("Activity store: 30 rows wait in the outbox " + settings.outbox + " for the next run"), 1);
    EXPECT_EQ(said("could not be stored"), 0);

    state->down = false;
    auto w = make(settings);
    std::string error;
    ASSERT_TRUE(w->start(error));
    EXPECT_EQ(said("Activity outbox " + settings.outbox + " holds 30 rows of an earlier run to send"), 1);
    w->add(row(30));
    ASSERT_TRUE(wait_until([&] { return stored() == 31; }));
    w->stop(1000);
    std::lock_guard lock(state->m);
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(state->rows[i].key, keys[i]);
        EXPECT_EQ(state->rows[i].channel, int(i));
    }
    ActivityOutbox look(settings.outbox);
    ASSERT_TRUE(look.open(error));
    EXPECT_EQ(look.count(), 0u);
}

// An outbox whose folder is missing: rows wait in memory, said once, and go
// into the outbox once the folder is back.
TEST_F(Writer, OutboxFolderMissingKeepsRowsInMemoryUntilItIsBack)
{
    TempDir dir;
    activity_writer_settings settings;
    settings.outbox = dir.path("logs/kestravo.log.outbox");
    state->down = true;
    auto w = make(settings);
    std::string error;
    ASSERT_TRUE(w->start(error));
    EXPECT_EQ(said("Activity outbox cannot be written, rows wait in memory: "), 1);
    for (int i = 0; i < 5; ++i) w->add(row(i));
    EXPECT_EQ(w->pending(), 5u);
    std::filesystem::create_directories(dir.path("logs"));
    ASSERT_TRUE(wait_until([&] { return w->pending() == 0; }));
    EXPECT_EQ(said("Activity outbox usable again: " + settings.outbox), 1);
    // Moved away with its folder: new rows wait in memory again until the
    // old file is sent empty and a new one made.
    std::filesystem::rename(dir.path("logs"), dir.path("logs.1"));
    w->add(row(5));
    EXPECT_EQ(said("Activity outbox cannot be written"), 2);
    std::filesystem::create_directories(dir.path("logs"));
    {
        std::lock_guard lock(state->m);
        state->down = false;
    }
    ASSERT_TRUE(wait_until([&] { return stored() == 6; }));
    w->stop(1000);
    std::lock_guard lock(state->m);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(state->rows[size_t(i)].channel, i);
}

// A store that does not answer (a server stopped, a lock held) is given up
// at the stop's limit; its rows stay in the outbox.
TEST_F(Writer, StopEndsInTimeAgainstAStoreThatHangs)
{
    TempDir dir;
    activity_writer_settings settings;
    settings.outbox = dir.path("kestravo.log.outbox");
    auto w = make(settings);
    std::string error;
    ASSERT_TRUE(w->start(error));
    {
        std::lock_guard lock(state->m);
        state->hang = true;
    }
    for (int i = 0; i < 4; ++i) w->add(row(i));
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the writer is in its call
    const auto begin = std::chrono::steady_clock::now();
    w->stop(300);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));
    EXPECT_EQ(said("Activity store: 4 rows wait in the outbox"), 1);
}

// A store on this machine takes each row before add returns, in order.
TEST_F(Writer, StoreOnThisMachineTakesTheRowAtOnce)
{
    state->local = true;
    auto w = make();
    std::string error;
    ASSERT_TRUE(w->start(error));
    for (int i = 0; i < 3; ++i) {
        w->add(row(i));
        EXPECT_EQ(stored(), size_t(i) + 1);
    }
    {
        std::lock_guard lock(state->m);
        state->down = true;
    }
    w->add(row(3)); // waits in memory, and the next behind it
    w->add(row(4));
    EXPECT_EQ(w->pending(), 2u);
    {
        std::lock_guard lock(state->m);
        state->down = false;
    }
    ASSERT_TRUE(wait_until([&] { return stored() == 5; }));
    w->add(row(5));
    EXPECT_EQ(stored(), 6u);
    w->stop(1000);
    std::lock_guard lock(state->m);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(state->rows[size_t(i)].channel, i);
}

// The activity log hands each written record to the writer once.
TEST_F(Writer, ActivityLogHandsOneRowPerLoggedSignal)
{
    TempDir dir;
    ASSERT_TRUE(svc_heap_create());
    init_scan_data(CHANNEL_COUNT);
    frequency[1] = 14652000;
    svcenter(service[1], "Calling channel");
    radio_select = 2;
    auto w = make();
    std::string error;
    ASSERT_TRUE(w->start(error));
    set_activity_writer(w.get());
    auto open_record = [](int32_t channel, uint32_t freq, long start) {
        log_data.channel = channel;
        log_data.frequency = freq;
        log_data.modulation = 1;
        log_data.start = uint32_t(start);
        log_data.mode = MODE_SEARCH;
        log_data.strength = 7;
    };
    const long now = std::time(nullptr);

    std::snprintf(logfiledlg.name, FILE_NAME_LEN, "%s", dir.path("kestravo.log").c_str());
    logging = 0;
    open_record(1, 14652000, now - 5);
    logout(); // logging off: no line, no row
    logging = 1;
    logout();
    // A log file that cannot be opened keeps the line until it can; the
    // record is closed, and is one row.
    std::snprintf(logfiledlg.name, FILE_NAME_LEN, "%s", dir.path("no/such/kestravo.log").c_str());
    open_record(2, 14500000, now);
    logout();
    logout();
    std::filesystem::create_directories(dir.path("no/such"));
    EXPECT_EQ(retry_log_lines(), 0u);
    EXPECT_EQ(count_lines_with(read_whole_file(logfiledlg.name), " Secs"), 1);
    logging = 0;
    w->stop(1000);
    set_activity_writer(nullptr);

    std::lock_guard lock(state->m);
    ASSERT_EQ(state->rows.size(), 2u);
    const activity_row& r = state->rows[0];
    EXPECT_EQ(r.slot, 3);
    EXPECT_EQ(r.channel, 1);
    EXPECT_EQ(r.frequency, 14652000u);
    EXPECT_EQ(r.modulation, "FMn");
    EXPECT_EQ(r.mode, "SEARCH");
    EXPECT_EQ(r.start, now - 5);
    EXPECT_GE(r.duration, 5u);
    EXPECT_EQ(r.signal, 7);
    EXPECT_EQ(r.service, "Calling channel");
    EXPECT_EQ(state->rows[1].channel, 2);
    EXPECT_EQ(state->rows[1].service, "");
    radio_select = 0;
}

// A signal that ends and comes back within the same second opens a second
// record with the same start, frequency and channel: it is a row of its own.
TEST_F(Writer, RecordsStartingInTheSameSecondAreRowsOfTheirOwn)
{
    TempDir dir;
    auto w = make();
    std::string error;
    ASSERT_TRUE(w->start(error));
    set_activity_writer(w.get());
    std::snprintf(logfiledlg.name, FILE_NAME_LEN, "%s", dir.path("kestravo.log").c_str());
    logging = 1;
    const long start = std::time(nullptr) - 1;
    for (int i = 0; i < 2; ++i) {
        log_data.channel = 1;
        log_data.frequency = 14652000;
        log_data.start = uint32_t(start);
        log_data.mode = MODE_SCAN;
        logout();
    }
    logging = 0;
    w->stop(1000);
    set_activity_writer(nullptr);

    std::lock_guard lock(state->m);
    EXPECT_EQ(state->rows.size(), 2u);
}

} // namespace
