// SPDX-License-Identifier: GPL-3.0-or-later
// The service-database reader over any bytes: the header and descriptor
// walk, the record walk and the look-ups, with descriptions kept in memory
// and read back from the file.
#include "files/dbase_table.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0; // fmemopen wants at least one byte
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file) return 0;
    dbase_table db;
    db.open(file);
    if (!db.read_layout() || !db.allocate()) return 0;
    // Odd sizes keep the descriptions in memory, even ones read them back.
    db.read_records(size % 2 ? dbase_table::TEXT_LIMIT : 0);

    const dbase_layout& layout = db.layout();
    if (db.records() > layout.claimed) std::abort();
    if (uint64_t(db.records()) * layout.record_length + layout.header_length > size && db.records() > 0) std::abort();
    for (uint32_t r = 0; r < db.records() && r < 32; ++r) {
        std::string text = db.description(long(r));
        if (text.size() > 79) std::abort();
    }
    return 0;
}
