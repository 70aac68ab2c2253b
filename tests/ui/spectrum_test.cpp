// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/spectrum.h"

#include "core/messages.h"
#include "core/state.h"
#include "ui/qt_app.h"
#include "ui/spectrum_feed.h"

#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct FakeChannels : SpectrumChannels {
    std::vector<uint32_t> freq;
    std::vector<uint8_t> level;
    uint32_t vfo = 0;
    uint8_t signal = 0;

    // A channel's number is its index in both lists, so they must grow together.
    void add(uint32_t f, uint8_t l)
    {
        freq.push_back(f);
        level.push_back(l);
    }
    int channel_count() const override { return int(freq.size()); }
    uint32_t frequency(int c) const override { return freq[size_t(c)]; }
    uint8_t strength(int c) const override { return level[size_t(c)]; }
    uint32_t vfo_freq() const override { return vfo; }
    uint8_t signal_strength() const override { return signal; }
};

// An 8-pixel character 16 pixels high: a plot of 704 pixels, 5 pixels a level.
struct SpectrumTest : WithQtApp, ::testing::Test {
    FakeChannels channels;
    // Declared after channels, which it reads through a reference: members are built in this order
    // and destroyed in the reverse one.
    SpectrumWindow window{channels, 8, 16};
    // A live reference, so each check sees the range as the last key left it.
    SpectrumRange& range = window.range();

    // Ids 245 to 249 are the plot's labels 0 to 4.
    QString label(int id) const { return window.plot()->label(id - 245)->text(); }
    void keys(QScrollBar* bar, Qt::Key key, int times)
    {
        for (int i = 0; i < times; ++i) QTest::keyClick(bar, key);
    }
    // Colour of the plot `up` pixels above the axis in pixel column x.
    QColor above_axis(const QImage& image, int x, int up) const
    {
        // Image rows count down from the top. The last row is height - 1, the axis lies axis_y
        // rows above it, and up is taken off from there.
        return image.pixelColor(x, window.plot()->height() - 1 - range.axis_y - up);
    }
};

} // namespace

TEST_F(SpectrumTest, StartsAtOneMegahertzPerPixelOverSevenHundredFourMegahertz)
{
    EXPECT_EQ(window.width(), 744);
    EXPECT_EQ(window.height(), 112);
    EXPECT_GT(window.plot()->width(), 8 + 704); // the whole axis inside the scroll bar
    // 704 pixels of 100000 units (1 MHz) give the end at 70400000. A tic every 10 pixels is then
    // the 10 MHz of the label.
    EXPECT_EQ(range.total_tics, 704);
    EXPECT_EQ(range.start(), 0u);
    EXPECT_EQ(range.end(), 70400000u);
    EXPECT_EQ(range.tick_spacing(), 10);
    EXPECT_EQ(label(249), "10mhz tics");
    EXPECT_EQ(label(248), " 1000 khz/pixle");
    EXPECT_EQ(label(247), "0352.0 Mhz");
    EXPECT_TRUE(label(245).endsWith("0000.0 Mhz"));
    EXPECT_TRUE(label(246).startsWith("0704.0 Mhz"));
    // The slider's value is the width in steps of 10 kHz per pixel: 100 stands for 1 MHz, and 1
    // for the finest resolution.
    EXPECT_EQ(window.vertical()->value(), 100);
    EXPECT_EQ(window.horizontal()->value(), 0);
}

TEST_F(SpectrumTest, ResolutionStopsAtTenKilohertzPerPixel)
{
    // A page takes 10000 units off the width, so nine pages bring 100000 down to 10000. The tenth
    // would reach 0 and stops at the lower limit of 1000.
    keys(window.vertical(), Qt::Key_PageUp, 9);
    EXPECT_EQ(range.width, 10000u);
    EXPECT_EQ(label(249), "1mhz   tics");
    EXPECT_EQ(range.tick_spacing(), 10);
    keys(window.vertical(), Qt::Key_PageUp, 1);
    EXPECT_EQ(range.width, 1000u);
    keys(window.vertical(), Qt::Key_Up, 3);
    EXPECT_EQ(range.width, 1000u);
    // At 10 kHz per pixel a 1 MHz tic needs 100 pixels, where it took 10 at 100 kHz.
    EXPECT_EQ(range.tick_spacing(), 100);
    EXPECT_EQ(label(248), "   10 khz/pixle");
    EXPECT_EQ(window.vertical()->value(), 1);
    // And back up: a line is 10 kHz per pixel, the top 1 MHz.
    keys(window.vertical(), Qt::Key_Down, 1);
    EXPECT_EQ(range.width, 2000u);
    keys(window.vertical(), Qt::Key_PageDown, 20);
    EXPECT_EQ(range.width, 100000u);
}

