// The frequency file: keyword text holding channels, banks and settings.
#pragma once

// Reads a frequency file into the tables; 0 on success, else a result code.
int readfile(const char* name);
// Writes the tables to a frequency file; 0 on success.
int writefile(const char* name);
