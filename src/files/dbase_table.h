// SPDX-License-Identifier: GPL-3.0-or-later
// A service database file read into memory: the frequency of every record
// and, while memory allows, its description. Only the parts of the dBASE
// layout the look-up needs are read; every size the file states is checked
// against the file itself, so a damaged file gives an error or the records
// that are really there.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Where a field lies in a record (byte 0 is the deletion flag).
struct dbase_field {
    bool found = false;
    uint32_t offset = 0;
    uint32_t length = 0;
};

struct dbase_layout {
    uint32_t claimed = 0;       // records the header lists
    uint16_t header_length = 0; // records start here
    uint16_t record_length = 0;
    dbase_field frequency; // "FREQUENCY": MHz text
    dbase_field descript;  // "DESCRIPT": the description
};

// Reads the layout from the file's first `size` bytes (the header, or less
// when the file ends first). Descriptors are walked up to the closing 0x0D,
// the end of those bytes, or the first field starting at byte 50 or later.
// False when a required field is missing or lies outside the record.
bool dbase_parse_header(const unsigned char* head, size_t size, dbase_layout& out);

// The description a DESCRIPT field holds: from its first non-blank character
// to a zero byte or the field's end, at most 79 characters, without the
// padding blanks. A view into the field.
std::string_view field_description(const char* field, size_t length);

class dbase_table {
public:
    // Descriptions kept in memory, in bytes: past this the table works from
    // the file instead (the design's "description table cannot be had").
    static constexpr size_t TEXT_LIMIT = 0xFFFFFFFFu;

    // False when the file cannot be opened.
    bool open(const char* path);
    // Takes over a file already open for reading.
    void open(std::FILE* file);
    // Reads and checks the layout; false when the file has no usable one.
    bool read_layout();
    // Takes the memory for the frequency index; false when it cannot be had.
    bool allocate();
    // Reads every record there is; descriptions go to memory up to
    // text_limit bytes, else later look-ups read them from the file.
    void read_records(size_t text_limit = TEXT_LIMIT);
    // Gives the file back once the descriptions are all in memory.
    void close_file_if_done();

    const dbase_layout& layout() const { return layout_; }
    uint32_t records() const { return uint32_t(index_.size()); }
    bool has_text() const { return text_kept_; }

    // The first record (from 0) with this frequency, or -1. Deleted records
    // are never found.
    long find(uint32_t freq) const;
    // Record r's description; "" when it cannot be read.
    std::string description(long r) const;

private:
    struct closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    void take(uint32_t r, const char* record);
    void keep_text(const char* record, size_t text_limit);
    long long file_size() const;

    std::unique_ptr<std::FILE, closer> file_;
    dbase_layout layout_;
    uint32_t available_ = 0; // whole records present after the header
    std::vector<uint32_t> index_;
    std::vector<char> text_;
    std::vector<uint32_t> text_end_; // text of record r ends at text_end_[r]
    bool text_kept_ = false;
};
