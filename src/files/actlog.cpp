// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/actlog.h"

#include "core/freqtext.h"
#include "core/state.h"
#include "core/window_port.h"
#include "files/activity_writer.h"

#include <atomic>
#include <cstdio>
#include <ctime>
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

// Start, frequency and channel of the open record last handed to the store:
// a record whose line could not be written stays open and may come again.
// Once its line is written the mark is cleared, since the next record may
// start in the same second on the same channel.
struct stored_mark {
    long start = -1;
    uint32_t frequency = 0;
    int32_t channel = -1;
};
// Signal checks of a mode thread and of a radio start may overlap.
std::mutex stored_mutex;
stored_mark last_stored; // under stored_mutex
std::atomic<HitListener*> hit_listener{nullptr};

// The record as a row of the activity store, once per record.
void hand_to_store()
{
    ActivityWriter* writer = activity_writer();
    HitListener* listener = hit_listener.load();
    if (!writer && !listener) return;
    stored_mark mark{long(log_data.start), uint32_t(log_data.frequency), int32_t(log_data.channel)};
    {
        std::lock_guard lock(stored_mutex);
        if (mark.start == last_stored.start && mark.frequency == last_stored.frequency &&
            mark.channel == last_stored.channel)
            return;
        last_stored = mark;
    }
    int32_t mode = log_data.mode;
    if (mode < 0 || mode >= SCANMODE_COUNT) mode = UNKNOWN_SCANMODE;
    int mod = log_data.modulation;
    if (mod >= MODULATION_COUNT) mod = MODE_UNKNOWN;
    activity_row row;
    row.slot = int(radio_select) + 1;
    row.channel = mark.channel;
    row.frequency = mark.frequency;
    row.modulation = modulation_text[mod];
    row.mode = trimmed_mode(mode);
    row.start = mark.start;
    row.duration = log_data.elapsed;
    row.signal = log_data.strength;
    row.service = logged_description(mark.channel, mark.frequency);
    if (listener) listener->hit(row);
    if (writer) writer->add(std::move(row));
}

} // namespace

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
    if (!logging || log_data.frequency == 0) return;
    // Opened and closed for every line, so the file may be read or moved
    // while the program runs.
    std::string line = log_line(long(std::time(nullptr)));
    hand_to_store();
    std::FILE* log = std::fopen(logfiledlg.name, "a");
    if (!log) return;
    std::fputs(line.c_str(), log);
    std::fclose(log);
    log_data.frequency = 0;
    std::lock_guard lock(stored_mutex);
    last_stored = {};
}
