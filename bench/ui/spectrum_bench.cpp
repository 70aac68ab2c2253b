// SPDX-License-Identifier: GPL-3.0-or-later
// Painting the spectrum: the whole plot with 10000 heard channels (after a
// file is read or scrolling) and the narrow strip of a signal change.
#include "ui/widgets/spectrum.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <vector>

namespace {

struct FullChannels : SpectrumChannels {
    std::vector<uint32_t> freq;
    std::vector<uint8_t> level;
    FullChannels()
    {
        // 10000 channels spread over 30 to 700 MHz with every level.
        for (uint32_t c = 0; c < 10000; ++c) {
            freq.push_back(3000000 + c * 6700);
            level.push_back(uint8_t(1 + c % 12));
        }
    }
    int channel_count() const override { return int(freq.size()); }
    uint32_t frequency(int c) const override { return freq[size_t(c)]; }
    uint8_t strength(int c) const override { return level[size_t(c)]; }
    uint32_t vfo_freq() const override { return freq[5000]; }
    uint8_t signal_strength() const override { return 7; }
};

// The bench's main makes the application; one of its own when run alone.
QApplication& app()
{
    if (auto* running = qobject_cast<QApplication*>(QCoreApplication::instance())) return *running;
    static int argc = 1;
    static char name[] = "kestravo_ui_bench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return *new QApplication(argc, argv);
}

void paint_spectrum(benchmark::State& state, bool strip)
{
    app();
    FullChannels channels;
    SpectrumWindow window(channels, 8, 16);
    SpectrumPlot* plot = window.plot();
    QImage image(plot->size(), QImage::Format_RGB32);
    const QRect rect = strip ? plot->signal_strip() : plot->rect();
    for (auto _ : state) {
        QPainter p(&image);
        plot->paint(p, rect);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_SpectrumFullRepaint(benchmark::State& state)
{
    paint_spectrum(state, false);
}
BENCHMARK(BM_SpectrumFullRepaint)->Unit(benchmark::kMicrosecond);

void BM_SpectrumSignalStrip(benchmark::State& state)
{
    paint_spectrum(state, true);
}
BENCHMARK(BM_SpectrumSignalStrip)->Unit(benchmark::kMicrosecond);

} // namespace
