// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/signal_bar.h"

#include "ui/widgets/contrast.h"

#include <QPushButton>

// Builds a row of push buttons numbered from level 1 and recolours them from a threshold and a
// signal strength. set_levels picks a colour for each level and calls paint_button only where it
// differs from the one kept in `colors_`, so repeated calls with the same values cost no palette
// changes.
const QColor SignalBar::green(0, 255, 0);
const QColor SignalBar::red(255, 0, 0);
const QColor SignalBar::grey(128, 128, 128);

namespace {

const char* const level_text[SIGNAL_LEVELS] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "+1", "+2", "+3"};

} // namespace

SignalBar::SignalBar(QSize button, QWidget* parent) : QWidget(parent)
{
    for (int k = 0; k < SIGNAL_LEVELS; ++k) {
        auto* b = new QPushButton(QString::fromLatin1(level_text[k]), this);
        b->setGeometry(k * button.width(), 0, button.width(), button.height());
        b->setFocusPolicy(Qt::StrongFocus); // so F1 shows its help
        b->setAutoFillBackground(true);
        buttons_[size_t(k)] = b;
        // Levels count from 1, the array from 0.
        connect(b, &QPushButton::clicked, this, [this, k] { emit level_pressed(k + 1); });
        // Also fills `colors_`, which set_levels compares with.
        paint_button(k + 1, grey);
    }
    resize(button.width() * SIGNAL_LEVELS, button.height());
}

void SignalBar::paint_button(int level, const QColor& c)
{
    QPushButton* b = buttons_[size_t(level - 1)];
    QPalette pal = b->palette();
    pal.setColor(QPalette::Button, c);
    pal.setColor(QPalette::Window, c);
    pal.setColor(QPalette::ButtonText, readable_text(c, QColor(0, 0, 255)));
    b->setPalette(pal);
    colors_[size_t(level - 1)] = c;
}

void SignalBar::set_levels(int limit, int strength)
{
    for (int n = 1; n <= SIGNAL_LEVELS; ++n) {
        // The threshold is tested first: limit 4 and strength 7 give 1 to 4 green, 5 to 7 red, the
        // rest grey. With strength 3 nothing is red.
        const QColor& c = n <= limit ? green : n <= strength ? red : grey;
        if (c != colors_[size_t(n - 1)]) paint_button(n, c);
    }
}

// `level` must be 1 to 12; it is not checked.
QColor SignalBar::level_color(int level) const
{
    return colors_[size_t(level - 1)];
}
