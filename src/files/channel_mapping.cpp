// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/channel_mapping.h"

#include "core/freqtext.h"
#include "files/chirp_csv.h"
#include "files/gqrx_bookmarks.h"
#include "files/radioreference_csv.h"
#include "os/atomic_file.h"
#include "os/heap.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// In the 10 Hz steps a channel stores this is 999999999, which fits in 32 bits.
constexpr uint64_t HZ_MAX = 9999999990ull;                 // 9999.99999 MHz, the most a channel holds
// store_channel's note about a cut description gives the limit as fixed text, so the two must
// change together.
constexpr size_t SVC_TEXT_MAX = BlockHeap::BLOCK_SIZE - 1; // characters a description keeps
constexpr size_t LINE_RANGES_SHOWN = 12;                   // line ranges a summary line lists

// The tone index of a tone, 0 when the tone table lacks it. Index 0 stands
// for no tone, so the table's first tone cannot be named.
uint8_t tone_index(ToneDhz dhz)
{
    for (int i = 1; i < PL_USED; ++i) {
        ToneDhz t = 0;
        // The table's text goes through the same parser as the list's tones, and both are compared
        // in tenths of Hz. The match is exact; a nearby tone is not taken.
        if (parse_tone(pl_string[i], t) && t == dhz) return uint8_t(i);
    }
    return 0;
}

// The reverse of tone_index for export: index 0, an index past the table and an entry that is no
// number all give 0, no tone.
ToneDhz tone_of_index(uint8_t index)
{
    ToneDhz t = 0;
    return index > 0 && index < PL_USED && parse_tone(pl_string[index], t) ? t : 0;
}

// "Tower" and "Approach" give "Tower - Approach". Blankness is tested after field_safe, so a name
// made only of control characters counts as missing.
std::string service_text(const ListChannel& ch)
{
    std::string name = field_safe(ch.name);
    std::string desc = field_safe(ch.description);
    if (name.find_first_not_of(' ') == std::string::npos) return desc;
    if (desc.find_first_not_of(' ') == std::string::npos) return name;
    return name + " - " + desc;
}

// The channels of each group, in the order the groups first appear.
std::vector<std::pair<std::string, std::vector<const ListChannel*>>> groups_of(const ChannelList& list,
                                                                               const std::string& fallback)
{
    std::vector<std::pair<std::string, std::vector<const ListChannel*>>> groups;
    for (const ListChannel& ch : list.channels) {
        // Channels without a group are gathered under the fallback name, together with a group
        // that happens to bear the same name.
        const std::string& name = ch.group.empty() ? fallback : ch.group;
        auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& p) { return p.first == name; });
        if (g == groups.end()) g = groups.insert(groups.end(), {name, {}});
        // These point into list.channels, so the list must stay alive and unchanged while the
        // groups are in use.
        g->second.push_back(&ch);
    }
    return groups;
}

bool free_channel(int ch)
{
    // A frequency of 0 marks an unused channel. `ch` must be below CHANNEL_COUNT, as it is not
    // tested here.
    return frequency[ch] == 0;
}

// Where a group of `n` channels goes: consecutive channels from `start`
// when replacing; otherwise the first run of `n` free channels, or else the
// free channels one by one. Fewer than `n` when the channels run out.
std::vector<int> places_for(size_t n, const ImportOptions& o, int& replace_at)
{
    std::vector<int> places;
    // `replace_at` belongs to the caller and moves on with each place taken, so the next group
    // follows directly after this one.
    if (o.replace) {
        while (places.size() < n && replace_at < CHANNEL_COUNT) places.push_back(replace_at++);
        return places;
    }
    int run_start = o.start;
    for (int ch = o.start; ch < CHANNEL_COUNT; ++ch) {
        if (!free_channel(ch)) {
            // A used channel ends the run, and the next can start only after it. With n = 3, start
            // 0 and channels 2 and 4 in use, the run restarts at 3 and then at 5, and 5 to 7 are
            // taken.
            run_start = ch + 1;
        } else if (size_t(ch - run_start + 1) == n) {
            for (int c = run_start; c <= ch; ++c) places.push_back(c);
            return places;
        }
    }
    // No run was long enough, so the group is scattered over whatever is free. An empty group also
    // ends up here and gets no places.
    for (int ch = o.start; ch < CHANNEL_COUNT && places.size() < n; ++ch)
        if (free_channel(ch)) places.push_back(ch);
    return places;
}

