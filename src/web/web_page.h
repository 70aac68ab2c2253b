// SPDX-License-Identifier: GPL-3.0-or-later
// The page's files, built into the program from resources/web/.
#pragma once

#include <string_view>

struct web_file {
    std::string_view path; // "/", "/app.js", ...
    std::string_view type; // Content-Type
    std::string_view body;
};

// nullptr for a path that is not one of the page's files.
const web_file* find_web_file(std::string_view path);
