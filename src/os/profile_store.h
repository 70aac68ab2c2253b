// SPDX-License-Identifier: GPL-3.0-or-later
// The keyed profile store: values under (application, key), each either a
// text or raw bytes. Keys are exact: a trailing blank is part of the key.
//
// The file is plain text, one value per line:
//   [APPLICATION]
//   "KEY"=text:"value"
//   "KEY"=data:0a00
// Quotes, backslashes and control bytes inside keys and texts are escaped as
// \" \\ and \xHH. Lines that cannot be read are skipped.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ProfileStore {
public:
    // Reads the file. A file that does not exist gives an empty store; one
    // that exists but cannot be read fails.
    bool open(const std::string& path);
    // Writes the store to a temporary file beside the target and renames it
    // over the target; on failure the previous file is left whole.
    bool close();

    std::optional<std::string> query_string(const std::string& app, const std::string& key) const;
    std::optional<std::vector<uint8_t>> query_data(const std::string& app, const std::string& key) const;
    void write_string(const std::string& app, const std::string& key, const std::string& text);
    void write_data(const std::string& app, const std::string& key, const void* bytes, size_t size);

private:
    struct Value {
        bool is_text;
        std::string bytes;
    };
    std::string path_;
    std::map<std::pair<std::string, std::string>, Value> values_;
};

// $XDG_CONFIG_HOME/kestravo/<name>, or ~/.config/kestravo/<name>.
std::string default_profile_path(const std::string& name);
