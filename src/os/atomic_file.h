// Whole-file replacement that never leaves a half-written target: the text
// goes to a temporary file in the target's own directory, is flushed to disk,
// and is renamed over the target only when every byte was written. A target
// that is a symbolic link is replaced through to the file it names.
#pragma once

#include <functional>
#include <string>

// `produce` writes the content through the callback it is given; it returns
// false (or the callback fails) to abandon the write. Returns true when the
// target now holds the new content; otherwise the target is untouched and no
// temporary file is left.
bool write_file_atomically(const std::string& target,
                           const std::function<bool(const std::function<bool(const char*, size_t)>&)>& produce);
bool write_file_atomically(const std::string& target, const std::string& content);

// mkdir -p; true when the directory exists afterwards.
bool make_directories(const std::string& dir);
