// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/actlog.h"

#include "core/freqtext.h"
#include "core/state.h"
#include "core/window_port.h"
#include "files/activity_writer.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <iterator>
#include <mutex>

log_record log_data;

// ORDER MODE, then texts for mode numbers no mode has.
const char scanmode_text[][10] = {
    "MANUAL", "SCAN  ", "SEARCH", "LOAD  ", "SET   ", "????  ", "????  ", "????  ", "", "",
};
static_assert(std::size(scanmode_text) == SCANMODE_COUNT);

namespace {

constexpr int UNKNOWN_SCANMODE = MODE_COUNT;

// The channel's description while it still holds the logged frequency.
std::string logged_description(int32_t channel, uint32_t freq)
{
    if (!frequency || channel < 0 || channel >= CHANNEL_COUNT) return {};
    return frequency[channel] == freq ? svc_text(service[channel]) : std::string();
}

std::string trimmed_mode(int32_t mode)
{
    std::string text = scanmode_text[mode];
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Signal checks of a mode thread and of a radio start may overlap: one
// logout at a time, so each record is written once and lines keep their
// order.
std::mutex logout_mutex;
// Lines the log file could not take yet (its folder gone, its disk
// unmounted), oldest first; under logout_mutex.
std::deque<std::string> waiting_lines;
bool log_unwritable = false; // under logout_mutex: reported once per outage

// Appends the waiting lines, each flushed before the next; true when none
// is left.
bool write_waiting_lines()
{
    if (waiting_lines.empty()) return true;
    const std::string name = logfiledlg.name;
    std::FILE* log = std::fopen(name.c_str(), "a");
    size_t written = 0;
    int error = log ? 0 : errno;
    while (log && !waiting_lines.empty()) {
        if (std::fputs(waiting_lines.front().c_str(), log) < 0 || std::fflush(log) != 0) {
            error = errno;
            break;
        }
        waiting_lines.pop_front();
        ++written;
    }
    if (log) std::fclose(log);
    if (waiting_lines.empty()) {
        if (log_unwritable)
            display_message("Activity log writable again: " + std::to_string(written) + " lines written to " + name);
        log_unwritable = false;
        return true;
    }
    if (!log_unwritable)
        display_message("Cannot write the activity log " + name + ": " + std::strerror(error) +
                        "; its lines wait in memory");
    log_unwritable = true;
    return false;
}
std::atomic<HitListener*> hit_listener{nullptr};

std::mutex listener_mutex;
BreakListener* break_listener = nullptr; // under listener_mutex

break_facts open_break_facts()
{
    break_facts f;
    f.channel = log_data.channel;
    f.frequency = log_data.frequency;
    f.modulation = modulation_text[mode_index(log_data.modulation)];
    int32_t mode = log_data.mode;
    f.mode = trimmed_mode(mode < 0 || mode >= SCANMODE_COUNT ? UNKNOWN_SCANMODE : mode);
    f.start = long(log_data.start);
    f.service = logged_description(f.channel, f.frequency);
    return f;
}

// The listener hears of the end of the open break; the path of its sound.
std::string break_ended()
{
    std::lock_guard lock(listener_mutex);
    if (!break_listener || log_data.frequency == 0) return {};
    return break_listener->break_closed(open_break_facts());
}

// The record as a row of the activity store, once per record.
void hand_to_store(std::string audio)
{
    ActivityWriter* writer = activity_writer();
    HitListener* listener = hit_listener.load();
    if (!writer && !listener) return;
    const int32_t channel = log_data.channel;
    const uint32_t freq = log_data.frequency;
    int32_t mode = log_data.mode;
    if (mode < 0 || mode >= SCANMODE_COUNT) mode = UNKNOWN_SCANMODE;
    int mod = log_data.modulation;
    if (mod >= MODULATION_COUNT) mod = MODE_UNKNOWN;
    activity_row row;
    row.slot = int(radio_select) + 1;
    row.channel = channel;
    row.frequency = freq;
    row.modulation = modulation_text[mod];
    row.mode = trimmed_mode(mode);
    row.start = log_data.start;
    row.duration = log_data.elapsed;
    row.signal = log_data.strength;
    row.service = logged_description(channel, freq);
    row.audio = std::move(audio);
    if (listener) listener->hit(row);
    if (writer) writer->add(std::move(row));
}

} // namespace

void set_break_listener(BreakListener* listener)
{
    std::lock_guard lock(listener_mutex);
    break_listener = listener;
}

void log_record_opened()
{
    std::lock_guard lock(listener_mutex);
    if (break_listener) break_listener->break_opened(open_break_facts());
}

void set_hit_listener(HitListener* listener)
{
    hit_listener = listener;
}

std::string log_line(long now)
{
    // A clock set back while the signal lasted gives 0, not four thousand
    // million seconds.
    long start = log_data.start;
    log_data.elapsed = uint32_t(now > start ? now - start : 0);

    int32_t mode = log_data.mode;
    if (mode < 0 || mode >= SCANMODE_COUNT) mode = UNKNOWN_SCANMODE;
    int mod = mode_index(log_data.modulation);
    uint32_t freq = log_data.frequency;
    int32_t channel = log_data.channel;

    std::string description = logged_description(channel, freq);
    // Date 24, description 79 and every number at full width fit easily.
    char line[256];
    std::snprintf(line, sizeof line, "%s %s f=%s %3s ch=%04u s=%02u %5u Secs  %s\n", date_text(now).c_str(),
                  scanmode_text[mode], freq_text(freq).c_str(), modulation_text[mod], unsigned(channel),
                  unsigned(log_data.strength), unsigned(log_data.elapsed), description.c_str());
    return line;
}

void logout()
{
    std::lock_guard lock(logout_mutex);
    // The sound is kept whether or not the line is written.
    std::string audio = break_ended();
    if (!logging || log_data.frequency == 0) return;
    std::string line = log_line(long(std::time(nullptr)));
    // The row is kept before the line is written: every line has its row.
    hand_to_store(std::move(audio));
    log_data.frequency = 0;
    // Opened and closed for every line, so the file may be read or moved
    // while the program runs.
    waiting_lines.push_back(std::move(line));
    write_waiting_lines();
}

size_t retry_log_lines()
{
    std::lock_guard lock(logout_mutex);
    write_waiting_lines();
    return waiting_lines.size();
}
