#pragma once

#include <QPointF>
#include <QRect>

namespace compass {

// The windows are laid out in units of 1/1440 inch; at 96 dots an inch one
// pixel is 15 units.
inline constexpr double kUnitsPerPixel = 15.0;

int unitsToPixels(double units);
double unitsToPixelsF(double units);

// Left, top, width and height in layout units.
QRect layoutRect(int left, int top, int width, int height);

} // namespace compass
