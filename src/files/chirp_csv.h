// SPDX-License-Identifier: GPL-3.0-or-later
// CHIRP's generic CSV: a header row naming the columns, then one memory per
// row. Columns are found by name, so older files with fewer columns read.
#pragma once

#include "files/channel_list.h"

// Rows with frequency 0 are skipped.
ChannelList read_chirp_csv(std::string_view text);
// CHIRP's 21 columns in its order, frequencies as MHz with six decimals.
std::string write_chirp_csv(const std::vector<ListChannel>& channels);
