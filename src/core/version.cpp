// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/version.h"

// Defined for this file alone, so a new version recompiles one file.
#ifndef KESTRAVO_VERSION
#error "KESTRAVO_VERSION comes from the build"
#endif

const char* kestravo_version()
{
    return KESTRAVO_VERSION;
}

const char* kestravo_licence_notice()
{
    return "Copyright (C) 2026 Kestravo developers.\n"
           "License GPLv3+: GNU GPL version 3 or later <https://www.gnu.org/licenses/gpl.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string version_text(const char* program)
{
    return std::string(program) + " " + KESTRAVO_VERSION + "\n" + kestravo_licence_notice();
}
