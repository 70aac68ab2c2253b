// SPDX-License-Identifier: GPL-3.0-or-later
// Channel lists of other programs (CHIRP's CSV, RadioReference's CSV, gqrx's
// bookmarks) as one neutral record, and what their readers share: the CSV
// splitter, frequency and tone numbers, modulation names.
#pragma once

#include "core/state.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class ListFormat { Chirp, RadioReference, Gqrx };
constexpr int LIST_FORMAT_COUNT = 3;

// "chirp", "radioreference", "gqrx" (as the command line names them).
const char* list_format_key(ListFormat f);
// "CHIRP CSV", "RadioReference CSV", "gqrx bookmarks".
const char* list_format_title(ListFormat f);
// The format a command-line word names ("rr" too), false when none.
bool list_format_from_key(std::string_view key, ListFormat& f);
// The format a file's name and first bytes show; false when they show none.
bool guess_list_format(std::string_view file_name, std::string_view head, ListFormat& f);

// A tone in tenths of Hz (1148 is 114.8 Hz); 0 is no tone.
using ToneDhz = uint16_t;

// One channel of a list.
struct ListChannel {
    unsigned line = 0;       // line where its record starts, from 1
    int location = -1;       // CHIRP's Location; the channel number on export
    uint64_t hz = 0;         // frequency in Hz
    std::string name;        // name or alpha tag
    std::string description; // comment or description
    int mode = MODE_UNKNOWN; // modulation index
    std::string mode_name;   // the mode as the file writes it
    ToneDhz mute_tone = 0;   // a tone that silences the channel when heard
    std::string kept_out;    // a squelch tone or code the channel tables cannot keep
    char skip = 0;           // 'S' left out of scanning, 'P' the priority channel
    std::string group;       // RadioReference's Tag, gqrx's first tag
};

// A row of a list that was not taken, or a remark on one that was.
struct ListNote {
    unsigned line;
    std::string why;
};

struct ChannelList {
    std::vector<ListChannel> channels;
    std::vector<ListNote> skipped;
    unsigned rows = 0; // data rows read, the skipped ones included
    std::string error; // why the file as a whole cannot be read; empty: it can
};

// Largest list file read, bytes.
constexpr size_t LIST_FILE_MAX = 64u << 20;

// Reads a list file whole; false with `error` set when it cannot be read, is
// too large or is no text.
bool read_list_file(const std::string& path, std::string& text, std::string& error);

// ---- CSV ----
struct CsvRecord {
    unsigned line = 0; // line where the record starts, from 1
    std::vector<std::string> fields;
};
struct CsvTable {
    std::vector<std::string> header;
    std::vector<CsvRecord> rows;
    std::vector<ListNote> broken; // records that could not be split
    char separator = ',';
};
// Splits CSV text: a UTF-8 byte-order mark is dropped; lines starting with
// '#' and blank lines are skipped; the first other line is the header, whose
// separator (',', ';' or a tab, whichever it holds most) holds for the file;
// fields may be quoted, with "" for a quote and separators and line ends
// inside. Fields are trimmed of blanks.
CsvTable split_csv(std::string_view text);
// The column named `name` (without case), -1 when the header lacks it.
int csv_column(const CsvTable& t, std::string_view name);
// The field of `column` in a row, "" when the column or the field is missing.
const std::string& csv_field(const CsvRecord& r, int column);

// The frequency in MHz of `column` of a row into ch.hz and ch.line; false,
// with the row noted in list.skipped, when it is missing, no number or 0.
bool csv_frequency(const CsvRecord& r, int column, ListChannel& ch, ChannelList& list);

// ---- numbers ----
// A decimal number times 10^scale, rounded to a whole number; a comma stands
// for the decimal point. False for anything else, or a value past 10^15.
bool parse_scaled(std::string_view text, int scale, uint64_t& out);
// MHz text to Hz; "146.52", "146,520000"; false when it is no number.
bool parse_mhz(std::string_view text, uint64_t& hz);
// A tone in Hz to tenths ("114.8"); false when it is no number or past 6553.5.
bool parse_tone(std::string_view text, ToneDhz& dhz);
// Hz as MHz with six decimals.
std::string mhz_text(uint64_t hz);
// Tenths of Hz with one decimal ("114.8").
std::string tone_text(ToneDhz dhz);

// ---- modulations ----
// The modulation index of a mode name of any of the formats, without case
// (FM, NFM, Narrow FM, WFM (stereo), AM, USB, LSB, CW-U, RTTY, FSK...); 9
// (MODE_UNKNOWN) when not known.
int list_mode(std::string_view name);

// A CSV field as written: quoted when it holds the separator or a quote.
std::string csv_quoted(std::string_view field, char separator);
// Text for a field written: control characters and the characters of
// `also_bad` (a separator of the file's own kind) become blanks.
std::string field_safe(std::string_view text, std::string_view also_bad = {});
