// SPDX-License-Identifier: GPL-3.0-or-later
// The settings profile: the key table `globalv` and its reader and writer.
#pragma once

#include <cstdint>
#include <string>

constexpr int PROFILE_ENTRIES = 200;
constexpr int PROFILE_RADIO_KEYS = 112; // 14 per radio slot
constexpr int PROFILE_KEY_LEN = 20;
constexpr int PROFILE_TEXT_MIN = 21; // longer entries hold zero-terminated text
constexpr const char* PROFILE_APP = "KESTRAVO";

struct profile_entry {
    char key[PROFILE_KEY_LEN]; // empty key: empty entry
    void* data;                // the variable the key stores
    int32_t length;            // bytes of the variable
};

extern profile_entry globalv[PROFILE_ENTRIES];
// Path of the profile file; "KESTRAVO.INI" in the configuration directory
// unless the command line names another.
extern std::string ini_filename;

// Builds globalv: the PROFILE_RADIO_KEYS per-radio keys, 18 general keys,
// the port device names COMDEV1..COMDEV4, the activity store ACTSTORE, each
// slot's link pace PACE0..PACE7 and squelch settle time SQLT0..SQLT7, the
// recording settings (core/recording.h), the rest empty. SETL0..SETL7 of
// earlier versions held a pause between commands, which is gone: they are
// left unread.
void build_globalv();
// Returns 1 when the profile cannot be opened (nothing changed), else 0.
int init_read();
// Returns 1 when the profile cannot be written (the old file stays), else 0.
int init_write();
