// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/commands.h"

#include "core/freqtext.h"
#include "core/messages.h"
#include "core/state.h"
#include "files/chansort.h"
#include "files/dbase.h"
#include "os/thread.h"
#include "program/startup.h"
#include "radio/radio.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Carries out user and file commands by changing the shared radio state and then letting the radio
// catch up. A value is checked or adjusted, stored in a shared variable such as vfo_freq or
// memory_channel, and then a radio operation that reads it is started, often in a thread of its
// own. Changes the mode thread must not run across are made under an EngineHold. CommandPort feeds
// the same functions from queued or direct commands when there is no window.
const char* const mode_entered[] = {"Manual mode entered.", "Scan mode entered.", "Search mode entered."};

int hold_depth = 0; // the owning thread's holds on the engine

// The digit at `index` (0 the most significant) of `value` written with
// `digits` digits, raised or lowered by one without a carry.
uint32_t change_digit(uint32_t value, int digits, int index, bool up)
{
    char text[16];
    // Zero padding gives each index a digit to work on: 162550 in 9 digits is 000162550, and index
    // 3 raised gives 000262550.
    std::snprintf(text, sizeof text, "%0*lu", digits, static_cast<unsigned long>(value));
    const int at = int(std::strlen(text)) - digits + index; // a longer value keeps its top digits
    char& d = text[at];
    if (up)
        d = d == '9' ? '0' : char(d + 1);
    else
        d = d == '0' ? '9' : char(d - 1);
    // Base 10 is named because base 0 would read the leading zeros as octal.
    return uint32_t(std::strtoul(text, nullptr, 10));
}

// A radio operation run once in a thread of its own; the caller goes on.
void start_operation(void (*operation)())
{
    os_start_thread(operation);
}

// A signal still shown is taken down before the VFO moves.
void reset_signal()
{
    if (signal_strength != 0) window_port().send(Window::Main, UM_SIGNAL_RESET);
}

void retune(uint32_t freq)
{
    // The operation takes no argument and reads the shared state, so the frequency has to be
    // stored before its thread starts.
    vfo_freq = freq;
    start_operation(set_vfo_freq);
}

void set_flag(int channel, uint8_t bit, bool on)
{
    c_flags[channel] = uint8_t(on ? c_flags[channel] | bit : c_flags[channel] & ~bit);
}

// The bank a bank view shows.
bool enter_bank(Shared<int32_t>& shown, int32_t bank)
{
    if (bank < 0 || bank > BANK_COUNT - 1) {
        out_of_range();
        return false;
    }
    shown = bank;
    return true;
}

// The channel memory_channel now holds: into the VFO, and the view follows.
void tune_memory_channel()
{
    memory_to_vfo();
    follow_channel();
}

} // namespace

// ---- the engine hold ----

EngineHold::EngineHold()
{
    // Only the step from 0 to 1 pauses, so a function that holds the engine can call another that
    // does, as channel_digit does through memory_to_vfo.
    if (hold_depth++ == 0) pause_engine();
}

EngineHold::~EngineHold()
{
    if (--hold_depth == 0) release_engine();
}

int engine_holds()
{
    return hold_depth;
}

// ---- modes and transfers ----

void enter_mode(int16_t ndx, bool announce)
{
    scan_suspend.post(); // a paused mode thread must run to its end
    stop_mode_thread();
    load_mode_save = 0;
    start_mode_thread(ndx);
    last_scan_mode = ndx;
    if (announce) display_message(ndx >= 0 && ndx <= MODE_SEARCH ? mode_entered[ndx] : "Unknown mode entered.");
    // The posts here and in stop_mode_thread undo the caller's hold, and the depth alone would not
    // pause again, since a new hold pauses only when the depth leaves 0.
    if (hold_depth > 0) pause_engine(); // a command still holds the engine
}

bool transfer_running(int16_t ndx)
{
    return load_mode_save == CMD_MANUAL + ndx;
}

void start_transfer(int16_t ndx)
{
    scan_suspend.post();
    stop_mode_thread();
    // last_scan_mode is left alone here, unlike in enter_mode, so that end_transfer can find the
    // mode to go back to.
    load_mode_save = CMD_MANUAL + ndx;
    start_mode_thread(ndx);
    if (hold_depth > 0) pause_engine();
}

void end_transfer(bool announce)
{
    scan_suspend.post();
    stop_mode_thread();
    load_mode_save = 0;
    // The thread is already stopped, so the stop inside enter_mode returns at once; a
    // last_scan_mode outside MANUAL to SEARCH becomes MANUAL.
    enter_mode(last_scan_mode >= MODE_MANUAL && last_scan_mode <= MODE_SEARCH ? int16_t(last_scan_mode) : MODE_MANUAL,
               announce);
}

// ---- memory and VFO ----