TEST_F(SpectrumTest, SliderPositionsStayInsideTheResolutionLimits)
{
    // The slider's end positions must obey the same limits as the line and page steps.
    keys(window.vertical(), Qt::Key_End, 1); // the last slider position
    EXPECT_EQ(range.width, 100000u);
    keys(window.vertical(), Qt::Key_Home, 1);
    EXPECT_EQ(range.width, 1000u);
}

TEST_F(SpectrumTest, ScrollingLeftPastZeroShowsTheRangeFromZero)
{
    keys(window.vertical(), Qt::Key_PageUp, 10); // 10 kHz per pixel, 7.04 MHz wide
    // Zooming keeps the middle: 35200000 less half of 704 x 1000 is 34848000.
    EXPECT_EQ(range.start(), 34848000u);         // the middle stays at 352 MHz
    keys(window.horizontal(), Qt::Key_Home, 1);
    EXPECT_EQ(range.start(), 0u);
    keys(window.horizontal(), Qt::Key_PageDown, 3); // 5 MHz a page
    EXPECT_EQ(range.start(), 1500000u);
    // Five pages are 2500000 units, more than the 1500000 there are, so the start stops at 0. An
    // unsigned start would otherwise wrap to a huge frequency.
    keys(window.horizontal(), Qt::Key_PageUp, 5);
    EXPECT_EQ(range.start(), 0u);
    // The range keeps its full width of 704000 at the edge instead of being cut.
    EXPECT_EQ(range.end(), 704000u);
    // The left arrow of the scroll bar: one line back, still from 0.
    QScrollBar* bar = window.horizontal();
    // Three pixels from the end, at half height, hits the arrow button and not the groove, which
    // would move by a page.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(3, bar->height() / 2));
    EXPECT_EQ(range.start(), 0u);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 3, bar->height() / 2));
    EXPECT_EQ(range.start(), 50000u);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(3, bar->height() / 2));
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(3, bar->height() / 2));
    EXPECT_EQ(range.start(), 0u);
    EXPECT_EQ(window.horizontal()->value(), 0);
}

TEST_F(SpectrumTest, RangePastTheTopIsShiftedDownToEndThere)
{
    keys(window.horizontal(), Qt::Key_PageDown, 40); // 500 MHz a page
    EXPECT_EQ(range.end(), SpectrumRange::TOP_FREQ);
    EXPECT_EQ(range.start(), SpectrumRange::TOP_FREQ - 70400000u);
    keys(window.horizontal(), Qt::Key_Home, 1);
    EXPECT_EQ(range.start(), 0u);
    keys(window.horizontal(), Qt::Key_End, 1);
    // The last slider position need not hit the top exactly, because the slider moves in whole
    // units; the end may fall short by less than one unit.
    EXPECT_LE(range.end(), SpectrumRange::TOP_FREQ);
    EXPECT_GT(range.end(), SpectrumRange::TOP_FREQ - range.slider_unit());
    EXPECT_EQ(window.horizontal()->value(), 300);
}

