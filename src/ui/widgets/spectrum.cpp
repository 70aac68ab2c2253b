// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/spectrum.h"

#include <QGridLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVarLengthArray>
#include <algorithm>

// ---- range ----

SpectrumRange::SpectrumRange(int cx_char, int cy_char)
    : cx(cx_char), cy(cy_char), horz_pix(93 * cx_char), vert_pix(7 * cy_char), total_tics(88 * cx_char),
      axis_y(2 * cy_char), level_step(4 * cy_char / 12), width(MAX_WIDTH), middle(int64_t(total_tics / 2) * MAX_WIDTH)
{}

// Divides what the visible span leaves of the band into 300 positions, rounded down. With 704
// pixels at width 1000 the span is 704000 and the unit 3330986. A span wider than the band would
// give zero or less; the 1 keeps h_slider from dividing by zero.
uint32_t SpectrumRange::slider_unit() const
{
    int64_t unit = (int64_t(TOP_FREQ) - 2 * int64_t(half_span())) / H_SLIDER_MAX;
    return unit > 0 ? uint32_t(unit) : 1;
}

// The lower end is tested last and so wins if the span exceeds the band: a negative start would
// wrap in the unsigned start(). With a half span of 35200000, a middle of 990000000 comes down to
// 964799999.
void SpectrumRange::apply_limits()
{
    const int64_t half = half_span();
    if (middle + half > int64_t(TOP_FREQ)) middle = int64_t(TOP_FREQ) - half;
    if (middle < half) middle = half;
}

// Pixels between ticks: 10 MHz apart above width 10000, 1 MHz apart up to it. Width 20000 gives 50
// pixels, width 1000 gives 100; fractions are dropped. update_labels names the spacing by the same
// threshold.
int SpectrumRange::tick_spacing() const
{
    int spacing = int(width > 10000 ? 1000000 / width : 100000 / width);
    return spacing > 0 ? spacing : 1;
}

// A smaller width shows fewer frequencies in more detail. The middle stays where it is unless the
// new span would pass an end of the band.
bool SpectrumRange::resolution(Command c, int position)
{
    switch (c) {
    case LineBack:
        width = width <= MIN_WIDTH ? MIN_WIDTH : width - 1000;
        break;
    case LineOn:
        width = width >= MAX_WIDTH ? MAX_WIDTH : width + 1000;
        break;
    case PageBack:
        // `width` is unsigned, so taking 10000 from a smaller value would wrap to a huge one; the
        // test comes first.
        width = width <= 10000 ? MIN_WIDTH : width - 10000;
        break;
    case PageOn:
        width = width >= MAX_WIDTH ? MAX_WIDTH : width + 10000;
        break;
    case Position:
        // Position 0 gives 1000 and 99 gives 100000; position 100 gives 101000, which the clamp
        // below brings back.
        width = 1000 * uint32_t(std::clamp(position, 0, V_SLIDER_MAX)) + 1000;
        break;
    default:
        return false;
    }
    // The slider's last position and a page past 90 kHz would leave the
    // range; the resolution stays between its two ends.
    width = std::clamp(width, MIN_WIDTH, MAX_WIDTH);
    // A wider span around the same middle may stick out at either end.
    apply_limits();
    return true;
}

// Steps are counted in pixels, 50 for a line and 500 for a page, so the picture shifts equally far
// at every resolution. `middle` is signed and may fall below zero until apply_limits corrects it.
bool SpectrumRange::move(Command c, int position)
{
    switch (c) {
    case LineBack:
        middle -= 50 * int64_t(width);
        break;
    case LineOn:
        middle += 50 * int64_t(width);
        break;
    case PageBack:
        middle -= 500 * int64_t(width);
        break;
    case PageOn:
        middle += 500 * int64_t(width);
        break;
    case Position:
        // The reverse of h_slider: position 0 puts the start of the range at frequency 0, and each
        // further position moves it by one unit.
        middle = int64_t(half_span()) + int64_t(std::clamp(position, 0, H_SLIDER_MAX)) * slider_unit();
        break;
    default:
        return false;
    }
    apply_limits();
    return true;
}

// ---- plot ----

