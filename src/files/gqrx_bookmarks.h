// SPDX-License-Identifier: GPL-3.0-or-later
// gqrx's bookmarks.csv: ';'-separated lines, first the tag block ("name;
// colour"), an empty line, then one bookmark a line: frequency in Hz, name,
// modulation, bandwidth, tags separated by commas.
#pragma once

#include "files/channel_list.h"

ChannelList read_gqrx_bookmarks(std::string_view text);
// Each channel's group is its tag ("Untagged" when it has none).
std::string write_gqrx_bookmarks(const std::vector<ListChannel>& channels);
