// SPDX-License-Identifier: GPL-3.0-or-later
// Service database: loading a 1,000,000-record file (target under 1.5 s) and
// one look-up in it (target under 5 ms).
#include "files/dbase_table.h"

#include "support/dbf_bytes.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

constexpr uint32_t RECORDS = 1000000;
const std::vector<dbf::field> fields = {{"FREQUENCY", 10}, {"DESCRIPT", 40}, {"AGENCY", 20}};

uint32_t freq_of(uint32_t r)
{
    return 2500000 + r * 500; // 25 MHz upward in 5 kHz steps
}

// The file is written once per run and removed at the end.
class MillionRecordFile {
public:
    MillionRecordFile()
    {
        path_ =
            (std::filesystem::temp_directory_path() / ("kestravo-bench-" + std::to_string(getpid()) + ".dbf")).string();
        std::ofstream out(path_, std::ios::binary);
        out << dbf::header(fields, RECORDS);
        for (uint32_t r = 0; r < RECORDS; ++r) {
            uint32_t f = freq_of(r);
            char freq[16], text[48];
            std::snprintf(freq, sizeof freq, "%04u.%05u", f / 100000, f % 100000);
            std::snprintf(text, sizeof text, "Service number %u of the region", r);
            out << dbf::record(fields, {freq, text, "Agency"});
        }
        out << '\x1A';
    }
    ~MillionRecordFile() { std::filesystem::remove(path_); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

const std::string& million_record_file()
{
    static MillionRecordFile file;
    return file.path();
}

void load(dbase_table& db)
{
    if (!db.open(million_record_file().c_str()) || !db.read_layout() || !db.allocate()) std::abort();
    db.read_records();
}

void BM_LoadMillionRecordDatabase(benchmark::State& state)
{
    million_record_file();
    for (auto _ : state) {
        dbase_table db;
        load(db);
        if (db.records() != RECORDS || !db.has_text()) state.SkipWithError("records missing");
    }
}
BENCHMARK(BM_LoadMillionRecordDatabase)->Unit(benchmark::kMillisecond);

// The last record is the slowest to find: the search is linear.
void BM_LookUpInMillionRecordDatabase(benchmark::State& state)
{
    dbase_table db;
    load(db);
    db.close_file_if_done();
    uint32_t freq = freq_of(RECORDS - 1);
    for (auto _ : state) {
        std::string text = db.description(db.find(freq));
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_LookUpInMillionRecordDatabase)->Unit(benchmark::kMicrosecond);

} // namespace
