// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/web_json.h"

#include "core/freqtext.h"

#include <cstdio>

namespace {

// Builds the JSON texts for the page's endpoints and WebSocket messages by joining strings,
// without a JSON library. Text fields go through json_string, which asks valid_utf8 once about the
// whole text and then escapes it byte by byte; counts and times go in as std::to_string gives
// them. Frequencies pass through mhz_text and stay strings, so their trailing zeros survive. The
// list builders put a comma only before elements after the first, so an empty list comes out as
// "[]". No state is kept between calls.
bool valid_utf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits tell how many continuation bytes follow: 0xC3 >> 5 is 6, so
        // one; 0xE2 >> 4 is 14, so two; 0xF0 >> 3 is 30, so three. A stray continuation byte such
        // as 0xA9 fits no case and gets 4, the mark for invalid.
        size_t more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 4;
        // The last byte of the sequence must lie inside the text; this also keeps text[i + k]
        // below in bounds.
        if (more == 4 || i + more >= text.size()) return false;
        for (size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
        i += more + 1;
    }
    return true;
}

} // namespace

std::string json_string(const std::string& text)
{
    const bool utf8 = valid_utf8(text);
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", c);
                out += esc;
            } else if (c >= 0x80 && !utf8) {
                // A description from an old single-byte file: as Latin-1,
                // every byte stays a valid character.
                out += char(0xc0 | (c >> 6));
                // 0xE9 becomes 0xC3 0xA9: the top two bits went into the lead byte, the low six go
                // here.
                out += char(0x80 | (c & 0x3f));
            } else
                out += char(c);
        }
    }
    return out + "\"";
}

std::string mhz_text(uint32_t frequency)
{
    std::string mhz = freq_text(frequency);
    size_t point = mhz.find('.');
    size_t first = mhz.find_first_not_of('0');
    // One digit stays before the point: "0146.52000" loses one character, while in "0000.12345"
    // the first other character is at 5 but point - 1 is 3, which leaves "0.12345".
    if (point != std::string::npos && first != std::string::npos) mhz.erase(0, std::min(first, point - 1));
    return mhz;
}

std::string status_json(const web_status& s)
{
    return "{\"type\":\"status\",\"radio\":" + json_string(s.radio) + ",\"mode\":" + json_string(s.mode) +
           ",\"frequency\":" + json_string(mhz_text(s.frequency)) + ",\"modulation\":" + json_string(s.modulation) +
           ",\"channel\":" + std::to_string(s.channel) + ",\"service\":" + json_string(s.service) +
           ",\"signal\":" + std::to_string(s.signal) + ",\"hits_last_minute\":" + std::to_string(s.hits_last_minute) +
           "}";
}

std::string hit_json(const activity_row& r)
{
    return "{\"key\":" + json_string(r.key) + ",\"station\":" + json_string(r.station) +
           ",\"start\":" + std::to_string(r.start) + ",\"frequency\":" + json_string(mhz_text(r.frequency)) +
           ",\"channel\":" + std::to_string(r.channel) + ",\"modulation\":" + json_string(r.modulation) +
           ",\"mode\":" + json_string(r.mode) + ",\"seconds\":" + std::to_string(r.duration) +
           ",\"signal\":" + std::to_string(r.signal) + ",\"service\":" + json_string(r.service) + "}";
}

std::string hits_json(const std::vector<activity_row>& rows)
{
    std::string out = "[";
    for (const activity_row& r : rows) out += (out.size() > 1 ? "," : "") + hit_json(r);
    return out + "]";
}

std::string busiest_json(const std::vector<channel_activity>& channels)
{
    std::string out = "[";
    for (const channel_activity& c : channels)
        out += std::string(out.size() > 1 ? "," : "") + "{\"frequency\":" + json_string(mhz_text(c.frequency)) +
               ",\"channel\":" + std::to_string(c.channel) + ",\"modulation\":" + json_string(c.modulation) +
               ",\"service\":" + json_string(c.service) + ",\"hits\":" + std::to_string(c.hits) +
               ",\"seconds\":" + std::to_string(c.seconds) + ",\"last\":" + std::to_string(c.last) + "}";
    return out + "]";
}

namespace {

std::string counts_json(const std::array<long, 24>& counts)
{
    std::string out = "[";
    // All 24 entries are written, zeros too, because the reader tells the hours apart by position
    // alone.
    for (size_t h = 0; h < counts.size(); ++h) out += (h ? "," : "") + std::to_string(counts[h]);
    return out + "]";
}

} // namespace

std::string hours_json(const std::array<long, 24>& totals, const std::vector<day_hours>& days)
{
    std::string out = "{\"hours\":" + counts_json(totals) + ",\"days\":[";
    for (size_t d = 0; d < days.size(); ++d)
        out += std::string(d ? "," : "") + "{\"date\":" + json_string(days[d].date) +
               ",\"hits\":" + counts_json(days[d].hits) + "}";
    return out + "]}";
}
