// SPDX-License-Identifier: GPL-3.0-or-later
// What the channel-list readers and writers share.
#include "files/channel_list.h"

#include "os/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// parse_scaled tests against this after each step of ten, so the value going into a step is at
// most 10^15 and the product near 10^16, well inside 64 bits.
constexpr uint64_t NUMBER_MAX = 1000000000000000ull; // 10^15
// csv_field returns a reference, so the empty result must be an object that outlives the call.
const std::string EMPTY;

// Rows are indexed by the ListFormat value, so they must stand in the order of that enum.
struct FormatName {
    const char* key;
    const char* title;
};
// ORDER LISTFORMAT
const FormatName format_names[] = {
    {"chirp", "CHIRP CSV"},
    {"radioreference", "RadioReference CSV"},
    {"gqrx", "gqrx bookmarks"},
};
// Catches a missing or extra row, but not two rows that changed places.
static_assert(std::size(format_names) == LIST_FORMAT_COUNT);

// Only ASCII letters change. The bytes of UTF-8 letters stay as they are, so those compare
// exactly, whatever the locale.
char upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// The sizes must be compared first: std::equal with three iterators reads `b` for as many
// characters as `a` has.
bool same_text(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

bool starts_with_text(std::string_view text, std::string_view start)
{
    return text.size() >= start.size() && same_text(text.substr(0, start.size()), start);
}

// Strips blanks and tabs, not line ends. The result is a view into the argument's text and lives
// no longer than that.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A mark left in place would become part of the first header name, and csv_column would not find
// that column. Texts shorter than three bytes pass through unchanged.
std::string_view without_bom(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}

// The line at `pos` without its end; `pos` moves past the end.
std::string_view take_line(std::string_view text, size_t& pos)
{
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end;
    // The two tests run in turn, so "\r\n", a lone "\r" and a lone "\n" each end one line.
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
    return line;
}

bool skipped_line(std::string_view line)
{
    // Trimming comes first, so a '#' after leading blanks marks a comment too.
    std::string_view t = trimmed(line);
    return t.empty() || t.front() == '#';
}

char separator_of(std::string_view header)
{
    char best = ',';
    // Starting below zero and replacing only on a larger count lets the earlier candidate win a
    // tie; a header with none of the three gives a comma. "Name;Freq,MHz;Mode" has two semicolons
    // and one comma, so ';' is chosen.
    long most = -1;
    for (char c : {',', ';', '\t'}) {
        long n = std::count(header.begin(), header.end(), c);
        if (n > most) {
            most = n;
            best = c;
        }
    }
    return best;
}

// Splits the records from `pos` on; the splitter's state for one pass.
class CsvSplitter {
public:
    CsvSplitter(std::string_view text, char sep) : text_(text), sep_(sep) {}

    // `pos` must be at the start of the header and `line` must be its number. The first record
    // becomes the header, later ones become rows.
    void run(size_t pos, unsigned line, CsvTable& out)
    {
        pos_ = pos;
        line_ = line;
        bool first = true;
        while (pos_ < text_.size()) {
            size_t at = pos_;
            // Kept apart from line_, which moves on while a quoted field runs over several lines.
            unsigned start_line = line_;
            std::string_view whole = take_line(text_, at);
            // Only the line on which a record starts is tested. A line inside a quoted field may
            // start with '#' or be blank, since record() has consumed it by then.
            if (skipped_line(whole) && !first) {
                pos_ = at;
                ++line_;
                continue;
            }
            CsvRecord r{start_line, {}};
            if (!record(r.fields)) {
                // The open quote has taken in the rest of the text, so there is no place to
                // resume. Rows split before it stay in the table.
                out.broken.push_back({start_line, "a quote is never closed"});
                return;
            }
            if (first)
                out.header = std::move(r.fields);
            else
                out.rows.push_back(std::move(r));
            first = false;
        }
    }

private:
    // One record from pos_ to its line end; false at an unclosed quote.
    bool record(std::vector<std::string>& fields)
    {
        std::string field;
        bool quoted = false; // inside quotes
        while (pos_ < text_.size()) {
            char c = text_[pos_++];
            if (quoted) {
                if (c == '"' && pos_ < text_.size() && text_[pos_] == '"') {
                    field += '"';
                    ++pos_;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    // Inside quotes a "\r\n" pair is counted once, at its '\n'; a '\r' counts only
                    // when no '\n' follows.
                    if (c == '\n' || (c == '\r' && !(pos_ < text_.size() && text_[pos_] == '\n'))) ++line_;
                    field += c;
                }
            } else if (c == '"' && trimmed(field).empty()) {
                // A quote opens a quoted field only when nothing but blanks came before it, and
                // those blanks are dropped here. In 5" pipe the quote is an ordinary character.
                field.clear();
                quoted = true;
            } else if (c == sep_) {
                fields.emplace_back(trimmed(field));
                field.clear();
            } else if (c == '\r' || c == '\n') {
                if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
                ++line_;
                break;
            } else {
                field += c;
            }
        }
        if (quoted) return false;
        // The last field has no separator after it, so it is added here. "a," therefore gives two
        // fields, "a" and an empty one.
        fields.emplace_back(trimmed(field));
        return true;
    }

    std::string_view text_;
    char sep_;
    size_t pos_ = 0;
    unsigned line_ = 1;
};

} // namespace

