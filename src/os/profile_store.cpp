// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/profile_store.h"

#include "os/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// Longer lines are garbage for this format; the rest of such a line is
// skipped without being held in memory.
constexpr size_t MAX_LINE = 4096;

// Keeps each string on one line of plain ASCII: a newline becomes \x0a and each byte of a UTF-8
// character its own \x escape. The unsigned char matters, as bytes from 0x80 up would otherwise be
// negative and print wrongly.
std::string escape(const std::string& s)
{
    std::string out;
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out;
}

// -1 marks a character that is no hex digit; both callers refuse the whole string then.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted, escaped string starting at line[pos] == '"'; advances pos
// past the closing quote. Empty optional on any fault.
std::optional<std::string> unquote(const std::string& line, size_t& pos)
{
    if (pos >= line.size() || line[pos] != '"') return std::nullopt;
    std::string out;
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last character escapes nothing.
        if (++pos >= line.size()) return std::nullopt;
        c = line[pos];
        if (c == '"' || c == '\\') {
            out += c;
        } else if (c == 'x' && pos + 2 < line.size()) {
            int hi = hex_digit(line[pos + 1]), lo = hex_digit(line[pos + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            // "\xc3" gives 12 * 16 + 3 = 195. The two digits are skipped below, and the loop's own
            // step passes the second.
            out += char(hi * 16 + lo);
            pos += 2;
        } else {
            return std::nullopt;
        }
    }
    // The line ended before a closing quote.
    return std::nullopt;
}

// Empty input is a valid value of no bytes, unlike the empty optional for an odd length or a wrong
// digit.
std::optional<std::string> unhex(const std::string& s)
{
    if (s.size() % 2) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < s.size(); i += 2) {
        int hi = hex_digit(s[i]), lo = hex_digit(s[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += char(hi * 16 + lo);
    }
    return out;
}

// False only when nothing was left to read, so an empty line does not end the file and a last line
// without a newline still counts.
bool read_line(std::FILE* in, std::string& line)
{
    line.clear();
    int c;
    bool any = false;
    while ((c = std::getc(in)) != EOF) {
        any = true;
        if (c == '\n') break;
        // The excess is read but not stored, so the next call starts at the next line.
        if (line.size() < MAX_LINE) line += char(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

} // namespace

// Fills the store from the file, dropping what it held. Lines that do not parse are passed over
// without failing the whole, and a repeated key keeps its last value.
bool ProfileStore::open(const std::string& path)
{
    path_ = path;
    values_.clear();
    // Only a regular file: a pipe would block the start for ever and a
    // device might never end.
    std::FILE* in = open_regular_file(path);
    // A missing file is a normal first start with an empty store; any other failure to open is
    // reported.
    if (!in) return errno == ENOENT;
    std::string app, line;
    while (read_line(in, line)) {
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            app = line.substr(1, line.size() - 2);
            continue;
        }
        size_t pos = 0;
        auto key = unquote(line, pos);
        if (!key || line.compare(pos, 1, "=") != 0) continue;
        ++pos;
        if (line.compare(pos, 5, "text:") == 0) {
            pos += 5;
            auto text = unquote(line, pos);
            // Text after the closing quote makes the entry invalid.
            if (text && pos == line.size()) values_[{app, *key}] = Value{true, *text};
        } else if (line.compare(pos, 5, "data:") == 0) {
            auto bytes = unhex(line.substr(pos + 5));
            if (bytes) values_[{app, *key}] = Value{false, *bytes};
        }
    }
    // getc gives EOF for a read error too, so only this tells a partly read file from a complete
    // one. It must come before fclose.
    const bool read_whole = !std::ferror(in);
    std::fclose(in);
    return read_whole;
}

// Writes all values back, under a new [app] line whenever the app changes. The store keeps its
// values afterwards.
bool ProfileStore::close()
{
    std::string text;
    std::string app;
    bool first = true;
    for (const auto& [k, v] : values_) {
        // `first` is needed because an empty app name equals the initial `app` and would get no
        // header.
        if (first || k.first != app) {
            app = k.first;
            text += '[';
            text += app;
            text += "]\n";
            first = false;
        }
        text += "\"" + escape(k.second) + "\"=";
        if (v.is_text) {
            text += "text:\"" + escape(v.bytes) + "\"\n";
        } else {
            text += "data:";
            for (unsigned char c : v.bytes) {
                char buf[3];
                std::snprintf(buf, sizeof buf, "%02x", c);
                text += buf;
            }
            text += "\n";
        }
    }
    size_t slash = path_.rfind('/');
    // The result can be ignored: without the directory the write below fails and returns false.
    if (slash != std::string::npos && slash > 0) make_directories(path_.substr(0, slash));
    return write_file_atomically(path_, text);
}

// The stored kind is not checked, so a data value comes back as its raw bytes. An absent key gives
// an empty optional, an empty value an empty string.
std::optional<std::string> ProfileStore::query_string(const std::string& app, const std::string& key) const
{
    auto it = values_.find({app, key});
    if (it == values_.end()) return std::nullopt;
    return it->second.bytes;
}

std::optional<std::vector<uint8_t>> ProfileStore::query_data(const std::string& app, const std::string& key) const
{
    auto it = values_.find({app, key});
    if (it == values_.end()) return std::nullopt;
    return std::vector<uint8_t>(it->second.bytes.begin(), it->second.bytes.end());
}

// Changes memory only, until close() writes the file. An existing value is replaced together with
// its kind.
void ProfileStore::write_string(const std::string& app, const std::string& key, const std::string& text)
{
    values_[{app, key}] = Value{true, text};
}

void ProfileStore::write_data(const std::string& app, const std::string& key, const void* bytes, size_t size)
{
    // The explicit size keeps zero bytes within the data.
    values_[{app, key}] = Value{false, std::string(static_cast<const char*>(bytes), size)};
}

std::string default_profile_path(const std::string& name)
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // A relative XDG_CONFIG_HOME is ignored. With HOME unset or empty too, the path starts at
    // "./.config".
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.config";
    }
    return base + "/kestravo/" + name;
}
