// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/dbase_table.h"

#include "core/freqtext.h"
#include "os/atomic_file.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr size_t HEADER_SIZE = 32;
constexpr size_t DESCRIPTOR_SIZE = 32;
// A descriptor's name takes its first 11 bytes and its field length is the byte at 16; both
// positions count from the descriptor's own start.
constexpr size_t NAME_SIZE = 11;
constexpr size_t LENGTH_BYTE = 16;
constexpr unsigned char DESCRIPTORS_END = 0x0D;
constexpr unsigned char DELETED = '*';
// Fields starting at this byte of the record or later are not looked at.
constexpr uint32_t LAST_FIELD_START = 50;
constexpr size_t DESCRIPTION_MAX = 79;
// Records are read in runs of about this many bytes.
constexpr size_t READ_RUN = 64 * 1024;

uint32_t le16(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t le32(const unsigned char* p)
{
    return le16(p) | le16(p + 2) << 16;
}

// Matches the whole name, in exact case. The zero after it is required, so DESCRIPTION does not
// pass for DESCRIPT; a name of all 11 bytes has no room for a zero.
bool name_is(const unsigned char* descriptor, const char* name)
{
    size_t n = std::strlen(name);
    return std::memcmp(descriptor, name, n) == 0 && (n == NAME_SIZE || descriptor[n] == 0);
}

// Since offsets start at 1, a field that fits also proves the record length is not 0, which
// read_layout and read_records rely on when they divide by it.
bool fits(const dbase_field& f, uint32_t record_length)
{
    return f.found && f.offset + f.length <= record_length;
}

} // namespace

bool dbase_parse_header(const unsigned char* head, size_t size, dbase_layout& out)
{
    out = dbase_layout{};
    if (size < HEADER_SIZE) return false;
    out.claimed = le32(head + 4);
    out.header_length = uint16_t(le16(head + 8));
    out.record_length = uint16_t(le16(head + 10));

    // Byte 0 of a record is its deletion mark, so fields start at 1. Each offset is the sum of the
    // lengths before it: FREQUENCY of 10 bytes at 1 puts DESCRIPT at 11, and with 79 bytes it ends
    // at 90, the record length.
    uint32_t offset = 1;
    for (size_t at = HEADER_SIZE; at < size && head[at] != DESCRIPTORS_END && offset < LAST_FIELD_START;
         at += DESCRIPTOR_SIZE) {
        if (size - at < DESCRIPTOR_SIZE) break;
        const unsigned char* d = head + at;
        dbase_field field{true, offset, d[LENGTH_BYTE]};
        if (name_is(d, "FREQUENCY")) out.frequency = field;
        if (name_is(d, "DESCRIPT")) out.descript = field;
        offset += field.length;
    }
    return fits(out.frequency, out.record_length) && fits(out.descript, out.record_length);
}

std::string_view field_description(const char* field, size_t length)
{
    size_t end = strnlen(field, length);
    size_t start = 0;
    while (start < end && field[start] == ' ') ++start;
    // The limit counts from the first character that is not a space, and trailing spaces go after
    // the cut, so a cut that lands on a space leaves none at the end. The view points into the
    // caller's buffer.
    end = std::min(end, start + DESCRIPTION_MAX);
    while (end > start && field[end - 1] == ' ') --end;
    return std::string_view(field + start, end - start);
}

bool dbase_table::open(const char* path)
{
    // A pipe would hold the database thread for ever: regular files only.
    file_.reset(open_regular_file(path));
    return file_ != nullptr;
}

void dbase_table::open(std::FILE* file)
{
    file_.reset(file);
}

long long dbase_table::file_size() const
{
    if (fseeko(file_.get(), 0, SEEK_END) != 0) return -1;
    return ftello(file_.get());
}