TEST_F(SpectrumTest, ChannelsAtTheEdgesAreNotDrawnAndTheTunedOneIsRedWithASignal)
{
    // Set directly, without the scroll bars, so redraw() has to bring the window up to date. The
    // start is then 100000000 - 35200000 = 64800000.
    range.middle = 100000000; // 1000 MHz
    window.redraw();
    const uint32_t start = range.start();
    ASSERT_EQ(start, 64800000u);
    channels.add(start, 12);                       // at the start
    channels.add(range.end(), 12);                 // at the end
    channels.add(start + 10 * range.width, 4);     // x = cx + 10, green
    channels.add(start + 20 * range.width, 9);     // the tuned channel
    // One unit is far less than the 100000 of a pixel, so this channel falls into the tuned one's
    // column at x = 8 + 20.
    channels.add(start + 20 * range.width + 1, 2); // same pixel column, lower
    channels.vfo = start + 20 * range.width;
    channels.signal = 3;

    // grab() paints the widget at once even though it is not shown, with the values the channels
    // hold now.
    QImage image = window.plot()->grab().toImage();
    const QColor green(0, 255, 0), red(255, 0, 0), black(0, 0, 0);
    EXPECT_NE(above_axis(image, 8, 30), green);
    EXPECT_NE(above_axis(image, 8 + 704, 30), green);
    EXPECT_EQ(above_axis(image, 18, 2), green);
    // Level 4 at 5 pixels a level is 20 pixels high, so row 20 is the last green one and row 21 is
    // background.
    EXPECT_EQ(above_axis(image, 18, 20), green);
    EXPECT_EQ(above_axis(image, 18, 21), black);
    // The tuned channel: red to its signal level, green of the lower
    // channel of the column hidden beneath, nothing of its own level 9.
    EXPECT_EQ(above_axis(image, 28, 2), red);
    EXPECT_EQ(above_axis(image, 28, 15), red);
    // Signal 3 makes 15 red pixels. Level 9 would reach 45, so black at 17 proves that the
    // channel's own level is not drawn.
    EXPECT_EQ(above_axis(image, 28, 17), black);

    // The signal ends: its strip shows the channel's own level in green.
    const QRect strip = window.plot()->signal_strip();
    // The strip to repaint reaches 5 pixels to each side of the tuned column, 28.
    EXPECT_EQ(strip.left(), 23);
    EXPECT_EQ(strip.right(), 33);
    channels.signal = 0;
    image = window.plot()->grab().toImage();
    EXPECT_EQ(above_axis(image, 28, 2), green);
    EXPECT_EQ(above_axis(image, 28, 45), green);
}

TEST_F(SpectrumTest, TunedFrequencyOutsideTheRangeHasNoStrip)
{
    // 800 MHz, beyond the 704 MHz at which the starting range ends.
    channels.vfo = 80000000;
    EXPECT_TRUE(window.plot()->signal_strip().isEmpty());
}

TEST_F(SpectrumTest, BackgroundColoursOfTheSettingsList)
{
    EXPECT_EQ(SpectrumPlot::background_colour(-2), QColor(Qt::white));
    EXPECT_EQ(SpectrumPlot::background_colour(-1), QColor(Qt::black));
    EXPECT_EQ(SpectrumPlot::background_colour(14), QColor(128, 128, 0));
    EXPECT_EQ(SpectrumPlot::background_colour(15), QColor(Qt::black)); // not in the list
    window.set_background(6);
    QImage image = window.plot()->grab().toImage();
    // No channels were added, so this pixel near the top can show nothing but the background.
    EXPECT_EQ(image.pixelColor(300, 5), QColor(Qt::yellow));
}

TEST(SpectrumFeed, PlotsTheSharedTablesAndFollowsTheirNotifications)
{
    qt_app();
    init_state_values();
    init_scan_data(CHANNEL_COUNT);
    // Declared before the feed, which gets a pointer to it, and so destroyed after it.
    QWidget host;
    SpectrumFeed feed(8, 16, &host);
    SpectrumWindow* w = feed.window();
    frequency[7] = 10000000 + 5 * 100000; // 105 MHz: x = 8 + 105
    strength[7] = 6;
    // The tables are plain globals; the plot learns of a change through this notification, handed
    // over directly here.
    feed.deliver(UM_SPECTRUM_REDRAW);
    const int bottom = w->plot()->height() - 1 - w->range().axis_y;
    QImage image = w->plot()->grab().toImage();
    EXPECT_EQ(image.pixelColor(113, bottom - 10), QColor(0, 255, 0));

    vfo_freq = frequency[7];
    signal_strength = 2;
    feed.deliver(UM_SPECTRUM_SIGNAL);
    image = w->plot()->grab().toImage();
    EXPECT_EQ(image.pixelColor(113, bottom - 5), QColor(255, 0, 0));
    // Signal 2 is 10 pixels high. Level 6 would reach 30, so black at 20 shows that the signal
    // replaces the level.
    EXPECT_EQ(image.pixelColor(113, bottom - 20), QColor(0, 0, 0));

    spectrum_bkgnd = 5;
    feed.background_changed();
    EXPECT_EQ(w->plot()->background(), 5);
    QTest::keyClick(w->vertical(), Qt::Key_PageUp);
    // Zooming writes the new width back to the shared setting: 100000 - 10000 = 90000.
    EXPECT_EQ(uint32_t(spectrum_width), 90000u);
    init_state_values();
}
