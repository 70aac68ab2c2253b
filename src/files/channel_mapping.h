// SPDX-License-Identifier: GPL-3.0-or-later
// Channel lists into the channel tables and out of them, the same for the
// window and for kestravo-channels. The caller holds the engine while the
// tables change or are read.
//
// Import places a list's channels in the first free channels from a start
// channel (a run long enough for each group where there is one) and never
// overwrites a channel that holds a frequency unless asked to replace, from
// the start channel on. Each group (RadioReference's Tag, gqrx's tag, or the
// whole file) becomes a new scan bank where one is free.
#pragma once

#include "files/channel_list.h"

#include <map>

struct ImportOptions {
    int start = 0;         // first channel looked at
    bool replace = false;  // overwrite from `start` on
    std::string bank_name; // the banks' name for channels without a group
};

struct BankMade {
    int bank, first, last;
    std::string name;
};

struct ImportSummary {
    std::string file;
    ListFormat format = ListFormat::Chirp;
    std::string error; // the file could not be read: nothing changed
    unsigned rows = 0, imported = 0;
    std::vector<ListNote> skipped;                 // rows not imported, and why
    std::vector<ListNote> notes;                   // rows imported with a remark
    std::map<std::string, unsigned> unknown_modes; // stored as "???", by name
    std::vector<BankMade> banks;
    int priority = -1; // the priority channel the list named
};

ChannelList read_channel_list(ListFormat f, std::string_view text);
// Into the tables (channels, scan banks, `priority`); sets data_changed when
// anything was imported.
ImportSummary import_list(const ChannelList& list, const ImportOptions& o);
// Reads `path` and imports it; the bank name defaults to the file's name.
ImportSummary import_channel_file(ListFormat f, const std::string& path, ImportOptions o);
// The summary as lines of text: counts, skipped rows and notes by line
// number, banks made.
std::string import_summary_text(const ImportSummary& s);

// Every channel with a frequency, in channel order; a channel's group is the
// description of the first scan bank that holds it.
std::vector<ListChannel> channels_for_export();
// Empty for a format that is only read.
std::string write_channel_list(ListFormat f, const std::vector<ListChannel>& channels);
bool list_format_writable(ListFormat f);
// Writes the channels to `path` whole or not at all; the number written in
// `written`, or false with `error` set.
bool export_channel_file(ListFormat f, const std::string& path, unsigned& written, std::string& error);