void toggle_memory_source()
{
    set_memory_select(memory_select ? 0 : 1);
    if (memory_select) select_vfo();
}

void toggle_vfo()
{
    // select_vfo and get_vfo_freq run here in the caller's thread, in this order, so the frequency
    // read back belongs to the VFO just selected.
    vfo_select = vfo_select ? 0 : 1;
    select_vfo();
    get_vfo_freq();
}

void memory_to_vfo()
{
    const int32_t c = memory_channel;
    // The range test comes first because it guards the index; a frequency of 0 marks an empty
    // channel, whichever memory is in use.
    if (c < 0 || c >= CHANNEL_COUNT || frequency[c] == 0) return;
    EngineHold hold;
    reset_signal();
    if (memory_select) {
        // Mode and antenna go in before retune, whose thread may read them as soon as it starts.
        vfo_mode = modulation[c];
        vfo_ant = (c_flags[c] & CF_ANTEN) ? 1 : 0;
        retune(frequency[c]);
    } else {
        start_operation(get_mem_info);
        os_sleep(1);
    }
}

bool vfo_to_memory()
{
    if (!memory_select) {
        start_operation(store_memory);
        return false;
    }
    const int32_t c = memory_channel;
    if (c < 0 || c >= CHANNEL_COUNT) return false;
    {
        EngineHold hold;
        frequency[c] = vfo_freq;
        modulation[c] = vfo_mode;
        count[c] = 0;
        duration[c] = 0;
        strength[c] = 0;
        set_flag(c, CF_ANTEN, vfo_ant != 0);
    }
    first_dply = c;
    data_changed = 1;
    return true;
}

bool follow_channel()
{
    if (scan_mode_ndx != MODE_MANUAL || !db_track_on) return false;
    const int32_t c = memory_channel;
    if (c < 0 || c >= CHANNEL_COUNT) return false;
    first_dply = c;
    return true;
}

// ---- digits and arrows ----

void vfo_digit(int index, bool up)
{
    EngineHold hold;
    reset_signal();
    uint32_t f = change_digit(vfo_freq, 9, index, up);
    direction = up ? 1 : 0;
    if (f > max_freq) f = max_freq;
    if (f < min_freq) f = min_freq;
    retune(f);
}

void step_digit(int index, bool up)
{
    uint32_t step = change_digit(vfo_step, 9, index, up);
    if (step > max_freq) step = max_freq;
    // Lowering the only non-zero digit, as in 000000001, would give 0, and the arrows would then
    // stand still.
    if (step == 0) step = 1;
    vfo_step = step;
}

void channel_digit(int index, bool up)
{
    EngineHold hold;
    const int32_t current = memory_channel;
    // A negative channel counts as 0. Raising the last digit of 0199 gives 0190, since no carry is
    // made.
    int32_t channel = int32_t(change_digit(uint32_t(current < 0 ? 0 : current), 4, index, up));
    direction = up ? 1 : 0;
    if (channel > maxmemory) channel = 0;
    memory_channel = channel;
    tune_memory_channel();
}

void vfo_arrow(bool up)
{
    EngineHold hold;
    uint32_t f = up ? vfo_freq + vfo_step : vfo_freq - vfo_step;
    direction = up ? 1 : 0;
    reset_signal();
    if (f < min_freq) f = max_freq;
    if (f > max_freq) f = min_freq;
    retune(f);
}

void channel_arrow(bool up)
{
    EngineHold hold;
    int32_t c = up ? memory_channel + 1 : memory_channel - 1;
    direction = up ? 1 : 0;
    // The channel is signed, so stepping down from 0 gives -1, which the next test can see; with
    // maxmemory 200, 199 steps up to 0 and 0 down to 199.
    if (c >= maxmemory) c = 0;
    if (c < 0) c = maxmemory - 1;
    memory_channel = c;
    // The radio selects the channel in memory_channel before the read that tune_memory_channel
    // starts; the computer's memory needs no such step.
    if (!memory_select) select_mem_chan();
    tune_memory_channel();
}

// ---- field entries ----

void out_of_range()
{
    window_port().beep(1000, 100);
    display_message("Value out of range!");
}

void enter_priority(int32_t channel)
{
    priority = channel;
}

bool enter_frequency(uint32_t freq)
{
    reset_signal();
    if (freq > max_freq) {
        out_of_range();
        return false;
    }
    retune(freq);
    return true;
}

bool enter_channel(int32_t channel)
{
    // maxmemory changes with the memory selected; the second test keeps the value below the
    // arrays' size even if the radio has more channels.
    if (channel > maxmemory || channel >= CHANNEL_COUNT) {
        out_of_range();
        return false;
    }
    memory_channel = channel;
    tune_memory_channel();
    return true;
}

bool enter_step(uint32_t step)
{
    if (step > max_freq) {
        out_of_range();
        return false;
    }
    vfo_step = step ? step : 1; // a step of nothing would never move
    return true;
}

