// SPDX-License-Identifier: GPL-3.0-or-later
// Text that can be read on its background: the contrast ratio of two
// colours as the web's accessibility guidelines define it, and a text colour
// of the wanted hue, made lighter or darker until it reaches the ratio.
#pragma once

#include <QColor>

// What ordinary text needs to be read with ease.
constexpr double READABLE_CONTRAST = 4.5;

// From 1 (the same) to 21 (black on white).
double contrast_ratio(const QColor& a, const QColor& b);

// `wanted` when it reaches READABLE_CONTRAST on `background`; else the same
// hue, lighter or darker, whichever needs the smaller change to reach it
// (black or white when no shade of the hue does).
QColor readable_text(const QColor& background, const QColor& wanted);
