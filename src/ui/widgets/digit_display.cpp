#include "ui/widgets/digit_display.h"

#include "ui/widgets/digit_images.h"

#include <QPainter>
#include <QPixmap>

namespace {

// The images at one size in device pixels, made once.
QPixmap cell_pixmap(int id, QSize cell, qreal dpr)
{
    QSize device(qRound(cell.width() * dpr), qRound(cell.height() * dpr));
    QPixmap pixmap = QPixmap::fromImage(digit_image(id, device));
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

} // namespace

DigitDisplay::DigitDisplay(int cells, QSize cell, QWidget* parent)
    : QWidget(parent), count_(cells), cell_(cell), cells_(cells, QLatin1Char(' '))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void DigitDisplay::set_cells(const QString& cells)
{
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
    QPixmap images[DIGIT_IMAGE_COUNT];
    for (int i = 0; i < count_; ++i) {
        int id = digit_image_id(cells_[i]);
        QPixmap& image = images[id - DIGIT_IMAGE_FIRST];
        if (image.isNull()) image = cell_pixmap(id, cell_, dpr);
        p.drawPixmap(i * cell_.width(), 0, image);
    }
}