namespace {

QString edge_text(QChar mark, double mhz, bool mark_first)
{
    // Six characters with leading zeros and one decimal: 145.5 reads "0145.5 Mhz".
    QString text = QString::asprintf("%06.1f Mhz", mhz);
    return mark_first ? mark + text : text + mark;
}

} // namespace

// The plot keeps references to the range and the channels, so both must stay valid for as long as
// it paints.
SpectrumPlot::SpectrumPlot(SpectrumRange& range, const SpectrumChannels& channels, QWidget* parent)
    : QWidget(parent), range_(range), channels_(channels)
{
    // Qt does not erase the background before a paint event, so paint() must fill the whole clip
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QFont small = font();
    small.setPointSize(8);
    for (int n = 0; n < 5; ++n) {
        auto* label = new QLabel(n == 4 ? "10mhz tics" : "00.0 Mhz", this);
        label->setFont(small);
        label->setAutoFillBackground(true);
        QPalette pal = label->palette();
        pal.setColor(QPalette::Window, Qt::black);
        pal.setColor(QPalette::WindowText, QColor(155, 255, 255));
        label->setPalette(pal);
        label->setAlignment(n == 1 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
        labels_[size_t(n)] = label;
    }
    // The plot has not got its final height yet; resizeEvent places the labels again.
    update_labels();
}

QColor SpectrumPlot::background_colour(int colour_index)
{
    switch (colour_index) {
    case -2:
        return Qt::white;
    case 3:
        return QColor(255, 0, 255); // pink
    case 5:
        return Qt::cyan;
    case 6:
        return Qt::yellow;
    case 8:
        return QColor(128, 128, 128); // dark gray
    case 14:
        return QColor(128, 128, 0); // brown
    default:
        return Qt::black;
    }
}

void SpectrumPlot::set_background(int colour_index)
{
    background_ = colour_index;
    update();
}

void SpectrumPlot::redraw()
{
    update_labels();
    update();
}

void SpectrumPlot::update_labels()
{
    const SpectrumRange& r = range_;
    // Frequencies count 10 Hz steps, so dividing by 100000 gives MHz: 14550000 is 145.5.
    labels_[0]->setText(edge_text(QChar(0x25C4), r.start() / 100000.0, true));
    labels_[1]->setText(edge_text(QChar(0x25BA), r.end() / 100000.0, false));
    labels_[2]->setText(QString::asprintf("%06.1f Mhz", double(r.middle) / 100000.0));
    // The width is in 10 Hz steps per pixel.
    labels_[3]->setText(QString::asprintf("%5i khz/pixle", int(r.width / 100)));
    labels_[4]->setText(r.width > 10000 ? "10mhz tics" : "1mhz   tics");
    place_labels();
}

// The labels' places are given from the bottom left of the window. A label
// is as wide as the layout says or as its text needs, whichever is more;
// the end label keeps its right edge.
void SpectrumPlot::place_labels()
{
    const int cx = range_.cx, cy = range_.cy, hp = range_.horz_pix, vp = range_.vert_pix;
    // {x, y from the bottom, width in characters}, ids 245 to 249.
    const int place[5][3] = {{cx / 2, 0, 11},
                             {hp - 14 * cx, 0, 11},
                             {hp / 2 - 5 * cx, 0, 11},
                             {hp / 2 - 5 * cx, vp - 2 * cy, 10},
                             {cx, vp - 2 * cy, 10}};
    for (int n = 0; n < 5; ++n) {
        QLabel* label = labels_[size_t(n)];
        // Four spare pixels keep the text from touching the label's edge.
        const int need = label->fontMetrics().horizontalAdvance(label->text()) + 4;
        const int w = std::max(place[n][2] * cx, need);
        // The label's top lies `cy - 1` above its lowest row. In a plot 110 high with `cy` 16, y 0
        // gives top 94 and rows 94 to 109. The limit of 0 matters because the scroll bar makes the
        // plot lower than `vert_pix`.
        const int top = std::max(qt_y(place[n][1] + cy - 1), 0);
        // Only the end label grows to the left, by what its text needs beyond the 11 characters.
        const int x = n == 1 ? place[n][0] + place[n][2] * cx - w : place[n][0];
        label->setGeometry(x, top, w, cy);
    }
}

void SpectrumPlot::resizeEvent(QResizeEvent*)
{
    place_labels();
}

QRect SpectrumPlot::strip_at(int x) const
{
    // Reaches from the axis up to level 12, the tallest line a signal can have.
    const int top = qt_y(range_.axis_y + 12 * range_.level_step);
    return QRect(QPoint(x - 5, top), QPoint(x + 5, qt_y(range_.axis_y)));
}

QRect SpectrumPlot::signal_strip() const
{
    const uint32_t vfo = channels_.vfo_freq();
    if (vfo < range_.start() || vfo > range_.end()) return {};
    return strip_at(range_.x_of(vfo));
}

void SpectrumPlot::signal_changed()
{
    QRect strip = signal_strip();
    // The strip where the red line was drawn last is repainted too, or the old line would stay on
    // the screen after retuning.
    if (red_x_ >= 0) strip = strip.united(strip_at(red_x_));
    if (!strip.isEmpty()) update(strip);
}

void SpectrumPlot::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    paint(p, e->rect());
}

