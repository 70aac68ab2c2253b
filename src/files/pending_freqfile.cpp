// Stand-in until the frequency file reader and writer are built.
#include "files/freqfile.h"

int readfile(const char*) { return 1; }
int writefile(const char*) { return 1; }
