// SPDX-License-Identifier: GPL-3.0-or-later
// RadioReference's conventional-frequency CSV: Frequency Output, Alpha Tag,
// Description, Mode, PL Tone (or PL Output Tone and PL Input Tone), Tag.
// Read only.
#pragma once

#include "files/channel_list.h"

ChannelList read_radioreference_csv(std::string_view text);
