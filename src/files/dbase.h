// The service database: descriptions looked up by frequency.
#pragma once

#include "os/shared.h"
#include "os/thread.h"

// Starts the service-database thread on the file named in dbfiledlg.
ThreadId start_dbase_thread();
extern Shared<ThreadId> dbase_thread_id;

// Queues a description look-up for `channel` to the database thread; does
// nothing while no database thread serves requests.
void dbase_request(int channel);