const char* list_format_key(ListFormat f)
{
    return format_names[int(f)].key;
}

const char* list_format_title(ListFormat f)
{
    return format_names[int(f)].title;
}

bool list_format_from_key(std::string_view key, ListFormat& f)
{
    for (int i = 0; i < LIST_FORMAT_COUNT; ++i)
        if (same_text(key, format_names[i].key)) {
            f = ListFormat(i);
            return true;
        }
    // "rr" is a second word for RadioReference, outside the table because each format has one key
    // there. When no word matches, `f` is left as it was.
    if (!same_text(key, "rr")) return false;
    f = ListFormat::RadioReference;
    return true;
}

bool guess_list_format(std::string_view file_name, std::string_view head, ListFormat& f)
{
    head = without_bom(head);
    size_t pos = 0;
    std::string_view first = take_line(head, pos);
    // The gqrx heading is itself a '#' line, so it has to be tested before comment lines are
    // passed over.
    if (starts_with_text(first, "# Tag name")) {
        f = ListFormat::Gqrx;
        return true;
    }
    while (skipped_line(first) && pos < head.size()) first = take_line(head, pos);
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // name.
    std::string_view name = file_name.substr(file_name.find_last_of('/') + 1);
    if (starts_with_text(first, "Location")) {
        f = ListFormat::Chirp;
    } else if (first.find("Frequency Output") != std::string_view::npos) {
        f = ListFormat::RadioReference;
    } else if (same_text(name, "bookmarks.csv")) {
        // The file name decides only after the content has matched neither of the other formats.
        f = ListFormat::Gqrx;
    } else {
        return false;
    }
    return true;
}

// `error` must come in empty: the result is taken from it, and a successful read does not clear
// it.
bool read_list_file(const std::string& path, std::string& text, std::string& error)
{
    std::FILE* f = open_regular_file(path);
    if (!f) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    text.clear();
    char buf[65536];
    size_t n;
    bool too_large = false;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        // Tested before appending, so `text` never grows past the limit; a file of exactly
        // LIST_FILE_MAX bytes is still accepted.
        if (text.size() + n > LIST_FILE_MAX) {
            too_large = true;
            break;
        }
        text.append(buf, n);
    }
    // The error state has to be read before fclose, after which the stream may not be used.
    bool failed = std::ferror(f);
    std::fclose(f);
    if (failed)
        error = "cannot read " + path;
    else if (too_large)
        error = path + " is larger than " + std::to_string(LIST_FILE_MAX >> 20) + " MB";
    else if (text.find('\0') != std::string::npos)
        error = path + " is not a text file";
    return error.empty();
}

CsvTable split_csv(std::string_view text)
{
    CsvTable t;
    text = without_bom(text);
    size_t pos = 0;
    unsigned line = 1;
    // The header is the first line that is no comment.
    while (pos < text.size()) {
        size_t at = pos;
        std::string_view l = take_line(text, at);
        if (!skipped_line(l)) {
            t.separator = separator_of(l);
            break;
        }
        // Moves only past skipped lines. At the header the loop breaks first, so `pos` and `line`
        // still point to it and the splitter reads it again as its first record.
        pos = at;
        ++line;
    }
    CsvSplitter(text, t.separator).run(pos, line, t);
    return t;
}

int csv_column(const CsvTable& t, std::string_view name)
{
    // When two columns share a name, the first one wins.
    for (size_t i = 0; i < t.header.size(); ++i)
        if (same_text(t.header[i], name)) return int(i);
    return -1;
}

const std::string& csv_field(const CsvRecord& r, int column)
{
    // Covers both the -1 of csv_column and rows with fewer fields than the header, so callers need
    // not test for either.
    return column >= 0 && size_t(column) < r.fields.size() ? r.fields[size_t(column)] : EMPTY;
}

