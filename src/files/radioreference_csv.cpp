// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/radioreference_csv.h"

ChannelList read_radioreference_csv(std::string_view text)
{
    ChannelList list;
    CsvTable t = split_csv(text);
    list.skipped = t.broken;
    int freq_col = csv_column(t, "Frequency Output");
    if (freq_col < 0) freq_col = csv_column(t, "Frequency");
    if (freq_col < 0) {
        list.error = "no Frequency Output column: not a RadioReference CSV file";
        return list;
    }
    const int alpha_col = csv_column(t, "Alpha Tag");
    const int desc_col = csv_column(t, "Description");
    const int mode_col = csv_column(t, "Mode");
    // The tone the listener hears is the one the station sends.
    int tone_col = csv_column(t, "PL Output Tone");
    if (tone_col < 0) tone_col = csv_column(t, "PL Tone");
    const int tag_col = csv_column(t, "Tag");

    for (const CsvRecord& r : t.rows) {
        ++list.rows;
        ListChannel ch;
        if (!csv_frequency(r, freq_col, ch, list)) continue;
        ch.name = csv_field(r, alpha_col);
        ch.description = csv_field(r, desc_col);
        ch.mode_name = csv_field(r, mode_col);
        ch.mode = list_mode(ch.mode_name);
        // "114.8 PL", "023 DPL": a tone that opens the squelch, which the
        // channel's tone fields cannot hold; "CSQ" is carrier squelch.
        const std::string& tone = csv_field(r, tone_col);
        if (!tone.empty() && tone != "CSQ") ch.kept_out = tone;
        ch.group = csv_field(r, tag_col);
        list.channels.push_back(std::move(ch));
    }
    return list;
}