void store_channel(int ch, const ListChannel& l, uint32_t freq, ImportSummary& s)
{
    // Has to come before the assignments, which put the new values into the cleared channel.
    clear_one(ch);
    frequency[ch] = freq;
    modulation[ch] = uint8_t(mode_index(l.mode));
    // A channel marked 'S' is stored without CF_VALID; channels_for_export turns the missing flag
    // back into 'S'.
    c_flags[ch] = uint8_t(l.skip == 'S' ? 0 : CF_VALID);
    uint8_t tone = tone_index(l.mute_tone);
    // Index 0 is also the right answer for a channel without a tone, so the note is made only when
    // the list did give one.
    if (l.mute_tone && !tone) s.notes.push_back({l.line, "tone not in the tone table: not kept"});
    plon[ch] = tone;
    ploff1[ch] = 0;
    ploff2[ch] = 0;
    std::string text = service_text(l);
    // A result other than 0 is taken as not stored. The note about cutting is therefore reached
    // only for a description that was kept.
    if (svcenter(service[ch], text.empty() ? nullptr : text.c_str()) != 0)
        s.notes.push_back({l.line, "description not kept: the description store is full"});
    else if (text.size() > SVC_TEXT_MAX)
        s.notes.push_back({l.line, "description cut to 79 characters"});
    if (l.skip == 'P') {
        // A negative s.priority means that this import has set none yet. The first 'P' in order of
        // storing wins, and later ones are only noted.
        if (s.priority < 0) {
            s.priority = ch;
            priority = ch;
        } else {
            s.notes.push_back({l.line, "a second priority channel: scanned as the others"});
        }
    }
}

// The channel's frequency in 10 Hz steps, 0 when it cannot be one.
uint32_t channel_frequency(const ListChannel& l, ImportSummary& s)
{
    // Rounds to the nearest step: 146520004 Hz gives 14652000, 146520005 Hz gives 14652001.
    // Anything below 5 Hz gives 0, which would mark the channel as unused, so it is refused below.
    uint64_t steps = (l.hz + 5) / 10;
    // Up to 4 Hz over the maximum still rounds down to it: 9999999994 gives 999999999 steps, while
    // 9999999995 would give one step more.
    if (steps == 0 || l.hz > HZ_MAX + 4) {
        s.skipped.push_back({l.line, steps == 0 ? "frequency below 10 Hz" : "frequency above 9999.99999 MHz"});
        return 0;
    }
    if (l.hz % 10) s.notes.push_back({l.line, "frequency rounded to 10 Hz"});
    return uint32_t(steps);
}

void make_bank(const std::string& name, const std::vector<int>& placed, ImportSummary& s)
{
    // `placed` must not be empty, since both iterators are dereferenced. The bank spans the lowest
    // to the highest channel, so for a scattered group it also takes in the channels between them.
    auto [lo, hi] = std::minmax_element(placed.begin(), placed.end());
    // A bank from channel 0 to channel 0 reads as an empty one in the
    // frequency file.
    if (*hi == 0) {
        s.notes.push_back({0, "no scan bank for \"" + name + "\": channel 0 alone cannot be one"});
        return;
    }
    for (int b = 0; b < BANK_COUNT; ++b) {
        scan_bank& bank = scanlog[b];
        // A bank counts as free only when range, enabled mark and description are all empty; one
        // that is merely switched off or only has a name is left alone.
        if (bank.first || bank.last || bank.enabled || !svc_text(bank.service).empty()) continue;
        bank.first = *lo;
        bank.last = *hi;
        bank.enabled = 1;
        svcenter(bank.service, name.c_str());
        // The name is read back from the bank, so the summary shows what was stored, not what was
        // asked for.
        s.banks.push_back({b, *lo, *hi, svc_text(bank.service)});
        return;
    }
    s.notes.push_back({0, "no free scan bank for \"" + name + "\""});
}

