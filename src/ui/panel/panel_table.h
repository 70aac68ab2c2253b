// SPDX-License-Identifier: GPL-3.0-or-later
// The control panel as data: every control with its id, kind, text, place and
// size in font units, font, colours and z-order, in the order it is made,
// and the hint of every control that has one.
//
// Places are in font units with the origin at the bottom left of the panel:
// x and widths count average character widths (cx), y and heights line
// heights (cy). A length is written as "23.5-1/3" for 23.5 units less a
// third of a unit; divisions are on whole pixels and the sum is truncated
// toward zero once at the end.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

struct PanelLen {
    int halves = 0; // twice the whole units
    int sign = 0;   // -1, 0 or +1: the fraction subtracted or added
    int div = 1;    // the fraction is one unit / div

    constexpr int pixels(int unit) const { return (halves * unit + 2 * sign * (unit / div)) / 2; }
};

// "12", "23.5", "2+1/2", "62-1/3", "13.5+1/3". A malformed length does not
// compile (the throw is not a constant expression).
consteval PanelLen operator""_u(const char* s, std::size_t n)
{
    PanelLen len;
    std::size_t i = 0;
    int whole = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') whole = whole * 10 + (s[i++] - '0');
    len.halves = whole * 2;
    if (i < n && s[i] == '.') {
        if (i + 1 >= n || s[i + 1] != '5') throw "only .5 is a half";
        len.halves += 1;
        i += 2;
    }
    if (i < n) {
        if (s[i] != '+' && s[i] != '-') throw "expected + or -";
        len.sign = s[i] == '+' ? 1 : -1;
        if (i + 3 >= n || s[i + 1] != '1' || s[i + 2] != '/') throw "expected 1/d";
        i += 3;
        int d = 0;
        while (i < n && s[i] >= '0' && s[i] <= '9') d = d * 10 + (s[i++] - '0');
        if (d == 0) throw "bad divisor";
        len.div = d;
    }
    if (i != n) throw "trailing characters";
    return len;
}

enum class ControlKind {
    RadioButton,  // auto radio button
    PushButton,   // push button
    FlatButton,   // push button without border
    CheckBox,     // auto check box
    DropDown,     // drop-down list; its height includes the dropped list
    FreqField,    // frequency entry: digits and one point, 10 characters
    ChannelField, // channel entry: digits, 4 characters
    TextField,    // service text entry, 80 characters
    Static,       // static text
    VScroll,      // vertical scroll bar
    HSlider,      // horizontal slider
    GroupBox,     // group box
    SignalBar,    // the twelve signal bar buttons, ids SIGNAL_BAR_FIRST..+11
};

// Flags of a control.
constexpr unsigned SMALL_FONT = 1; // the small sans-serif ("8.Helv")
constexpr unsigned TOP = 2;        // placed on top of the z-order (else at the bottom)
constexpr unsigned HIDDEN = 4;     // made without the visible style

// A colour as 0xRRGGBB with the top byte set; 0 means the style's own.
constexpr uint32_t rgb(int r, int g, int b)
{
    return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

struct ControlRow {
    int id;
    ControlKind kind;
    const char* text;
    PanelLen x, y, width, height;
    unsigned flags = 0;
    uint32_t background = 0;
    uint32_t foreground = 0;
};

struct ControlHint {
    int id;
    const char* text;
};

constexpr int SIGNAL_BAR_FIRST = 190;
constexpr int SIGNAL_BAR_LAST = 201;

// The panel's size in font units.
constexpr int PANEL_WIDTH_CX = 96;
constexpr int PANEL_HEIGHT_CY = 28;

std::span<const ControlRow> panel_controls();
std::span<const ControlHint> panel_hints();
// The hint of control `id`, or null when it has none.
const char* panel_hint(int id);
// The keyboard's way through the panel, group by group from the top: each
// group's entry fields first, in their Enter and Tab order, then its other
// controls.
std::span<const int> panel_tab_order();
