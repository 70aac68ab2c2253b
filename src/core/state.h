// SPDX-License-Identifier: GPL-3.0-or-later
// Shared state of Kestravo: the channel tables, the bank tables, the eight
// radio slots, the VFO and engine variables and the text tables.
//
// Sharing rules. Every variable here is reached by several threads without a
// lock: the window thread, the one mode thread, the serial threads, the
// service-database thread and short-lived radio-operation threads. Each scalar
// and each table element is a Shared<T>, read and written whole. On top of
// that, the program relies on ownership by convention:
//  - while a mode thread runs it writes memory_channel, bankndx, the VFO
//    variables, the signal variables and the statistics of the channel it
//    listens to;
//  - the window thread pauses the mode thread (reset scan_suspend) before it
//    changes bank or channel data and posts scan_suspend afterwards;
//  - the channel tables are allocated once; clearing them ("All data") happens
//    in place, under the pause gate.
// Plain (non-Shared) variables below are written by the window thread only.
//
// Each variable says who writes it ("W:"):
//  window   the window thread: panel, menus, settings, profile, frequency
//           files, and start-up and radio selection (program/), which run on
//           it; the command-line tools' main thread stands in for it
//  mode     the running mode thread: the engines and the radio operations
//           they call (MANUAL is a mode thread too)
//  start    the radio-start thread of a radio selection (start_radio); it
//           has ended before the next mode thread starts
//  serial   the serial port thread, the drivers' packet readers included
//  database the service-database thread
// "also" names a writer that writes only in the case given.
#pragma once

#include "os/request_queue.h"
#include "os/sem.h"
#include "os/shared.h"
#include "os/thread.h"
#include "os/timer.h"

#include <cstdint>

constexpr int CHANNEL_COUNT = 10000; // computer-memory channels 0..9999
constexpr int BANK_COUNT = 100;      // scan banks and search banks 0..99
constexpr int RADIO_SLOTS = 8;       // radio slots 0..7

// c_flags bits
constexpr uint8_t CF_VALID = 0x01;   // takes part in SCAN
constexpr uint8_t CF_DELAY = 0x02;   // wait scan_delay ms after the signal ends
constexpr uint8_t CF_ANTEN = 0x04;   // attenuator on (vfo_ant)
constexpr uint8_t CF_WRITTEN = 0x08; // scratch mark of the frequency-file writer
constexpr uint8_t CF_RESUME = 0x10;  // resume after resume_interval seconds of signal
constexpr uint8_t CF_SPARE = 0x20;   // no meaning; cleared with the channel
constexpr uint8_t CF_CLEAR_MASK = 0x3F;

// Mode numbers in scan_mode_ndx. Tables indexed by them are tagged
// ORDER MODE and check their length.
constexpr int16_t MODE_MANUAL = 0;
constexpr int16_t MODE_SCAN = 1;
constexpr int16_t MODE_SEARCH = 2;
constexpr int16_t MODE_LOAD = 3;
constexpr int16_t MODE_SET = 4;
constexpr int MODE_COUNT = 5;
constexpr int DIE_FLAG_COUNT = 8; // die_flag entries: one per mode and three spare
static_assert(MODE_COUNT <= DIE_FLAG_COUNT);

// Protocol numbers in radio_protocol, one per record of radio_drivers
// (radio/drivers.h). Tables indexed by them are tagged ORDER PROTOCOL and
// check their length.
constexpr uint16_t PROT_ICOM = 0;
constexpr uint16_t PROT_KENWOOD = 1;
constexpr uint16_t PROT_AOR3000 = 2;
constexpr uint16_t PROT_AOR8000 = 3;
constexpr uint16_t PROT_AOR2500 = 4;
constexpr uint16_t PROT_OPTOSCAN = 5;
constexpr uint16_t PROT_LOCAL = 6;
constexpr uint16_t PROT_HAMLIB = 7; // any receiver libhamlib drives
constexpr int PROTOCOL_COUNT = 8;

// A description cell: null, or a block of the description store.
using svc_slot = Shared<char*>;

