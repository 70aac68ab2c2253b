// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-file replacement that never leaves a half-written target: the text
// goes to a temporary file in the target's own directory, is flushed to disk,
// and is renamed over the target only when every byte was written; the
// directory is flushed after the rename so that the new name survives a
// power cut. A target that is a symbolic link is replaced through to the file
// it names.
//
// The temporary file is named after the target (".NAME.kestravo-PID-XXXXXX"),
// so a later save of the same target can remove what a killed save left.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

// `produce` writes the content through the callback it is given; it returns
// false (or the callback fails) to abandon the write. Returns true when the
// target now holds the new content; otherwise the target is untouched and no
// temporary file is left, and errno tells why: EACCES for a target the user
// made read-only (no write permission, or no write bit at all), EINVAL for a
// target that is not a regular file.
//
// A new file gets the mode 0666 less the umask; a replaced file keeps its mode.
bool write_file_atomically(const std::string& target,
                           const std::function<bool(const std::function<bool(const char*, size_t)>&)>& produce);
bool write_file_atomically(const std::string& target, const std::string& content);

// mkdir -p; true when the directory exists afterwards.
bool make_directories(const std::string& dir);

// Opens a regular file for reading. A pipe, a device or a directory could
// block, never end or not read at all: those give null with errno EINVAL.
std::FILE* open_regular_file(const std::string& path);
