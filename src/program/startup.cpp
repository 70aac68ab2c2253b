// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/startup.h"

#include "core/freqtext.h"
#include "core/messages.h"
#include "core/profile.h"
#include "core/state.h"
#include "core/window_port.h"
#include "engine/modes.h"
#include "files/activity_writer.h"
#include "files/dbase.h"
#include "files/freqfile.h"
#include "os/profile_store.h"
#include "os/state_dir.h"
#include "program/session.h"
#include "radio/radio.h"
#include "radio/serial.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

command_line parse_command_line(int argc, char** argv)
{
    command_line cl;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--profile") {
            if (i + 1 >= argc) {
                cl.error = "--profile needs a file name";
                return cl;
            }
            cl.profile = argv[++i];
        } else if (arg.rfind("--profile=", 0) == 0) {
            cl.profile = arg.substr(10);
        } else if (cl.frequency_file.empty()) {
            cl.frequency_file = arg;
        } else {
            cl.error = "only one frequency file may be named";
            return cl;
        }
    }
    return cl;
}

namespace {

// The program's radio: its profile, brought up by each radio selection.
Session program_session;

// The store the profile names; kept to the end of the process, since a mode
// thread the shutdown no longer waits for may still log.
std::unique_ptr<ActivityWriter> program_store;

void start_activity_store()
{
    std::string name = activity_store_name;
    if (name.empty()) return;
    auto writer = std::make_unique<ActivityWriter>(make_activity_store(name == "default" ? "" : name));
    std::string error;
    if (!writer->start(error)) {
        display_message("Activity store not used: " + error);
        return;
    }
    program_store = std::move(writer);
    set_activity_writer(program_store.get());
}

} // namespace

int32_t measure_one_ms()
{
    EventSem sem;
    TimerHandle timer = os_timer_start(32, sem, false);
    int64_t polls = 0;
    while (sem.query() == 0) ++polls;
    os_timer_stop(timer);
    return int32_t(polls / 32);
}

void init_pgm(const std::string& profile_path)
{
    init_pgm_state(profile_path);
    start_activity_store();
    program_session.radio_up(radio_select);
}

void init_pgm_state(const std::string& profile_path)
{
    one_ms = measure_one_ms();
    char_delay = 0;

    radio_options named;
    named.profile = profile_path;
    program_session = Session(named);
    program_session.name_profile();
    init_state_values();
    keep_wait(32);
    comm_lost = 0;

    // An empty marker file, as every start has made one, among the run-time
    // files rather than in whatever folder the program was started from.
    if (make_state_dir())
        if (FILE* debug = std::fopen(state_path("debug.dat").c_str(), "w")) std::fclose(debug);

    std::snprintf(filedlg.name, FILE_NAME_LEN, "%s", "kestravo.frq");
    std::snprintf(dbfiledlg.name, FILE_NAME_LEN, "%s", "freqlist.dbf");
    // The activity log goes beside it unless the profile names another file.
    // A path too long for the name is not cut short into another file.
    const std::string log_path = state_path("kestravo.log");
    std::snprintf(logfiledlg.name, FILE_NAME_LEN, "%s", log_path.size() < FILE_NAME_LEN ? log_path.c_str() : "");
    activity_store_name[0] = '\0';

    init_scan_data(CHANNEL_COUNT);
    if (!svc_heap_create()) std::exit(998);

    clear_banks();
    scan_mode_thread = 0;

    priority_timeout.reset();
    delay_timeout.reset();
    squelch_timeout.reset();
    data_processed.reset();
    signal_dply_complete.reset();
    dbase_closed.post();
    scan_suspend.post();

    squelch_handle = 0;
    priority_handle = 0;
    delay_handle = 0;
    squelch_handle = os_timer_start(1000, squelch_timeout, true);

    if (start_serial_port_thread() == 0) window_port().send(Window::Main, UM_SERIAL_QUEUE_FAILED);

    init_radio_slots();
    signal_limit = 0;
    signal_reset(1);

    program_session.read_profile();
    // A log file named without a folder (as older profiles name the default)
    // goes among the run-time files too, not into the starting folder.
    if (logfiledlg.name[0] != '\0' && logfiledlg.name[0] != '/') {
        const std::string log_path = state_path(logfiledlg.name);
        if (!log_path.empty() && log_path.size() < FILE_NAME_LEN)
            std::snprintf(logfiledlg.name, FILE_NAME_LEN, "%s", log_path.c_str());
    }
    // After the profile, so the first database read is the one it names.
    start_dbase_thread();
}

void start_mode_thread(int16_t ndx)
{
    scan_mode_ndx = ndx;
    die_flag[ndx] = 0;
    mode_stop.reset();
    scan_mode_thread = os_start_thread(mode_routines[ndx]);
}

void stop_mode_thread()
{
    ThreadId running = scan_mode_thread;
    if (running == 0) return;
    die_flag[scan_mode_ndx] = 1;
    mode_stop.post();    // a thread in a long pause ends it now
    scan_suspend.post(); // a paused thread must reach its stop test
    os_sleep(32);
    os_wait_thread(running);
    scan_mode_thread = 0;
}

void init_radio(int slot)
{
    stop_mode_thread();
    stop_radio();

    radio_select = uint16_t(slot >= RADIO_SLOTS || slot < 0 ? 0 : slot);
    int s = radio_select;
    min_freq = radio_bot[s];
    max_freq = radio_top[s];
    radio_memory_max = radio_chan[s];
    radio_memory_min = radio_origin[s];
    char_delay = radio_delay[s];
    link_pace = radio_pace[s];
    settle_delay = radio_settle[s];
    if (memory_select) {
        minmemory = 0;
        maxmemory = CHANNEL_COUNT;
    } else {
        minmemory = radio_memory_min;
        maxmemory = radio_memory_max;
    }
    memory_channel = radio_memory_min;

    serial_req(SREQ_OPEN, nullptr, 0, 0, KEEP_WAIT);
    start_radio_thread();

    WindowPort& port = window_port();
    int com = radio_com[s], baud_ndx = radio_baud[s];
    port.post_control(CTL_PORT, ControlAction::SetText, 0, comtext[com < COMTEXT_COUNT ? com : 0]);
    char baud[16];
    std::snprintf(baud, sizeof baud, "%u baud", unsigned(baud_rates[baud_ndx < BAUD_COUNT ? baud_ndx : BAUD_DEFAULT]));
    port.post_control(CTL_BAUD, ControlAction::SetText, 0, baud);
    if (!memory_select) port.send_command(CMD_MEMORY_SOURCE);
    bool memory_commands = protocol_driver(radio_protocol[s]).memory_commands;
    for (int control : {CMD_MEMORY_SOURCE, CMD_LOAD_ALL, CMD_SET_ALL})
        port.post_control(control, ControlAction::Enable, memory_commands);
    port.send_command(CMD_MANUAL);
}

void read_start_file(const std::string& name)
{
    if (!name.empty() && readfile(name.c_str()) == 0) {
        file_count = 0;
        window_port().post(Window::Main, UM_SHOW_TABLES);
        window_port().post(Window::Spectrum, UM_SPECTRUM_REDRAW);
    }
    data_changed = 0;
}

void shutdown_program()
{
    init_write();
    if (scan_mode_thread != 0) {
        // The program does not wait any longer for the mode thread.
        die_flag[scan_mode_ndx] = 1;
        os_sleep(32);
    }
    program_session.radio_down();
    os_timer_stop(squelch_handle);
    squelch_handle = 0;
    // What the queue holds is written, for at most five seconds.
    if (program_store) program_store->stop(5000);
}