bool dbase_table::read_layout()
{
    long long size = file_size();
    if (size < 0 || fseeko(file_.get(), 0, SEEK_SET) != 0) return false;
    unsigned char header[HEADER_SIZE];
    if (std::fread(header, 1, HEADER_SIZE, file_.get()) != HEADER_SIZE) return false;

    // The descriptors lie inside the header; a header length past the end
    // of the file is read as far as the file goes.
    size_t head_size = size_t(std::min<long long>(le16(header + 8), size));
    // At least 32 bytes, so the copy below fits even when the header claims to be shorter;
    // dbase_parse_header then refuses the smaller head_size.
    std::vector<unsigned char> head(std::max(head_size, HEADER_SIZE));
    std::memcpy(head.data(), header, HEADER_SIZE);
    if (head_size > HEADER_SIZE)
        head_size = HEADER_SIZE + std::fread(head.data() + HEADER_SIZE, 1, head_size - HEADER_SIZE, file_.get());
    if (!dbase_parse_header(head.data(), head_size, layout_)) return false;

    // Trusts the smaller of the claimed count and what the file can hold. With a 97-byte header,
    // 90-byte records and 368 bytes in all, 271 / 90 gives 3 records, whatever larger number is
    // claimed.
    long long after_header = size - layout_.header_length;
    long long whole = after_header > 0 ? after_header / layout_.record_length : 0;
    available_ = uint32_t(std::min<long long>(whole, layout_.claimed));
    return true;
}

bool dbase_table::allocate()
{
    try {
        index_.assign(available_, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void dbase_table::take(uint32_t r, const char* record)
{
    // A field length comes from one byte, at most 255, so the closing zero fits.
    char freq[256];
    const dbase_field& f = layout_.frequency;
    std::memcpy(freq, record + f.offset, f.length);
    freq[f.length] = 0;
    // Deleted records stay in the file until it is packed; they are not
    // the user's data any more.
    index_[r] = record[0] == DELETED ? 0 : str_to_freq(freq);
}

// Fills the index for every record read. The descriptions are kept in memory too, unless they pass
// text_limit or memory runs out; then the index is still completed and description reads from the
// file.
void dbase_table::read_records(size_t text_limit)
{
    const size_t length = layout_.record_length;
    const uint32_t run = uint32_t(std::max<size_t>(1, READ_RUN / length));
    std::vector<char> buffer(size_t(run) * length);
    text_kept_ = true;
    try {
        text_end_.reserve(index_.size());
    } catch (const std::bad_alloc&) {
        text_kept_ = false;
    }

    uint32_t r = 0;
    if (fseeko(file_.get(), layout_.header_length, SEEK_SET) == 0) {
        while (r < index_.size()) {
            size_t want = std::min<size_t>(run, index_.size() - r);
            // Counts whole records only, so a partial one at the end is dropped.
            size_t got = std::fread(buffer.data(), length, want, file_.get());
            for (size_t i = 0; i < got; ++i, ++r) {
                const char* record = buffer.data() + i * length;
                take(r, record);
                if (text_kept_) keep_text(record, text_limit);
            }
            if (got < want) break;
        }
    }
    // A file that shrank while it was read keeps the records read so far.
    index_.resize(r);
    if (!text_kept_) {
        // Swapping with an empty vector gives the memory back, which clear would not.
        std::vector<char>().swap(text_);
        std::vector<uint32_t>().swap(text_end_);
    }
}

void dbase_table::keep_text(const char* record, size_t text_limit)
{
    std::string_view text = field_description(record + layout_.descript.offset, layout_.descript.length);
    try {
        if (text_.size() + text.size() > text_limit) throw std::bad_alloc();
        text_.insert(text_.end(), text.begin(), text.end());
        // Only the ends are stored, as each text starts where the one before it ended: lengths 5,
        // 0 and 4 give 5, 5 and 9.
        text_end_.push_back(uint32_t(text_.size()));
    } catch (const std::bad_alloc&) {
        text_kept_ = false;
    }
}

void dbase_table::close_file_if_done()
{
    // Without the texts in memory, description still needs the file.
    if (text_kept_) file_.reset();
}

long dbase_table::find(uint32_t freq) const
{
    // Deleted records are indexed as 0, so 0 must not match. Among equal frequencies the first
    // record wins.
    if (freq == 0) return -1;
    auto it = std::find(index_.begin(), index_.end(), freq);
    return it == index_.end() ? -1 : long(it - index_.begin());
}

std::string dbase_table::description(long r) const
{
    if (r < 0 || size_t(r) >= index_.size()) return {};
    if (text_kept_) {
        size_t start = r == 0 ? 0 : text_end_[size_t(r) - 1];
        return std::string(text_.data() + start, text_end_[size_t(r)] - start);
    }
    std::vector<char> record(layout_.record_length);
    off_t at = off_t(layout_.header_length) + off_t(r) * off_t(layout_.record_length);
    if (!file_ || fseeko(file_.get(), at, SEEK_SET) != 0 ||
        std::fread(record.data(), record.size(), 1, file_.get()) != 1)
        return {};
    return std::string(field_description(record.data() + layout_.descript.offset, layout_.descript.length));
}
