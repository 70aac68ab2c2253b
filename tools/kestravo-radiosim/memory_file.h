// SPDX-License-Identifier: GPL-3.0-or-later
// Preloading the simulated radio's memory from a frequency file.
#pragma once

#include "sim_radio.h"

#include <string>
#include <vector>

// Reads the memory-channel lines of a frequency file (channel number,
// frequency in MHz, modulation name; the rest of the line is ignored) into
// `memory`. Other lines are skipped; a channel line that cannot be used is
// reported in `warnings` and skipped. False when the file cannot be read.
bool load_memory(const std::string& path, std::vector<radio_setting>& memory, std::vector<std::string>& warnings);