// Later layers cover earlier ones: background, axis and ticks, green channel lines, then the red
// line. Everything is worked out from the range and the channels each time, so a partial repaint
// must give the same pixels as a full one.
void SpectrumPlot::paint(QPainter& p, const QRect& clip)
{
    const SpectrumRange& r = range_;
    const int cx = r.cx, axis = r.axis_y, tics = r.total_tics;
    p.setClipRect(clip);
    p.fillRect(clip, background_colour(background_));

    p.setPen(QColor(0, 0, 255));
    p.drawLine(cx, qt_y(axis), cx + tics, qt_y(axis));
    const int spacing = r.tick_spacing();
    // Starts at the last tick at or before the clip's left edge, counted from the axis start. With
    // `cx` 8, spacing 10 and a clip from 130, x starts at 120, so ticks fall where a full paint
    // puts them.
    for (int x = clip.left() > cx ? (clip.left() - cx) / spacing * spacing : 0; x < tics && cx + x <= clip.right();
         x += spacing)
        p.drawLine(cx + x, qt_y(axis - 5), cx + x, qt_y(axis + 5));
    // Longer marks at the start, middle and end of the axis, where the three frequency labels
    // belong.
    for (int x : {cx, cx + tics / 2, cx + tics}) p.drawLine(x, qt_y(20), x, qt_y(40));

    // Every line stands on the axis, so the tallest channel of a pixel
    // column covers the others: draw one line per column.
    const uint32_t start = r.start(), end = r.end(), vfo = channels_.vfo_freq();
    const uint8_t signal = channels_.signal_strength();
    // Cleared for every paint, since heights from an earlier one may belong to another range.
    column_height_.assign(size_t(width()) + 1, 0);
    const int first = clip.left(), last = clip.right();
    for (int ch = 0, n = channels_.channel_count(); ch < n; ++ch) {
        const uint32_t f = channels_.frequency(ch);
        // Both ends are left out, so a channel with frequency 0 is not drawn even when the range
        // starts at 0.
        if (f <= start || f >= end) continue;
        const uint8_t level = channels_.strength(ch);
        // While a signal is present, a channel on the tuned frequency is left to the red line; a
        // taller green one would stand out above it.
        if (!level || (signal && f == vfo)) continue;
        const int x = r.x_of(f);
        if (x < first || x > last || x >= int(column_height_.size())) continue;
        // At width 1000, 1000 neighbouring frequencies share a pixel; the strongest channel sets
        // the height.
        column_height_[size_t(x)] = std::max(column_height_[size_t(x)], int(level) * r.level_step);
    }
    // Collects the lines for a single draw call; columns of height 0 are left out.
    QVarLengthArray<QLine, 1024> lines;
    for (int x = std::max(first, 0); x <= last && x < int(column_height_.size()); ++x)
        if (int h = column_height_[size_t(x)]) lines.append(QLine(x, qt_y(axis), x, qt_y(axis + h)));
    p.setPen(QColor(0, 255, 0));
    p.drawLines(lines.constData(), int(lines.size()));

    if (signal && vfo > start && vfo < end) {
        const int x = r.x_of(vfo);
        p.setPen(QColor(255, 0, 0));
        p.drawLine(x, qt_y(axis), x, qt_y(axis + signal * r.level_step));
        // Kept for signal_changed, which needs the old place when the tuning moves.
        red_x_ = x;
    } else if (red_x_ >= 0 && clip.contains(QPoint(red_x_, qt_y(axis)))) {
        // The old line counts as gone only when this clip covered its place; until then
        // signal_changed must go on repainting it.
        red_x_ = -1;
    }
}

