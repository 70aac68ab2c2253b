#include "files/actlog.h"

#include "core/freqtext.h"
#include "core/state.h"
#include "core/window_port.h"

#include <cstdio>
#include <ctime>
#include <iterator>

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

} // namespace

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
    std::FILE* log = std::fopen(logfiledlg.name, "a");
    if (!log) return;
    std::string line = log_line(long(std::time(nullptr)));
    std::fputs(line.c_str(), log);
    std::fclose(log);
    log_data.frequency = 0;
}