// ---- per-channel tables, CHANNEL_COUNT elements each (init_scan_data) ----
// W: window (frequency files, views, clearing, sorting) with the engine
// paused; mode for the channel it stores a new frequency in (SCAN, SEARCH,
// LOAD ALL) and for the statistics of the channel it listens to; database
// for service (through the description store).
extern Shared<uint32_t>* frequency;  // 10 Hz steps; 0 = empty channel
extern Shared<uint8_t>* modulation;  // index into modulation_text
extern Shared<uint32_t>* time_stamp; // last squelch break, seconds since 1970
extern Shared<uint32_t>* count;      // squelch breaks counted
extern Shared<uint32_t>* duration;   // seconds of signal received
extern Shared<uint8_t>* strength;    // level when last heard, 0..12
extern svc_slot* service;            // description (description store)
extern Shared<uint8_t>* c_flags;     // CF_* bits
extern Shared<uint8_t>* plon;        // tone index enabling squelch, 0 = none
extern Shared<uint8_t>* ploff1;      // first tone index resetting squelch
extern Shared<uint8_t>* ploff2;      // second tone index resetting squelch

// ---- banks ----
struct scan_bank {
    Shared<int32_t> enabled; // takes part in SCAN when bankmode is on
    Shared<int32_t> written; // scratch mark of the frequency-file writer
    Shared<int32_t> first;   // first channel
    Shared<int32_t> last;    // last channel; first >= last scans downwards
    svc_slot service;        // description
};

struct search_bank {
    Shared<int32_t> enabled; // searched when bankmode is on; cleared by SEARCH when step is 0
    Shared<int32_t> written; // scratch mark of the frequency-file writer
    Shared<uint32_t> start;  // 10 Hz steps
    Shared<uint32_t> end;    // start >= end searches downwards
    Shared<uint32_t> step;   // 10 Hz steps
    Shared<uint8_t> mode;    // modulation index
    svc_slot service;        // description
};

// W: window (frequency files, bank views) with the engine paused; also mode:
// SEARCH clears `enabled` of a bank whose step is 0.
extern scan_bank scanlog[BANK_COUNT];
extern search_bank searchlog[BANK_COUNT];

// ---- radio slots; W: window (profile, settings notebook) ----
constexpr int RADIO_NAME_LEN = 30;
extern char radio_name[RADIO_SLOTS][RADIO_NAME_LEN];
extern Shared<uint16_t> radio_protocol[RADIO_SLOTS]; // PROT_*
extern Shared<uint16_t> radio_com[RADIO_SLOTS];      // 0 LOCAL, 1..4 COM1..COM4
extern Shared<uint16_t> radio_baud[RADIO_SLOTS];     // index into baud_rates
extern Shared<uint16_t> radio_bits[RADIO_SLOTS];     // data bits
extern Shared<uint16_t> radio_stop[RADIO_SLOTS];     // 0 one, 1 one and a half, 2 two
extern Shared<int32_t> radio_flow[RADIO_SLOTS];      // hardware handshake
extern Shared<uint16_t> radio_txadr[RADIO_SLOTS];    // CI-V bus address
extern Shared<int32_t> radio_origin[RADIO_SLOTS];    // first memory channel
extern Shared<int32_t> radio_chan[RADIO_SLOTS];      // last memory channel, <= 9999
extern Shared<uint32_t> radio_bot[RADIO_SLOTS];      // lowest frequency
extern Shared<uint32_t> radio_top[RADIO_SLOTS];      // highest frequency
extern Shared<uint16_t> radio_signal[RADIO_SLOTS];   // 0 hardware, 1 software, 2 both
extern Shared<uint16_t> radio_delay[RADIO_SLOTS];    // ms between characters, 0..50

// The link's pace per slot. PACE_FIXED keeps the classic fixed pauses (32 ms
// after every write, a 32 ms look at the receive ring, the drivers' pauses
// between commands); PACE_FAST goes on the moment the radio has answered or
// the bytes have left the port. Both decide a silent radio after the same
// time and keep every retry rule.
constexpr uint16_t PACE_FIXED = 0;
constexpr uint16_t PACE_FAST = 1;
constexpr uint16_t SETTLE_MAX_MS = 1000;
extern Shared<uint16_t> radio_pace[RADIO_SLOTS]; // PACE_*
// At the fast pace: ms a retuned radio's squelch needs before it tells of
// the new frequency, waited before the first signal read after a tuning and
// between the two reads of a new break, 0..SETTLE_MAX_MS.
extern Shared<uint16_t> radio_settle[RADIO_SLOTS];

// Slots of the Hamlib protocol: Hamlib's model number, and the serial
// device, or HOST:PORT of a rigctl server with model 2 (NET rigctl).
constexpr int RADIO_DEVICE_LEN = 260;
extern Shared<int32_t> radio_model[RADIO_SLOTS];
extern char radio_device[RADIO_SLOTS][RADIO_DEVICE_LEN];

