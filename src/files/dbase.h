// SPDX-License-Identifier: GPL-3.0-or-later
// The service database: descriptions looked up by frequency. One thread owns
// the database file and answers the channel numbers written to dbase_queue
// (core/state.h), in the order they came, until it is asked to close.
#pragma once

#include "os/shared.h"
#include "os/thread.h"

#include <cstdint>
#include <string>

// The database looked for when none is named: in the starting folder, and
// no error when it is not there.
constexpr const char* DEFAULT_DBASE_NAME = "freqlist.dbf";

// A queue value of CHANNEL_COUNT or more asks the database thread to close.
constexpr uint32_t DBASE_CLOSE_REQUEST = 10001;
// How long New DBASE file waits for the database in use to close.
constexpr int32_t DBASE_CLOSE_WAIT_MS = 10000;

// Starts the database thread on the file named in dbfiledlg. Starts nothing
// and returns 0 while another database thread still runs (dbase_closed not
// posted) or when no thread can be had. The request queue is open when this
// returns, so requests may be written at once.
ThreadId start_dbase_thread();
extern Shared<ThreadId> dbase_thread_id;

// The thread body: reads `name`, then serves dbase_queue until a close
// request; posts dbase_closed when it has let go of everything.
void open_dbase(const std::string& name);

// New DBASE file, once the user has chosen dbfiledlg: asks the database in
// use to close (it answers the requests queued before first), waits at most
// wait_ms for dbase_closed and starts a thread on the new file. On time-out
// shows "Cannot Close Current Dbase!" and starts nothing. Returns the new
// thread's id or 0. Window thread; the caller holds the engine around it.
ThreadId new_dbase_file(int32_t wait_ms = DBASE_CLOSE_WAIT_MS);

// Makes `path` a new service database with no records (the fields FREQUENCY
// and DESCRIPT); an existing file is left alone. "" when made, else why not.
std::string dbase_create_empty(const std::string& path);

// Service Search: queues a look-up for every channel with a frequency and no
// description, then ends (the database thread may still be answering).
void all_svc();
// Starts all_svc in its own thread, kept in search_thread_id.
ThreadId start_service_search();
extern Shared<ThreadId> search_thread_id;

// Each of the four pauses of the error ending, in ms: the text shows in a
// box, then in the message line, and dbase_closed comes last.
extern Shared<uint32_t> dbase_error_pause_ms;
