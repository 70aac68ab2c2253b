// A row of digit cells: each cell shows a digit, a blank or a decimal point,
// drawn with the program's digit images at the cell's own size.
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

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int count_;
    QSize cell_;
    QString cells_;
};
