// Stand-in until the service database is built: no thread is started.
#include "files/dbase.h"

Shared<ThreadId> dbase_thread_id;

ThreadId start_dbase_thread() { return 0; }

void dbase_request(int) {}
