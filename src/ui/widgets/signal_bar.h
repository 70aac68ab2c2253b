// SPDX-License-Identifier: GPL-3.0-or-later
// The signal bar: twelve small buttons, one per level, coloured from the
// bottom: green up to the threshold, red for the signal above it, dark grey
// for the rest. A press on a button emits its level.
#pragma once

#include <QColor>
#include <QWidget>
#include <array>

class QPushButton;

constexpr int SIGNAL_LEVELS = 12;

class SignalBar : public QWidget {
    Q_OBJECT
public:
    // Buttons `button` pixels in size, side by side.
    SignalBar(QSize button, QWidget* parent = nullptr);

    // Colours the levels: 1..limit green, limit+1..strength red, the rest grey.
    void set_levels(int limit, int strength);
    QColor level_color(int level) const;
    QPushButton* button(int level) const { return buttons_[size_t(level - 1)]; }

    static const QColor green, red, grey;

signals:
    void level_pressed(int level);

private:
    void paint_button(int level, const QColor& c);
    std::array<QPushButton*, SIGNAL_LEVELS> buttons_{};
    std::array<QColor, SIGNAL_LEVELS> colors_{};
};
