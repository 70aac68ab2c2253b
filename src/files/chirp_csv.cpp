// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/chirp_csv.h"

#include <iterator>

namespace {

const char* const chirp_columns[] = {
    "Location",  "Name",     "Frequency",    "Duplex",     "Offset",    "Tone",     "rToneFreq",
    "cToneFreq", "DtcsCode", "DtcsPolarity", "RxDtcsCode", "CrossMode", "Mode",     "TStep",
    "Skip",      "Power",    "Comment",      "URCALL",     "RPT1CALL",  "RPT2CALL", "DVCODE",
};
static_assert(std::size(chirp_columns) == 21);

// CHIRP's mode for each modulation; it has no SSB, and "Auto" stands for a
// modulation not known. ORDER MODULATION
const char* const chirp_modes[] = {"FM", "NFM", "WFM", "AM", "LSB", "USB", "USB", "CW", "FSK", "Auto"};
static_assert(std::size(chirp_modes) == MODULATION_COUNT);

const char* const DEFAULT_TONE = "88.5"; // CHIRP's tone where none is set

struct Columns {
    int location, name, frequency, tone_mode, rtone, ctone, dtcs, mode, skip, comment;

    explicit Columns(const CsvTable& t)
        : location(csv_column(t, "Location")), name(csv_column(t, "Name")), frequency(csv_column(t, "Frequency")),
          tone_mode(csv_column(t, "Tone")), rtone(csv_column(t, "rToneFreq")), ctone(csv_column(t, "cToneFreq")),
          dtcs(csv_column(t, "DtcsCode")), mode(csv_column(t, "Mode")), skip(csv_column(t, "Skip")),
          comment(csv_column(t, "Comment"))
    {}
};

// The squelch of a row. Only a reverse tone squelch (the channel muted while
// the tone is heard) is what the channel's tone fields do; any other tone or
// code is named in kept_out.
void read_tone(const Columns& c, const CsvRecord& r, ListChannel& ch)
{
    const std::string& tone_mode = csv_field(r, c.tone_mode);
    // A file with one of the two tone columns uses it for both, as CHIRP does.
    const std::string& rtone = csv_field(r, c.rtone >= 0 ? c.rtone : c.ctone);
    const std::string& ctone = csv_field(r, c.ctone >= 0 ? c.ctone : c.rtone);
    if (tone_mode.empty()) return;
    if (tone_mode == "TSQL-R" && parse_tone(ctone, ch.mute_tone)) return;
    const std::string& value = tone_mode == "Tone"               ? rtone
                               : tone_mode.rfind("TSQL", 0) == 0 ? ctone
                               : tone_mode.rfind("DTCS", 0) == 0 ? csv_field(r, c.dtcs)
                                                                 : tone_mode;
    ch.kept_out = value == tone_mode || value.empty() ? tone_mode : tone_mode + " " + value;
}

} // namespace

ChannelList read_chirp_csv(std::string_view text)
{
    ChannelList list;
    CsvTable t = split_csv(text);
    list.skipped = t.broken;
    Columns c(t);
    if (c.frequency < 0) {
        list.error = "no Frequency column: not a CHIRP CSV file";
        return list;
    }
    for (const CsvRecord& r : t.rows) {
        ++list.rows;
        ListChannel ch;
        if (!csv_frequency(r, c.frequency, ch, list)) continue;
        uint64_t location = 0;
        if (parse_scaled(csv_field(r, c.location), 0, location) && location <= INT32_MAX) ch.location = int(location);
        ch.name = csv_field(r, c.name);
        ch.description = csv_field(r, c.comment);
        ch.mode_name = csv_field(r, c.mode);
        ch.mode = ch.mode_name.empty() ? 0 : list_mode(ch.mode_name); // CHIRP's default is FM
        read_tone(c, r, ch);
        const std::string& skip = csv_field(r, c.skip);
        if (skip == "S" || skip == "P") ch.skip = skip[0];
        list.channels.push_back(std::move(ch));
    }
    return list;
}

std::string write_chirp_csv(const std::vector<ListChannel>& channels)
{
    std::string out;
    for (const char* column : chirp_columns) out += std::string(out.empty() ? "" : ",") + column;
    out += '\n';
    for (const ListChannel& ch : channels) {
        std::string tone = ch.mute_tone ? tone_text(ch.mute_tone) : DEFAULT_TONE;
        const std::string fields[] = {
            std::to_string(ch.location),
            csv_quoted(field_safe(ch.name), ','),
            mhz_text(ch.hz),
            "",
            "0.000000",
            ch.mute_tone ? "TSQL-R" : "",
            tone,
            tone,
            "023",
            "NN",
            "023",
            "Tone->Tone",
            chirp_modes[mode_index(ch.mode)],
            "5.00",
            ch.skip ? std::string(1, ch.skip) : "",
            "50W",
            csv_quoted(field_safe(ch.description), ','),
            "",
            "",
            "",
            "",
        };
        static_assert(std::size(fields) == std::size(chirp_columns));
        for (size_t i = 0; i < std::size(fields); ++i) out += (i ? "," : "") + fields[i];
        out += '\n';
    }
    return out;
}
