// SPDX-License-Identifier: GPL-3.0-or-later
// Points KESTRAVO_BUILD_DIR and KESTRAVO_SOURCE_DIR at this build unless the
// environment already names them, so tests find the tools and fixtures.
#include <cstdlib>

namespace {

const bool test_env_set = [] {
    setenv("KESTRAVO_BUILD_DIR", KESTRAVO_BUILD_DIR_DEFAULT, 0);
    setenv("KESTRAVO_SOURCE_DIR", KESTRAVO_SOURCE_DIR_DEFAULT, 0);
    return true;
}();

} // namespace
