// SPDX-License-Identifier: GPL-3.0-or-later
// The version of every program, set once in the build (CMakeLists.txt's
// project()), and the licence notice that --version and the About box show.
#pragma once

#include <string>

const char* kestravo_version();
// "Copyright ... License GPLv3+ ... NO WARRANTY ...", one sentence a line.
const char* kestravo_licence_notice();
// What `program --version` prints: its name and version, then the notice.
std::string version_text(const char* program);
