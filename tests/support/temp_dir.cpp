// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

TempDir::TempDir()
{
    // mkdtemp() writes over the six X in place, so the template must be a modifiable string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "kestravo-test-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    dir_ = made ? made : tmpl;
}

TempDir::~TempDir()
{
    // The error_code overload reports a failure without a filesystem exception, which must not
    // leave a destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string read_whole_file(const std::string& path)
{
    // Binary mode keeps line ends byte for byte.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_whole_file(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}
