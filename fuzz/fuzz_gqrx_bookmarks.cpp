// SPDX-License-Identifier: GPL-3.0-or-later
// The reader of gqrx's bookmarks over any bytes: every channel it gives has a
// frequency, a known modulation index and a line inside the text,
// and every row is a channel or a skipped row.
#include "files/gqrx_bookmarks.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    ChannelList list = read_gqrx_bookmarks(text);
    for (const ListChannel& ch : list.channels)
        if (ch.hz == 0 || ch.mode < 0 || ch.mode > MODE_UNKNOWN || ch.line == 0 || ch.line > size + 1) std::abort();
    if (list.channels.size() + list.skipped.size() > size_t(list.rows) + 1) std::abort();
    return 0;
}
