// SPDX-License-Identifier: GPL-3.0-or-later
// dBASE III bytes made by hand, for tests that need a file broken in one
// exact place and for benchmarks that need a large one. Files that must show
// that real dBASE files load are made by independent writers instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dbf {

struct field {
    std::string name; // up to 11 characters, stored as given
    int length;       // 0..255
};

inline void put16(std::string& bytes, size_t at, uint32_t v)
{
    bytes[at] = char(v & 0xFF);
    bytes[at + 1] = char(v >> 8 & 0xFF);
}

inline void put32(std::string& bytes, size_t at, uint32_t v)
{
    put16(bytes, at, v & 0xFFFF);
    put16(bytes, at + 2, v >> 16);
}

inline int record_length(const std::vector<field>& fields)
{
    int n = 1;
    for (const field& f : fields) n += f.length;
    return n;
}

// The 32-byte header, one descriptor per field (type C) and the 0x0D.
inline std::string header(const std::vector<field>& fields, uint32_t records)
{
    std::string h(32, '\0');
    h[0] = 0x03;
    put32(h, 4, records);
    put16(h, 8, uint32_t(32 + 32 * fields.size() + 1));
    put16(h, 10, uint32_t(record_length(fields)));
    for (const field& f : fields) {
        std::string d(32, '\0');
        d.replace(0, f.name.size(), f.name);
        d[11] = 'C';
        d[16] = char(f.length);
        h += d;
    }
    return h + '\x0D';
}

// One record: the deletion flag, then each value left-aligned in its field.
inline std::string record(const std::vector<field>& fields, const std::vector<std::string>& values, char flag = ' ')
{
    std::string r(1, flag);
    for (size_t i = 0; i < fields.size(); ++i) {
        std::string v = i < values.size() ? values[i] : std::string();
        v.resize(size_t(fields[i].length), ' ');
        r += v;
    }
    return r;
}

// A whole file with the end-of-file byte.
inline std::string file(const std::vector<field>& fields, const std::vector<std::vector<std::string>>& rows)
{
    std::string bytes = header(fields, uint32_t(rows.size()));
    for (const auto& row : rows) bytes += record(fields, row);
    return bytes + '\x1A';
}

} // namespace dbf
