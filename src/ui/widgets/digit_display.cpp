// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/digit_display.h"

#include "ui/widgets/digit_images.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWheelEvent>

namespace {

// The images at one size in device pixels, made once.
QPixmap cell_pixmap(int id, QSize cell, qreal dpr)
{
    // Sized in device pixels so the image is not rescaled when drawn: a 10 by 16 cell at a ratio
    // of 1.5 needs 15 by 24.
    QSize device(qRound(cell.width() * dpr), qRound(cell.height() * dpr));
    QPixmap pixmap = QPixmap::fromImage(digit_image(id, device));
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

} // namespace

DigitDisplay::DigitDisplay(int cells, QSize cell, QWidget* parent)
    : QWidget(parent), count_(cells), cell_(cell), cells_(cells, QLatin1Char(' '))
{
    // paintEvent fills the whole widget, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void DigitDisplay::set_cells(const QString& cells)
{
    // cells_ stays exactly count_ characters long, which the painting and weight_of rely on when
    // they index it. In four cells, "12" becomes "12" and two blanks.
    QString text = cells.left(count_).leftJustified(count_, QLatin1Char(' '));
    if (text == cells_) return;
    cells_ = text;
    update();
}

QSize DigitDisplay::sizeHint() const
{
    return QSize(cell_.width() * count_, cell_.height());
}

void DigitDisplay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    qreal dpr = devicePixelRatioF();
    // Lives for one paint: a digit shown in several cells is made once, and a changed pixel ratio
    // is picked up at the next paint.
    QPixmap images[DIGIT_IMAGE_COUNT];
    for (int i = 0; i < count_; ++i) {
        int id = digit_image_id(cells_[i]);
        QPixmap& image = images[id - DIGIT_IMAGE_FIRST];
        if (image.isNull()) image = cell_pixmap(id, cell_, dpr);
        p.drawPixmap(i * cell_.width(), 0, image);
    }
}

int DigitDisplay::cell_at(int x) const
{
    // Negative values must go first, since integer division rounds toward zero and would put -3 in
    // cell 0.
    if (x < 0 || cell_.width() <= 0) return -1;
    const int cell = x / cell_.width();
    return cell < count_ ? cell : -1;
}

int DigitDisplay::weight_of(int cell) const
{
    if (cell < 0 || cell >= count_ || cells_[cell] == QLatin1Char('.')) return 0;
    int weight = 1;
    // In "145.50" cell 0 has four digits to its right, the point being skipped, so its weight is
    // 10000.
    for (int i = count_ - 1; i > cell; --i)
        if (cells_[i] != QLatin1Char('.')) weight *= 10;
    return weight;
}

QPoint DigitDisplay::cell_center(int cell) const
{
    return QPoint(cell * cell_.width() + cell_.width() / 2, cell_.height() / 2);
}

void DigitDisplay::press(QMouseEvent* e)
{
    const int delta = e->button() == Qt::LeftButton ? 1 : e->button() == Qt::RightButton ? -1 : 0;
    const int weight = weight_of(cell_at(int(e->position().x())));
    // Other buttons, the point and places outside the cells are ignored, which lets the parent
    // widget have the event.
    if (!delta || !weight || e->position().y() < 0 || e->position().y() > cell_.height()) {
        e->ignore();
        return;
    }
    e->accept();
    // Set before the signal, so if the receiver hides the display, hideEvent still sends
    // `released`.
    held_ = true;
    emit digit_pressed(weight, delta, true);
}

void DigitDisplay::mousePressEvent(QMouseEvent* e)
{
    press(e);
}

// A double click is a new press of the same digit.
void DigitDisplay::mouseDoubleClickEvent(QMouseEvent* e)
{
    press(e);
}

void DigitDisplay::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
    // A press that was ignored gets no `released`. With two buttons down, the first release ends
    // the hold and the second is silent.
    if (!held_) return;
    held_ = false;
    emit released();
}

void DigitDisplay::hideEvent(QHideEvent* e)
{
    // A hidden display may not see the button let go, so the hold ends here; otherwise a receiver
    // that repeats the press would go on.
    if (held_) {
        held_ = false;
        emit released();
    }
    QWidget::hideEvent(e);
}

// One notch (15 degrees) of the wheel is one step; fine-grained wheels and
// touch pads add up to whole notches.
void DigitDisplay::wheelEvent(QWheelEvent* e)
{
    const int weight = weight_of(cell_at(int(e->position().x())));
    if (!weight) {
        e->ignore();
        return;
    }
    e->accept();
    // Qt counts 120 per notch. Three turns of 50 make 150: one step, with 30 kept for the next
    // event.
    wheel_rest_ += e->angleDelta().y();
    while (wheel_rest_ >= 120) {
        wheel_rest_ -= 120;
        emit digit_pressed(weight, 1, false);
    }
    while (wheel_rest_ <= -120) {
        wheel_rest_ += 120;
        emit digit_pressed(weight, -1, false);
    }
}
