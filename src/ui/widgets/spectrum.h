// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrum window: one vertical line per memory channel at its frequency,
// as tall as the signal last heard there, and a red line at the tuned
// frequency while a signal is present. A horizontal scroll bar moves the
// displayed range, a vertical one changes the resolution.
//
// The window knows nothing of radios: it reads the channels through
// SpectrumChannels and is told by its owner when to redraw.
#pragma once

#include <QFrame>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

class QLabel;
class QPainter;
class QScrollBar;

// Where the plotted values come from. Frequencies are in 10 Hz steps,
// strengths are signal levels 0 to 12.
class SpectrumChannels {
public:
    virtual ~SpectrumChannels() = default;
    virtual int channel_count() const = 0;
    virtual uint32_t frequency(int channel) const = 0;
    virtual uint8_t strength(int channel) const = 0;
    virtual uint32_t vfo_freq() const = 0;
    virtual uint8_t signal_strength() const = 0;
};

// Geometry and displayed range. Coordinates are those of the plot with the
// origin at the bottom left and y growing upwards, as the layout is given;
// the widget turns them over when it paints. horz_pix by vert_pix is the
// whole window, scroll bars included.
struct SpectrumRange {
    static constexpr uint32_t TOP_FREQ = 999999999; // highest frequency shown
    static constexpr uint32_t MIN_WIDTH = 1000;     // 10 kHz per pixel
    static constexpr uint32_t MAX_WIDTH = 100000;   // 1 MHz per pixel
    static constexpr int H_SLIDER_MAX = 300;
    static constexpr int V_SLIDER_MAX = 100;

    SpectrumRange(int cx_char, int cy_char);

    int cx, cy;             // character cell of the window's font
    int horz_pix, vert_pix; // plot size: 93 and 7 characters
    int total_tics;         // plot width in pixels: 88 characters
    int axis_y;             // axis line, 2 characters up
    int level_step;         // pixels per signal level
    uint32_t width;         // frequency steps per pixel
    int64_t middle;         // frequency at the middle of the plot

    uint32_t half_span() const { return uint32_t(int64_t(total_tics) * width / 2); }
    uint32_t start() const { return uint32_t(middle - half_span()); }
    uint32_t end() const { return uint32_t(middle + half_span()); }
    // Frequency steps per horizontal slider position; at least 1.
    uint32_t slider_unit() const;
    // Keeps the range inside 0 .. TOP_FREQ: a range past the top is shifted
    // down to end there, one below 0 up to start at 0.
    void apply_limits();
    // Plot x of a frequency inside the range.
    int x_of(uint32_t freq) const { return int((freq - start()) / width) + cx; }
    int tick_spacing() const;
    int h_slider() const { return int(start() / slider_unit()); }
    int v_slider() const { return int(std::min<uint32_t>(width / 1000, V_SLIDER_MAX)); }

    // The scroll bar commands: line, page and an absolute slider position.
    enum Command { LineBack = 1, LineOn, PageBack, PageOn, Position = 6 };
    // Each returns false when the command changes nothing.
    bool resolution(Command c, int position = 0);
    bool move(Command c, int position = 0);
};

// The plot area with its five labels (start, end and middle frequency,
// resolution and tick spacing).
class SpectrumPlot : public QWidget {
    Q_OBJECT
public:
    SpectrumPlot(SpectrumRange& range, const SpectrumChannels& channels, QWidget* parent = nullptr);

    // Colour index of the background, as stored in the settings.
    void set_background(int colour_index);
    int background() const { return background_; }
    // The colour an index paints: the seven of the settings list; any other
    // index paints black.
    static QColor background_colour(int colour_index);

    // Repaints the whole plot and brings the labels up to date.
    void redraw();
    // Repaints the 10-pixel strip of the tuned frequency (and of the place
    // where the red line was drawn last, should the tuning have moved).
    void signal_changed();
    QLabel* label(int n) const { return labels_[size_t(n)]; }
    // The strip a signal change repaints, in widget coordinates; empty when
    // the tuned frequency is outside the range.
    QRect signal_strip() const;

    // Draws the plot area inside `clip` (widget coordinates).
    void paint(QPainter& p, const QRect& clip);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void update_labels();
    void place_labels();
    QRect strip_at(int x) const;
    int qt_y(int y) const { return height() - 1 - y; }

    SpectrumRange& range_;
    const SpectrumChannels& channels_;
    int background_ = -1;
    int red_x_ = -1; // where the red line was drawn last, -1 none
    std::array<QLabel*, 5> labels_{};
    std::vector<int> column_height_; // scratch of paint(), one per pixel column
};

// The frame: plot and the two scroll bars.
class SpectrumWindow : public QFrame {
    Q_OBJECT
public:
    // `cx_char` and `cy_char`: the character cell of the main window's font.
    SpectrumWindow(const SpectrumChannels& channels, int cx_char, int cy_char, QWidget* parent = nullptr);

    SpectrumRange& range() { return range_; }
    SpectrumPlot* plot() const { return plot_; }
    QScrollBar* horizontal() const { return hscroll_; }
    QScrollBar* vertical() const { return vscroll_; }

public slots:
    // After the channels changed (a file read, LOAD ALL, clearing).
    void redraw();
    // After the signal level at the tuned frequency changed.
    void signal_changed();
    void set_background(int colour_index);

signals:
    // The resolution changed (frequency steps per pixel).
    void width_changed(uint32_t width);

private:
    void scroll(QScrollBar* bar, int action, bool vertical);

    SpectrumRange range_;
    SpectrumPlot* plot_;
    QScrollBar* hscroll_;
    QScrollBar* vscroll_;
};
