// SPDX-License-Identifier: GPL-3.0-or-later
// The twelve images of the digit displays, drawn by the program: the digits
// 0 to 9 as seven-segment figures in white on black, a blank cell and a
// decimal point (a small light-grey block at the bottom).
#pragma once

#include <QImage>
#include <QSize>

constexpr int DIGIT_IMAGE_FIRST = 50; // the digit 0; 59 is the digit 9
constexpr int DIGIT_IMAGE_BLANK = 60;
constexpr int DIGIT_IMAGE_POINT = 61;
constexpr int DIGIT_IMAGE_COUNT = 12;

// The image `id` (50 to 61) drawn at `size` device pixels; any other id gives
// a blank cell.
QImage digit_image(int id, QSize size);
// The image id of a cell character: '0'..'9', '.' the point, anything else blank.
int digit_image_id(QChar cell);