// ---- current state ----
extern Shared<uint16_t> radio_select; // slot in use; W: window
extern Shared<int32_t> memory_select; // 1 computer memory, 0 radio memory; W: window
// memory_channel: also window (radio selection, no mode thread running) and
// serial: the Kenwood reader sets the channel the radio reports while its
// memory is scanned.
extern Shared<int32_t> memory_channel;                     // channel tuned/listened/transferred; W: mode
extern Shared<int32_t> minmemory, maxmemory;               // channel range of the selected memory; W: window
extern Shared<int32_t> radio_memory_min, radio_memory_max; // of the selected slot; W: window
extern Shared<uint32_t> min_freq, max_freq;                // of the selected slot; W: window
extern Shared<uint16_t> char_delay;                        // ms between characters sent; W: window
extern Shared<uint16_t> link_pace;                         // PACE_* of the selected slot; W: window
extern Shared<uint16_t> settle_delay;                      // its settle time, ms; W: window
// vfo_freq: the window tunes (panel) while the engine is paused or in MANUAL.
extern Shared<uint32_t> vfo_freq;  // tuned frequency, 10 Hz steps; W: mode, also window
extern Shared<uint8_t> vfo_mode;   // modulation index; W: mode, also window
extern Shared<int32_t> vfo_ant;    // attenuator 0/1; W: mode, also window
extern Shared<uint32_t> vfo_step;  // 10 Hz steps; W: window, also mode (SEARCH)
extern Shared<int32_t> vfo_select; // 0 VFO-A, else VFO-B; W: window
// vfo_tone: also mode and start, which clear it in signal_reset.
extern Shared<int32_t> vfo_tone; // tone index heard, 0 none; W: window
// signal_strength: also window: UM_SIGNAL_RESET clears it.
extern Shared<uint8_t> signal_strength;    // 0 none, 1..12; W: mode and start
extern Shared<uint8_t> last_logged_signal; // level at the previous signal check; W: mode and start
// signal_limit: also start (start_radio) and mode (a reset asked through
// signal_sim).
extern Shared<int32_t> signal_limit; // levels at or below count as none; W: window
// signal_sim: the window's signal bar sets it with the LOCAL radio; also mode:
// MANUAL and signal_check (after a reset) clear it.
extern Shared<int32_t> signal_sim;               // simulated level without a port; W: window
extern Shared<int16_t> scan_mode_ndx;            // MODE_*; W: window
extern Shared<ThreadId> scan_mode_thread;        // running mode thread, 0 none; W: window
extern Shared<int32_t> die_flag[DIE_FLAG_COUNT]; // stop request per mode index; W: window
extern Shared<int32_t> load_mode_save;           // 103/104 while a bulk transfer runs; W: window
extern Shared<int16_t> last_scan_mode;           // last of modes 0..2 entered; W: window
extern Shared<uint16_t> scan_speed;              // dwell, 10 ms steps (0..100); W: window
extern Shared<int32_t> scan_delay;               // ms after a CF_DELAY channel's signal; W: window
// direction: also mode: a bank's order sets it.
extern Shared<int32_t> direction;         // 1 upward, 0 downward; W: window, also mode
extern Shared<int32_t> bankmode;          // SCAN/SEARCH work through banks; W: window
extern Shared<int32_t> bankndx;           // bank being worked; W: mode
extern Shared<int32_t> resume_on;         // every channel resumes; W: window
extern Shared<int32_t> resume_interval;   // seconds; W: window
extern Shared<int32_t> resume_count;      // seconds left before resuming; W: mode
extern Shared<int32_t> priority_on;       // SCAN checks the priority channel; W: window
extern Shared<int32_t> priority;          // priority channel; W: window
extern Shared<int32_t> priority_interval; // ms between priority checks; W: window
extern Shared<int32_t> prior_flag;        // SCAN is visiting the priority channel; W: mode
// first_dply: also mode: the channel view follows breaks and LOAD ALL.
extern Shared<int32_t> first_dply;             // channel in the channel view; W: window, also mode
extern Shared<int32_t> scan_dply, search_dply; // banks in the bank views; W: window, also mode
extern Shared<int32_t> db_track_on;            // channel view follows breaks; W: window
extern Shared<int32_t> auto_dbase;             // look up descriptions of new breaks; W: window
// Channel look-ups for the database thread, open while it serves; the mode
// thread and the window write requests into it.
extern RequestQueue dbase_queue;
extern Shared<int32_t> data_changed;     // nonzero: unsaved channel data; W: window and mode
extern Shared<int32_t> logging;          // activity log on; W: window
extern Shared<int32_t> ack;              // wait for the radio's acknowledgement; W: window
extern Shared<int32_t> tone_enable;      // show the decoded tone; W: window
extern Shared<int32_t> file_count;       // CHAIN depth of the frequency-file reader; W: window
extern Shared<int32_t> last_id;          // last panel control used; W: window
extern Shared<uint32_t> spectrum_width;  // span of the spectrum, 10 Hz steps; W: window
extern Shared<uint32_t> spectrum_middle; // frequency at the spectrum's middle, 0: the default; W: window
extern Shared<int32_t> spectrum_bkgnd;   // colour index, -1 default; W: window
extern uint16_t usDeviceType;            // stored in the profile, read by nobody; W: window

