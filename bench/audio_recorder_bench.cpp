// SPDX-License-Identifier: GPL-3.0-or-later
// Recording's cost: the recorder's work for one second of 16 kHz sound, in
// 20 ms blocks as the capture hands them over, with a squelch break every
// second (each a FLAC file of its own) and with no break at all. The time
// per iteration is the share of a core that recording takes (1 s of sound
// per iteration); the files and the ring are the only memory it holds.
#include "files/audio_recorder.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <ctime>

namespace {

constexpr int RATE = 16000;
constexpr int BLOCK = RATE / 50;

void record_second(benchmark::State& state, bool breaks)
{
    TempDir dir;
    recording_settings s;
    s.folder = dir.path("audio");
    s.budget_bytes = 64 << 20; // the budget's pruning is part of the cost
    AudioRecorder recorder(s);
    recorder.audio_back();
    int16_t block[BLOCK];
    uint64_t phase = 0;
    long start = long(std::time(nullptr));
    for (auto _ : state) {
        if (breaks) recorder.break_opened({int32_t(start % 10000), 14652000, "FM", "SCAN", start, "Calling"});
        for (int b = 0; b < 50; ++b) {
            for (int16_t& v : block) v = int16_t(8000 * std::sin(2 * M_PI * 440 * double(phase++) / RATE));
            recorder.audio_samples(block, BLOCK);
            if (breaks && b == 30) recorder.break_closed({int32_t(start % 10000), 14652000, "FM", "SCAN", start, ""});
        }
        ++start;
    }
    state.SetLabel("1 s of sound per iteration");
}

void BM_RecordingWithABreakEverySecond(benchmark::State& state)
{
    record_second(state, true);
}
BENCHMARK(BM_RecordingWithABreakEverySecond)->Unit(benchmark::kMillisecond);

void BM_RecordingWithoutBreaks(benchmark::State& state)
{
    record_second(state, false);
}
BENCHMARK(BM_RecordingWithoutBreaks)->Unit(benchmark::kMillisecond);

} // namespace
