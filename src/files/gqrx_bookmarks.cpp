// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/gqrx_bookmarks.h"

#include <cstdio>
#include <iterator>
#include <set>

namespace {

// Converts between gqrx's bookmark text and the channel list. The reader takes one line at a time,
// cuts it at ';' and either adds a channel or notes why the line was refused. The writer goes over
// the channels twice, first for the distinct tags and then for the bookmarks. Both directions use
// the name "Untagged" for a channel without a group, so it does not come back as a group.
const char* const UNTAGGED = "Untagged";
const char* const TAG_COLOUR = "#c0c0c0";
// The tags are the fifth field, so this minimum is also what makes fields[4] valid in the reader.
constexpr size_t BOOKMARK_FIELDS = 5;

// gqrx's modulation and bandwidth for each modulation. ORDER MODULATION
struct GqrxMode {
    const char* name;
    int bandwidth; // Hz
};
// Indexed by mode_index(), so a row's position matters. Rows 0 and 1 both give "Narrow FM": the
// written file no longer tells such modulations apart.
const GqrxMode gqrx_modes[] = {
    {"Narrow FM", 10000}, {"Narrow FM", 10000}, {"WFM (mono)", 160000}, {"AM", 10000}, {"LSB", 2800},
    {"USB", 2800},        {"USB", 2800},        {"CW-U", 500},          {"USB", 2800}, {"AM", 10000},
};
// Checks the number of rows only, not their order.
static_assert(std::size(gqrx_modes) == MODULATION_COUNT);

// Blanks around each part are trimmed, also the '\r' of a CRLF line. There is at least one part:
// "" gives one empty part, "a; b;" gives "a", "b" and "".
std::vector<std::string> split(std::string_view line, char sep)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t end = line.find(sep, start);
        std::string_view part = line.substr(start, end == std::string_view::npos ? end : end - start);
        while (!part.empty() && (part.front() == ' ' || part.front() == '\t')) part.remove_prefix(1);
        while (!part.empty() && (part.back() == ' ' || part.back() == '\t' || part.back() == '\r'))
            part.remove_suffix(1);
        out.emplace_back(part);
        if (end == std::string_view::npos) return out;
        start = end + 1;
    }
}

// A ',' would split the tag on reading and a ';' would end the field, so both are named here. A
// group that is empty or only spaces becomes UNTAGGED.
std::string tag_of(const ListChannel& ch)
{
    std::string tag = field_safe(ch.group, ";,");
    return tag.find_first_not_of(' ') == std::string::npos ? UNTAGGED : tag;
}

// `right` aligns the text to the right by putting the spaces in front. Longer text is not cut, it
// only pushes the later columns along.
std::string padded(std::string text, size_t width, bool right)
{
    if (text.size() < width) text.insert(right ? 0 : text.size(), width - text.size(), ' ');
    return text;
}

} // namespace

ChannelList read_gqrx_bookmarks(std::string_view text)
{
    ChannelList list;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    unsigned line_no = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // Without a final newline this ends up one past the size, which ends the loop.
        pos = end + 1;
        ++line_no;
        std::vector<std::string> fields = split(line, ';');
        // Empty lines, comments and the tag block's "name; colour" lines.
        if (fields[0].empty() && fields.size() == 1) continue;
        if (fields[0][0] == '#' || fields.size() == 2) continue;
        // Counted before the checks, so refused lines are included; tag lines and comments are
        // not.
        ++list.rows;
        if (fields.size() < BOOKMARK_FIELDS) {
            list.skipped.push_back({line_no, "not a bookmark (fewer than 5 fields)"});
            continue;
        }
        ListChannel ch;
        ch.line = line_no;
        if (!parse_scaled(fields[0], 0, ch.hz)) {
            list.skipped.push_back({line_no, "frequency is not a number"});
            continue;
        }
        if (ch.hz == 0) {
            list.skipped.push_back({line_no, "frequency 0"});
            continue;
        }
        ch.name = fields[1];
        ch.mode_name = fields[2];
        ch.mode = list_mode(ch.mode_name);
        // A channel holds one group, so the first real tag wins: "Untagged, Air, Sea" gives "Air".
        for (const std::string& tag : split(fields[4], ','))
            if (!tag.empty() && tag != UNTAGGED) {
                ch.group = tag;
                break;
            }
        list.channels.push_back(std::move(ch));
    }
    return list;
}

std::string write_gqrx_bookmarks(const std::vector<ListChannel>& channels)
{
    std::string out = padded("# Tag name", 20, false) + "; " + " color\n";
    std::set<std::string> written;
    for (const ListChannel& ch : channels) {
        std::string tag = tag_of(ch);
        // insert().second is true only for a tag not seen before, so each is listed once, in the
        // order of first use.
        if (written.insert(tag).second) out += padded(tag, 20, false) + "; " + TAG_COLOUR + "\n";
    }
    out += "\n" + padded("# Frequency", 12, false) + "; " + padded("Name", 25, false) + "; " +
           padded("Modulation", 20, false) + "; " + padded("Bandwidth", 10, true) + "; Tags\n";
    for (const ListChannel& ch : channels) {
        const GqrxMode& m = gqrx_modes[mode_index(ch.mode)];
        std::string name = field_safe(ch.name, ";");
        // The format has no description column, so the text joins the name and is read back as
        // part of it.
        if (!ch.description.empty()) name += (name.empty() ? "" : " ") + field_safe(ch.description, ";");
        out += padded(std::to_string(ch.hz), 12, true) + "; " + padded(name, 25, false) + "; " +
               padded(m.name, 20, false) + "; " + padded(std::to_string(m.bandwidth), 10, true) + "; " + tag_of(ch) +
               "\n";
    }
    return out;
}