// ---- event semaphores and timers (set up in init_pgm) ----
// They live for the whole process and are never destroyed: timer and worker
// threads may still post them while the process exits.
// "W:" names who posts and resets them; the timers post from their own thread.
extern EventSem& scan_suspend;         // pause gate: reset = engine paused; W: window
extern EventSem& priority_timeout;     // priority interval ran out; W: timer, mode resets
extern EventSem& delay_timeout;        // dwell ran out; W: timer, mode resets
extern EventSem& squelch_timeout;      // another second passed; W: timer, mode resets
extern EventSem& data_processed;       // requester took the last reply; W: reply_taken, serial resets
extern EventSem& signal_dply_complete; // the signal meter is drawn; W: window, mode resets
extern EventSem& dbase_closed;         // no database open; W: database, window resets
extern EventSem& mode_stop;            // a stop is asked of the mode thread; W: window, window resets
// W: window (start-up, shutdown) for squelch_handle, mode for the other two.
extern Shared<TimerHandle> squelch_handle, priority_handle, delay_handle;
extern Shared<int32_t> one_ms; // semaphore polls per millisecond; W: window

// ---- text tables ----
// Modulation indices (vfo_mode, modulation, a bank's mode). Tables indexed by
// them are tagged ORDER MODULATION and check their length.
constexpr int MODULATION_COUNT = 10;
constexpr int MODE_UNKNOWN = 9; // "???"
// A modulation index fit to index an ORDER MODULATION table: any value out of
// range stands for the unknown modulation.
constexpr int mode_index(int mode)
{
    return mode >= 0 && mode < MODULATION_COUNT ? mode : MODE_UNKNOWN;
}

constexpr int PL_COUNT = 255;
constexpr int PL_USED = 53;
constexpr int BAUD_COUNT = 6;
constexpr int BAUD_DEFAULT = 4; // 9600 baud, for an index past the table
constexpr int COMTEXT_COUNT = 6;
// Where they are defined, each table checks that its last entry is filled:
// a table with an entry missing does not build.
extern const char modulation_text[MODULATION_COUNT][10]; // ORDER MODULATION
extern const char pl_string[PL_COUNT][10];
extern const char comtext[COMTEXT_COUNT][8];  // indexed by radio_com
extern const uint16_t baud_rates[BAUD_COUNT]; // indexed by radio_baud

// ---- file-dialog records (window thread) ----
constexpr int FILE_NAME_LEN = 260;
struct file_dialog {
    char name[FILE_NAME_LEN]; // last file chosen, or the default name
};
extern file_dialog filedlg, dbfiledlg, logfiledlg;
// The activity store the program writes each logged signal to: an SQLite
// file, a postgresql:// connection string, "default" for the default file,
// or empty for none (window thread, profile key ACTSTORE).
extern char activity_store_name[FILE_NAME_LEN];

// Allocates the eleven per-channel tables once, zero-filled; later calls clear
// them in place. Only `count` == CHANNEL_COUNT is meaningful. Ends the process
// with 999 (after the "ERROR" box) when memory runs out.
void init_scan_data(int count);
// Empties one channel; tone indices and bits 0x40/0x80 stay.
void clear_one(int channel);
// Empties every scan and search bank and frees their descriptions.
void clear_banks();
// Sets every variable of this header to its initial value (not the tables).
void init_state_values();

// Pause gate of the engine, used by the window around every change of data a
// mode thread reads.
void pause_engine();
void release_engine();

// memory_select with the channel range of that memory: 1 the computer's
// (0..CHANNEL_COUNT), 0 the radio's (radio_memory_min..radio_memory_max).
void set_memory_select(int32_t select);
