// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and saving a frequency file of all 10000 channels (target: under
// 30 ms each).
#include "files/freqfile.h"
#include "support/full_tables.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// A full table saved once in a private directory.
class FullFile {
public:
    FullFile()
    {
        char tmpl[] = "/tmp/kestravo-bench-XXXXXX";
        if (!mkdtemp(tmpl) || !svc_heap_create()) std::abort();
        dir_ = tmpl;
        path = dir_ + "/full.frq";
        fill_full_tables();
        if (writefile(path.c_str()) != WRITE_OK) std::abort();
    }
    ~FullFile()
    {
        unlink(path.c_str());
        rmdir(dir_.c_str());
    }
    std::string path;

private:
    std::string dir_;
};

void BM_ReadFullFile(benchmark::State& state)
{
    FullFile file;
    for (auto _ : state) benchmark::DoNotOptimize(readfile(file.path.c_str()));
}
BENCHMARK(BM_ReadFullFile)->Unit(benchmark::kMillisecond);

// Over the existing file, as File Save does: its lines are copied in place.
void BM_WriteFullFile(benchmark::State& state)
{
    FullFile file;
    for (auto _ : state) benchmark::DoNotOptimize(writefile(file.path.c_str()));
}
BENCHMARK(BM_WriteFullFile)->Unit(benchmark::kMillisecond);

} // namespace