bool enter_scan_bank(int32_t bank)
{
    return enter_bank(scan_dply, bank);
}

bool enter_search_bank(int32_t bank)
{
    return enter_bank(search_dply, bank);
}

// ---- options ----

void set_attenuator(bool on)
{
    vfo_ant = on ? 1 : 0;
    if (scan_mode_ndx == MODE_MANUAL || signal_strength != 0) start_operation(set_vfo_freq);
}

void set_vfo_modulation(int mode)
{
    EngineHold hold;
    if (mode < 0 || mode >= MODULATION_COUNT || mode == vfo_mode) return;
    vfo_mode = uint8_t(mode);
    // Called directly rather than through start_operation, so the call returns before the hold
    // ends.
    if (scan_mode_ndx == MODE_MANUAL || scan_mode_ndx == MODE_SEARCH) set_vfo_freq();
}

bool signal_bar_click(int level)
{
    if (radio_protocol[radio_select] == PROT_LOCAL) {
        signal_sim = level;
        return false;
    }
    signal_limit = level;
    return true;
}

// ---- database and clear commands ----

void sort_channels()
{
    {
        EngineHold hold;
        dbsort();
        display_message("database sorted by frequency");
    }
    data_changed = 1;
}

void clear_command(int cmd)
{
    EngineHold hold;
    switch (cmd) {
    case CMD_CLEAR_SERVICE:
        for (int c = 0; c < CHANNEL_COUNT; ++c)
            if (service[c].load()) svc_free(service[c]);
        display_message("service strings cleared!");
        break;
    case CMD_CLEAR_COUNTS:
        for (int c = 0; c < CHANNEL_COUNT; ++c) count[c] = 0;
        display_message("Squelch counts cleared!");
        break;
    case CMD_CLEAR_TIMES:
        for (int c = 0; c < CHANNEL_COUNT; ++c) {
            duration[c] = 0;
            time_stamp[c] = 0;
        }
        display_message("Squelch times cleared!");
        break;
    case CMD_CLEAR_SIGNAL:
        for (int c = 0; c < CHANNEL_COUNT; ++c) strength[c] = 0;
        window_port().send(Window::Spectrum, UM_SPECTRUM_REDRAW);
        display_message("Signal values cleared!");
        break;
    case CMD_CLEAR_ALL_DATA:
        if (signal_strength != 0) window_port().send(Window::Main, UM_SIGNAL_RESET);
        init_scan_data(CHANNEL_COUNT);
        window_port().send(Window::Spectrum, UM_SPECTRUM_REDRAW);
        display_message("database cleared!");
        // Returning here skips the common data_changed = 1 below: an emptied database has nothing
        // to save.
        data_changed = 0;
        return;
    default:
        return;
    }
    data_changed = 1;
}

// ---- the frequency file's commands without a window ----

namespace {

void run_command(int cmd, long mp2)
{
    switch (cmd) {
    case CMD_ENTER_PRIORITY:
        enter_priority(int32_t(mp2));
        break;
    case CMD_ENTER_FREQUENCY:
        enter_frequency(uint32_t(mp2));
        break;
    case CMD_ENTER_CHANNEL:
        enter_channel(int32_t(mp2));
        break;
    case CMD_SET_MODULATION:
        set_vfo_modulation(int(mp2));
        break;
    case CMD_MEMORY_SOURCE:
        toggle_memory_source();
        break;
    case CMD_SORT:
        sort_channels();
        break;
    case CMD_CLEAR_SERVICE:
    case CMD_CLEAR_COUNTS:
    case CMD_CLEAR_TIMES:
    case CMD_CLEAR_SIGNAL:
    case CMD_CLEAR_ALL_DATA:
        clear_command(cmd);
        break;
    case CMD_NEW_DBASE:
        if ((mp2 >> 16) == DBASE_NAME_GIVEN) {
            EngineHold hold;
            new_dbase_file();
        }
        break;
    default: // modes, transfers and quit: the tool's own choice
        break;
    }
}

} // namespace

void CommandPort::post_command(int cmd, long mp2)
{
    std::lock_guard lock(mutex_);
    posted_.emplace_back(cmd, mp2);
}

void CommandPort::send_command(int cmd, long mp2)
{
    run_command(cmd, mp2);
}

void CommandPort::run_posted()
{
    // Commands posted while this loop runs are also taken, since the queue is tested again after
    // each one.
    for (;;) {
        std::pair<int, long> next;
        {
            // The lock covers only the removal. A command run under it that posted another would
            // block on the same non-recursive mutex, and other threads could not post meanwhile.
            std::lock_guard lock(mutex_);
            if (posted_.empty()) return;
            next = posted_.front();
            posted_.pop_front();
        }
        run_command(next.first, next.second);
    }
}
