// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/digit_images.h"

#include <QPainter>
#include <QPolygonF>
#include <array>

namespace {

// Segments a to g, clockwise from the top, g in the middle.
// clang-format off
constexpr std::array<uint8_t, 10> segments_of_digit = {
    0b0111111, 0b0000110, 0b1011011, 0b1001111, 0b1100110,
    0b1101101, 0b1111101, 0b0000111, 0b1111111, 0b1101111,
};
// clang-format on

// A segment as a six-sided bar from `a` to `b`, `t` thick, with pointed ends.
QPolygonF bar(QPointF a, QPointF b, qreal t)
{
    // `h` is both the half thickness and the length of each point, so the tips slope at 45
    // degrees. A bar from (10,5) to (30,5) with `t` 4 has its corners at x 12 and 28, y 3 and 7.
    qreal h = t / 2;
    // The exact comparison holds because draw_digit gives both ends of a level segment the same y;
    // every other bar counts as vertical.
    if (a.y() == b.y()) // horizontal
        return QPolygonF(
            {a, {a.x() + h, a.y() - h}, {b.x() - h, b.y() - h}, b, {b.x() - h, b.y() + h}, {a.x() + h, a.y() + h}});
    return QPolygonF(
        {a, {a.x() + h, a.y() + h}, {b.x() + h, b.y() - h}, b, {b.x() - h, b.y() - h}, {a.x() - h, a.y() + h}});
}

// `digit` indexes the table unchecked and must be 0 to 9; digit_image tests the id first. The
// colour is the brush the caller has set.
void draw_digit(QPainter& p, int digit, QSizeF size)
{
    qreal w = size.width(), h = size.height();
    // The smaller limit wins: 20 by 40 pixels gives min(2.8, 3.6) = 2.8. The floor of 1 keeps the
    // segments visible in tiny cells.
    qreal t = std::max(1.0, std::min(w * 0.14, h * 0.09));
    // Shortens each segment at both ends, so that the tips of neighbours do not touch.
    qreal gap = t * 0.2;
    qreal left = w * 0.2, right = w * 0.8;
    qreal top = h * 0.1, bottom = h * 0.9, middle = (top + bottom) / 2;
    const std::array<std::pair<QPointF, QPointF>, 7> seg = {{
        {{left + gap, top}, {right - gap, top}},        // a
        {{right, top + gap}, {right, middle - gap}},    // b
        {{right, middle + gap}, {right, bottom - gap}}, // c
        {{left + gap, bottom}, {right - gap, bottom}},  // d
        {{left, middle + gap}, {left, bottom - gap}},   // e
        {{left, top + gap}, {left, middle - gap}},      // f
        {{left + gap, middle}, {right - gap, middle}},  // g
    }};
    // Bit `s` lights `seg[s]`, so the two tables must keep the same order. The digit 1 is
    // 0b0000110: bits 1 and 2, the two bars on the right.
    uint8_t on = segments_of_digit[size_t(digit)];
    for (int s = 0; s < 7; ++s)
        if (on & (1 << s)) p.drawPolygon(bar(seg[size_t(s)].first, seg[size_t(s)].second, t));
}

} // namespace

int digit_image_id(QChar cell)
{
    // '7' gives 50 + 7 = 57.
    if (cell >= QLatin1Char('0') && cell <= QLatin1Char('9')) return DIGIT_IMAGE_FIRST + (cell.unicode() - '0');
    if (cell == QLatin1Char('.')) return DIGIT_IMAGE_POINT;
    return DIGIT_IMAGE_BLANK;
}

QImage digit_image(int id, QSize size)
{
    // A size of zero or less is raised to one pixel, since QPainter cannot paint on a null image.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    // A new QImage holds undefined pixels; this fill is also the whole picture of a blank cell.
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    qreal w = image.width(), h = image.height();
    if (id >= DIGIT_IMAGE_FIRST && id < DIGIT_IMAGE_FIRST + 10) {
        p.setBrush(Qt::white);
        draw_digit(p, id - DIGIT_IMAGE_FIRST, QSizeF(w, h));
    } else if (id == DIGIT_IMAGE_POINT) {
        p.setBrush(QColor(192, 192, 192));
        // In a cell of 20 by 40 the block is 3.6 pixels wide, centred, with its lower edge at 36,
        // the height of the digits' bottom segment.
        qreal side = std::max(1.0, std::min(w, h) * 0.18);
        p.drawRect(QRectF((w - side) / 2, h * 0.9 - side, side, side));
    }
    return image;
}
