// Stand-ins until the frequency file and the service database are built.
#include "files/dbase.h"
#include "files/freqfile.h"

Shared<ThreadId> dbase_thread_id;

int readfile(const char*) { return 1; }
int writefile(const char*) { return 1; }
ThreadId start_dbase_thread() { return 0; }
