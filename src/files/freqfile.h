// SPDX-License-Identifier: GPL-3.0-or-later
// The frequency file: keyword text holding channels, banks and settings.
//
// Line forms (words separated by blanks; characters below 0x20 read as
// blanks; a line is read in pieces of at most LINE_PIECE_MAX characters):
//   "*..."           comment
//   "123 ..."        memory channel record (write0)
//   "@ bank ..."     scan bank record (write1)
//   "# bank ..."     search bank record (write2)
//   "KEYWORD args"   sets an option or posts a command to the main window
#pragma once

#include "os/shared.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Results of readfile.
constexpr int READ_OK = 0;
constexpr int READ_MISSING = 2;     // a required word is missing
constexpr int READ_RANGE = 3;       // a value out of range or of the wrong form
constexpr int READ_UNKNOWN = 4;     // unknown keyword or flag word
constexpr int READ_NO_FILE = 5;     // cannot be opened (or is no regular file)
constexpr int READ_CHAIN_DEPTH = 6; // CHAIN nested deeper than CHAIN_MAX

// Results of writefile.
constexpr int WRITE_OK = 0;
constexpr int WRITE_OLD_UNREADABLE = 1; // the old file's lines could not be copied
constexpr int WRITE_FAILED = 12;        // the new file could not be written or put in place
constexpr int WRITE_READ_ONLY = 13;     // the file is read-only: it is left as it is

constexpr int LINE_PIECE_MAX = 244; // characters per line piece the reader handles
constexpr int CHAIN_MAX = 3;        // chained files open at once below the top file

// Number of the line being read in the current file, counted from 1 (window thread).
extern Shared<uint32_t> line_in_error;

// Reads a frequency file into the tables and reports the outcome itself:
// "Read of file ... ok" in the message line, or a "File Error" box. Tables
// are not cleared first; a failed read keeps what the lines before the
// failure stored. `file_count` is 0 again when it returns.
int readfile(const char* name);

// Saves the tables to `name`, keeping the old file's comments and keyword
// lines in place; a new file takes them from `layout_from` (the file the
// data was read from), when it can be read. The old file is replaced only
// once the whole new text is on disk; on failure it is untouched. Sets
// data_changed to 0 on success.
int writefile(const char* name, const char* layout_from = nullptr);

// The text writefile saves, given the old file (null when there is none).
// Sets the written marks. Returns WRITE_OK or WRITE_OLD_UNREADABLE.
int freqfile_text(std::FILE* old, std::string& out);

// Append the line of one channel, scan bank or search bank to `out` and set
// its written mark; nothing for a number out of range. Return 0.
int write0(std::string& out, int channel);
int write1(std::string& out, int bank);
int write2(std::string& out, int bank);