void import_group(const std::vector<const ListChannel*>& rows, const std::string& name, const ImportOptions& o,
                  int& replace_at, ImportSummary& s)
{
    // Frequencies are checked before places are sought, so a row that cannot be stored uses up no
    // channel and does not lengthen the run that is needed.
    std::vector<std::pair<const ListChannel*, uint32_t>> fit;
    for (const ListChannel* l : rows)
        if (uint32_t freq = channel_frequency(*l, s)) fit.push_back({l, freq});
    // places[i] belongs to fit[i]. When there are fewer places than rows, the rows at the end of
    // the group are the ones skipped.
    std::vector<int> places = places_for(fit.size(), o, replace_at);
    for (size_t i = places.size(); i < fit.size(); ++i)
        s.skipped.push_back({fit[i].first->line, o.replace ? "no channel after 9999" : "no free channel"});
    for (size_t i = 0; i < places.size(); ++i) {
        const ListChannel& l = *fit[i].first;
        store_channel(places[i], l, fit[i].second, s);
        if (l.kept_out.size()) s.notes.push_back({l.line, "squelch tone or code not kept (" + l.kept_out + ")"});
        // Unknown modes are counted by name, not noted by line, so the summary can give them in a
        // single line.
        if (l.mode == MODE_UNKNOWN) ++s.unknown_modes[l.mode_name.empty() ? "(none)" : l.mode_name];
    }
    s.imported += unsigned(places.size());
    // make_bank needs at least one channel, so a group that found no place gets no bank.
    if (!places.empty()) make_bank(name, places, s);
}

// "5, 9, 300-410" for line numbers in any order; line 0 is left out.
std::string lines_text(std::vector<unsigned> lines)
{
    // Sorting has to come first: both std::unique and the search for ranges look only at
    // neighbours.
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    std::string out;
    size_t ranges = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        size_t j = i;
        while (j + 1 < lines.size() && lines[j + 1] == lines[j] + 1) ++j;
        // The first twelve ranges are written; a thirteenth only adds " and more".
        if (ranges++ == LINE_RANGES_SHOWN) {
            out += " and more";
            break;
        }
        out += (out.empty() ? "" : ", ") + std::to_string(lines[i]);
        if (j > i) out += "-" + std::to_string(lines[j]);
        // Jumps to the end of the range; the loop's own step then goes to the line after it.
        i = j;
    }
    return out;
}

// One line per reason, in the order the reasons first appear.
std::string notes_text(const std::vector<ListNote>& notes)
{
    std::vector<std::pair<std::string, std::vector<unsigned>>> by_reason;
    for (const ListNote& n : notes) {
        auto r = std::find_if(by_reason.begin(), by_reason.end(), [&](const auto& p) { return p.first == n.why; });
        if (r == by_reason.end()) r = by_reason.insert(by_reason.end(), {n.why, {}});
        if (n.line) r->second.push_back(n.line);
    }
    std::string out;
    for (const auto& [why, lines] : by_reason) {
        out += "  " + why;
        if (!lines.empty()) out += (lines.size() == 1 ? ": line " : ": lines ") + lines_text(lines);
        out += "\n";
    }
    return out;
}

// The description of the first scan bank that holds channel `ch`.
std::string bank_of(int ch)
{
    for (const scan_bank& b : scanlog) {
        // The two ends of a bank may be stored in either order.
        int lo = std::min<int>(b.first, b.last), hi = std::max<int>(b.first, b.last);
        if ((b.first || b.last) && ch >= lo && ch <= hi) {
            // A bank without a description does not end the search, so a later bank with a name
            // can still supply the group.
            std::string name = svc_text(b.service);
            if (!name.empty()) return name;
        }
    }
    return {};
}

} // namespace

ChannelList read_channel_list(ListFormat f, std::string_view text)
{
    switch (f) {
    case ListFormat::RadioReference:
        return read_radioreference_csv(text);
    case ListFormat::Gqrx:
        return read_gqrx_bookmarks(text);
    case ListFormat::Chirp:
        // CHIRP shares the return after the switch, so the function returns a list on every path.
        break;
    }
    return read_chirp_csv(text);
}

ImportSummary import_list(const ChannelList& list, const ImportOptions& o)
{
    ImportSummary s;
    s.rows = list.rows;
    // The rows the reader refused come first; the import adds its own skipped rows after them.
    s.skipped = list.skipped;
    // Leaves before a channel is touched, so an unreadable list changes nothing.
    if (!list.error.empty()) {
        s.error = list.error;
        return s;
    }
    // The upper limit is one past the last channel on purpose: a start beyond the table yields no
    // places and the rows are reported as skipped, where a clamp to the last channel would
    // overwrite it.
    int replace_at = std::clamp(o.start, 0, CHANNEL_COUNT);
    ImportOptions opts = o;
    opts.start = replace_at;
    // Groups are stored one after another. The next search for free channels sees those just
    // filled, and when replacing the shared replace_at carries the position on.
    for (const auto& [name, rows] : groups_of(list, o.bank_name)) import_group(rows, name, opts, replace_at, s);
    if (s.imported) data_changed = 1;
    return s;
}