bool csv_frequency(const CsvRecord& r, int column, ListChannel& ch, ChannelList& list)
{
    ch.line = r.line;
    const std::string& freq = csv_field(r, column);
    // The order matters: ch.hz is compared with 0 only after parse_mhz has filled it.
    const char* why = freq.empty()              ? "no frequency"
                      : !parse_mhz(freq, ch.hz) ? "frequency is not a number"
                      : ch.hz == 0              ? "frequency 0"
                                                : nullptr;
    if (why) list.skipped.push_back({r.line, why});
    return !why;
}

// Works in whole numbers throughout, so no binary fraction can shift a frequency. With scale 6,
// "146.52" gives whole 146 and frac 52, which become 146000000 and 520000. Signs, exponents and a
// second point or comma are refused.
bool parse_scaled(std::string_view text, int scale, uint64_t& out)
{
    text = trimmed(text);
    uint64_t whole = 0;
    uint64_t frac = 0;
    int frac_digits = 0;
    bool round_up = false;
    bool point = false;
    bool digits = false;
    for (char c : text) {
        if (c == '.' || c == ',') {
            if (point) return false;
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            if (!point) {
                whole = whole * 10 + uint64_t(c - '0');
                if (whole > NUMBER_MAX) return false;
            } else if (frac_digits < scale) {
                frac = frac * 10 + uint64_t(c - '0');
                ++frac_digits;
            } else if (frac_digits++ == scale) {
                round_up = c >= '5';
            }
        } else {
            return false;
        }
    }
    // Refuses empty text and a lone point, while "5." and ".5" pass.
    if (!digits) return false;
    for (int i = 0; i < scale; ++i) {
        whole *= 10;
        // Pads a short fraction with zeros up to `scale` digits. frac_digits can exceed the scale
        // after surplus digits, hence the min.
        if (i >= std::min(frac_digits, scale)) frac *= 10;
        if (whole > NUMBER_MAX) return false;
    }
    // A rounding carry needs no special step: "0.9999995" at scale 6 is 0 + 999999 + 1, which is
    // 1000000.
    out = whole + frac + (round_up ? 1 : 0);
    return out <= NUMBER_MAX;
}

bool parse_mhz(std::string_view text, uint64_t& hz)
{
    return parse_scaled(text, 6, hz);
}

// "114.85" rounds to 1149. On failure `dhz` keeps its old value.
bool parse_tone(std::string_view text, ToneDhz& dhz)
{
    uint64_t v = 0;
    if (!parse_scaled(text, 1, v) || v > UINT16_MAX) return false;
    dhz = ToneDhz(v);
    return true;
}

// Whole and remainder are printed separately, so no digit is lost and parse_mhz reads the same
// value back: 146520000 is "146.520000".
std::string mhz_text(uint64_t hz)
{
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%06llu", (unsigned long long)(hz / 1000000),
                  (unsigned long long)(hz % 1000000));
    return text;
}

std::string tone_text(ToneDhz dhz)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u", unsigned(dhz / 10), unsigned(dhz % 10));
    return text;
}

int list_mode(std::string_view name)
{
    struct Alias {
        const char* name;
        int mode;
    };
    // Kestravo's own names, then the other programs'.
    static const Alias aliases[] = {
        {"FM", 0},         {"NFM", 1},          {"FMN", 1},        {"Narrow FM", 1}, {"WFM", 2},  {"FMW", 2},
        {"WFM (mono)", 2}, {"WFM (stereo)", 2}, {"WFM (oirt)", 2}, {"AM", 3},        {"NAM", 3},  {"AMN", 3},
        {"AM-Sync", 3},    {"LSB", 4},          {"USB", 5},        {"SSB", 6},       {"CW", 7},   {"CWR", 7},
        {"NCW", 7},        {"NCWR", 7},         {"CW-L", 7},       {"CW-U", 7},      {"RTTY", 8}, {"RTTYR", 8},
        {"FSK", 8},        {"FSKR", 8},
    };
    // The names must match whole apart from case and outer blanks; an empty name ends as
    // MODE_UNKNOWN.
    name = trimmed(name);
    for (const Alias& a : aliases)
        if (same_text(name, a.name)) return a.mode;
    return MODE_UNKNOWN;
}

// A line end alone does not cause quoting, so such characters have to be replaced beforehand, as
// field_safe does. The text a"b comes out as "a""b".
std::string csv_quoted(std::string_view field, char separator)
{
    if (field.find(separator) == std::string_view::npos && field.find('"') == std::string_view::npos)
        return std::string(field);
    std::string out = "\"";
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

// Each bad character is replaced by one blank, so the length stays the same. The unsigned cast
// keeps UTF-8 bytes, which are negative where char is signed and would otherwise count as control
// characters.
std::string field_safe(std::string_view text, std::string_view also_bad)
{
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < ' ' || also_bad.find(c) != std::string_view::npos) c = ' ';
    return out;
}
