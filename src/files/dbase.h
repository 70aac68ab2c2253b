// The service database: descriptions looked up by frequency.
#pragma once

#include "os/shared.h"
#include "os/thread.h"

// Starts the service-database thread on the file named in dbfiledlg.
ThreadId start_dbase_thread();
extern Shared<ThreadId> dbase_thread_id;
