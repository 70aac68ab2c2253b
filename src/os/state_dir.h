// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program keeps its run-time files (the activity log, the start-up
// marker): $XDG_STATE_HOME/kestravo, or ~/.local/state/kestravo. Never the
// folder the program was started from.
#pragma once

#include <string>

// The folder, without a trailing slash. XDG_STATE_HOME counts only when it is
// an absolute path; then HOME, then the password database name the home.
// Empty when there is no home at all: then the program keeps no such files.
std::string state_dir();
// `name` inside state_dir(); empty when state_dir() is.
std::string state_path(const std::string& name);
// Creates state_dir() and its missing parents (mode 0700); true when the
// folder exists afterwards.
bool make_state_dir();