ImportSummary import_channel_file(ListFormat f, const std::string& path, ImportOptions o)
{
    std::string text, error;
    ImportSummary s;
    if (read_list_file(path, text, error)) {
        // `o` is a copy, so filling in the file's name as the bank name does not reach the
        // caller's options.
        if (o.bank_name.empty()) o.bank_name = path.substr(path.find_last_of('/') + 1);
        s = import_list(read_channel_list(f, text), o);
    } else {
        s.error = error;
    }
    // Set after the import, because the assignment from import_list replaces the whole summary.
    s.file = path;
    s.format = f;
    return s;
}

std::string import_summary_text(const ImportSummary& s)
{
    std::string out = "Import of " + s.file + " (" + list_format_title(s.format) + "): ";
    if (!s.error.empty()) return out + s.error + ". Nothing was imported.\n";
    out += std::to_string(s.rows) + " rows read, " + std::to_string(s.imported) + " channels imported, " +
           std::to_string(s.skipped.size()) + " skipped.\n";
    if (!s.skipped.empty()) out += "Skipped:\n" + notes_text(s.skipped);
    if (!s.notes.empty()) out += "Notes:\n" + notes_text(s.notes);
    if (!s.unknown_modes.empty()) {
        unsigned n = 0;
        std::string names;
        for (const auto& [name, count] : s.unknown_modes) {
            n += count;
            names += (names.empty() ? "" : ", ") + name + " " + std::to_string(count);
        }
        out += "Modes not known, stored as \"???\": " + std::to_string(n) + " (" + names + ")\n";
    }
    for (const BankMade& b : s.banks)
        out += "Scan bank " + std::to_string(b.bank) + " \"" + b.name + "\": channels " + std::to_string(b.first) +
               " to " + std::to_string(b.last) + "\n";
    if (s.priority >= 0) out += "Priority channel: " + std::to_string(s.priority) + "\n";
    return out;
}

std::vector<ListChannel> channels_for_export()
{
    std::vector<ListChannel> out;
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
        if (frequency[ch] == 0) continue;
        ListChannel l;
        l.location = ch;
        // Widened before multiplying: the highest frequency, 999999999 steps, is 9999999990 Hz and
        // does not fit in 32 bits.
        l.hz = uint64_t(frequency[ch]) * 10;
        l.name = svc_text(service[ch]);
        l.mode = mode_index(modulation[ch]);
        // A list channel has room for one tone, so the first of the three that names one is
        // exported.
        for (uint8_t index : {plon[ch], ploff1[ch], ploff2[ch]})
            if (!l.mute_tone) l.mute_tone = tone_of_index(index);
        // Being left out of scanning comes before priority: a priority channel without CF_VALID is
        // written as 'S'.
        if (!(c_flags[ch] & CF_VALID))
            l.skip = 'S';
        else if (priority_on && priority == ch)
            l.skip = 'P';
        l.group = bank_of(ch);
        out.push_back(std::move(l));
    }
    return out;
}

bool list_format_writable(ListFormat f)
{
    return f != ListFormat::RadioReference;
}

std::string write_channel_list(ListFormat f, const std::vector<ListChannel>& channels)
{
    switch (f) {
    case ListFormat::Chirp:
        return write_chirp_csv(channels);
    case ListFormat::Gqrx:
        return write_gqrx_bookmarks(channels);
    case ListFormat::RadioReference:
        break;
    }
    // An empty text stands for a format that cannot be written; export_channel_file asks
    // list_format_writable first, so it never writes that text to a file.
    return {};
}

bool export_channel_file(ListFormat f, const std::string& path, unsigned& written, std::string& error)
{
    if (!list_format_writable(f)) {
        error = std::string(list_format_title(f)) + " files are read only";
        return false;
    }
    std::vector<ListChannel> channels = channels_for_export();
    if (!write_file_atomically(path, write_channel_list(f, channels))) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // Set only on success; after a failure the caller's count is unchanged and `error` tells why.
    written = unsigned(channels.size());
    return true;
}