// ---- frame ----

SpectrumWindow::SpectrumWindow(const SpectrumChannels& channels, int cx_char, int cy_char, QWidget* parent)
    : QFrame(parent), range_(cx_char, cy_char)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setToolTip("SPECTRUM DISPLAY");
    plot_ = new SpectrumPlot(range_, channels, this);
    plot_->setToolTip(toolTip());
    hscroll_ = new QScrollBar(Qt::Horizontal, this);
    hscroll_->setRange(0, SpectrumRange::H_SLIDER_MAX);
    hscroll_->setPageStep(10);
    vscroll_ = new QScrollBar(Qt::Vertical, this);
    vscroll_->setRange(0, SpectrumRange::V_SLIDER_MAX);
    vscroll_->setPageStep(10);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(0);
    grid->addWidget(plot_, 0, 0);
    grid->addWidget(vscroll_, 0, 1);
    grid->addWidget(hscroll_, 1, 0);
    // The frame, scroll bars included, keeps the plot's fixed size.
    setFixedSize(range_.horz_pix, range_.vert_pix);
    // Lays the children out at once, so the plot has its real size before the first redraw.
    grid->activate();

    // actionTriggered comes only from the user's actions, not from setValue, so redraw can set the
    // bars without calling scroll again.
    connect(hscroll_, &QScrollBar::actionTriggered, this, [this](int a) { scroll(hscroll_, a, false); });
    connect(vscroll_, &QScrollBar::actionTriggered, this, [this](int a) { scroll(vscroll_, a, true); });
    // Moves during a drag are ignored by scroll; the release is passed on as a move, when the
    // slider no longer counts as down.
    connect(hscroll_, &QScrollBar::sliderReleased, this,
            [this] { scroll(hscroll_, QAbstractSlider::SliderMove, false); });
    connect(vscroll_, &QScrollBar::sliderReleased, this,
            [this] { scroll(vscroll_, QAbstractSlider::SliderMove, true); });
    redraw();
}

void SpectrumWindow::redraw()
{
    // Must come before the sliders are set, because their positions are computed from the limited
    // range.
    range_.apply_limits();
    vscroll_->setValue(range_.v_slider());
    hscroll_->setValue(range_.h_slider());
    plot_->redraw();
}

void SpectrumWindow::signal_changed()
{
    plot_->signal_changed();
}

void SpectrumWindow::set_background(int colour_index)
{
    plot_->set_background(colour_index);
}

// Arrows and page clicks are line and page commands; the slider counts
// where it is let go (dragging only tracks), as do wheel and Home/End.
void SpectrumWindow::scroll(QScrollBar* bar, int action, bool vertical)
{
    SpectrumRange::Command c;
    // When actionTriggered arrives, the slider position already holds the requested place while
    // the bar's value is still the old one.
    int position = bar->sliderPosition();
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        c = SpectrumRange::LineBack;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        c = SpectrumRange::LineOn;
        break;
    case QAbstractSlider::SliderPageStepSub:
        c = SpectrumRange::PageBack;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        c = SpectrumRange::PageOn;
        break;
    case QAbstractSlider::SliderMove:
    case QAbstractSlider::SliderToMinimum:
    case QAbstractSlider::SliderToMaximum:
        // Still being dragged: the release will bring the final position.
        if (bar->isSliderDown()) return;
        c = SpectrumRange::Position;
        break;
    default:
        return;
    }
    const uint32_t old_width = range_.width;
    if (vertical ? !range_.resolution(c, position) : !range_.move(c, position)) return;
    redraw();
    // Qt takes the bar's value from its slider position after this handler, so its own step has to
    // be replaced by the range's. One line at width 1000 moves 50000 frequency steps, far less
    // than a slider unit, and the handle may well stay in place.
    bar->setSliderPosition(vertical ? range_.v_slider() : range_.h_slider());
    // Moving sideways, or a step at the end of the resolution range, leaves the width as it was
    // and emits nothing.
    if (range_.width != old_width) emit width_changed(range_.width);
}
