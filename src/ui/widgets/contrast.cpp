// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/contrast.h"

#include <cmath>

namespace {

// Measures the contrast of two colours and shifts a text colour until it can be read.
// contrast_ratio compares luminances, which are weighted sums of sRGB channels made linear first.
// readable_text returns a colour that already passes, else has shade_toward search toward white
// and toward black and takes the shorter way.
double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c)
{
    // The weights add up to 1, so black gives 0 and white 1.
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// The first shade from `wanted` toward `end` (white or black) that reads
// on `background`, with how far it had to go (0 to 1); -1 when none does.
double shade_toward(const QColor& background, const QColor& wanted, const QColor& end, QColor& found)
{
    constexpr int STEPS = 64;
    for (int i = 0; i <= STEPS; ++i) {
        const double t = double(i) / STEPS;
        // Step 0 is the wanted colour and step 64 is `end`. At step 16, t is 0.25, so a red of 0.2
        // going toward white becomes 0.4.
        const QColor c = QColor::fromRgbF(float(wanted.redF() + (end.redF() - wanted.redF()) * t),
                                          float(wanted.greenF() + (end.greenF() - wanted.greenF()) * t),
                                          float(wanted.blueF() + (end.blueF() - wanted.blueF()) * t));
        if (contrast_ratio(background, c) >= READABLE_CONTRAST) {
            found = c;
            return t;
        }
    }
    return -1;
}

} // namespace

double contrast_ratio(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of arguments does not matter. White on black
    // gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readable_text(const QColor& background, const QColor& wanted)
{
    if (contrast_ratio(background, wanted) >= READABLE_CONTRAST) return wanted;
    QColor lighter, darker;
    const double up = shade_toward(background, wanted, Qt::white, lighter);
    const double down = shade_toward(background, wanted, Qt::black, darker);
    if (up < 0 && down < 0)
        return contrast_ratio(background, Qt::white) > contrast_ratio(background, Qt::black) ? QColor(Qt::white)
                                                                                              : QColor(Qt::black);
    if (up < 0) return darker;
    if (down < 0) return lighter;
    // Both are shares of the way to the end colour; 0.25 up against 0.5 down picks the lighter
    // shade, as does a tie.
    return up <= down ? lighter : darker;
}
