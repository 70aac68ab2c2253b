// SPDX-License-Identifier: GPL-3.0-or-later
// A row of digit cells: each cell shows a digit, a blank or a decimal point,
// drawn with the program's digit images at the cell's own size.
//
// A press of the left button on a digit cell raises that digit, the right
// button lowers it, and a turn of the wheel over it raises or lowers it one
// notch at a time. The display only reports the press: `digit_pressed`
// carries the digit's weight (1 for the rightmost digit, 10 for the next,
// blank cells counting as digits, the point not), +1 or -1, and whether a
// button is now held (a wheel notch holds nothing). `released` follows when
// the held button is let go, so the receiver can repeat the press meanwhile.
#pragma once

#include <QString>
#include <QWidget>

class DigitDisplay : public QWidget {
    Q_OBJECT
public:
    // `cells` cells, each `cell` pixels in size.
    DigitDisplay(int cells, QSize cell, QWidget* parent = nullptr);

    // One character per cell from the left: '0'..'9', ' ' blank, '.' point.
    // Missing cells are blank; extra characters are ignored.
    void set_cells(const QString& cells);
    QString cells() const { return cells_; }
    int cell_count() const { return count_; }
    QSize cell_size() const { return cell_; }
    // The cell under `x` (widget pixels), or -1.
    int cell_at(int x) const;
    // The weight of the digit in `cell`; 0 for the point or a cell outside.
    int weight_of(int cell) const;
    // The centre of `cell`, for pointing at it.
    QPoint cell_center(int cell) const;

    QSize sizeHint() const override;

signals:
    void digit_pressed(int weight, int delta, bool held);
    void released();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void press(QMouseEvent* e);
    int count_;
    QSize cell_;
    QString cells_;
    int wheel_rest_ = 0; // eighths of a degree not yet a whole notch
    bool held_ = false;
};
