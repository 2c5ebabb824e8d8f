/*
 * Converts layout units to pixels through kUnitsPerPixel; halves round away from zero, and
 * layoutRect rounds position and size separately.
 */
#include "console_common/widgets/layout_units.h"

#include <cmath>

namespace compass {

int unitsToPixels(double units) {
    return static_cast<int>(std::lround(units / kUnitsPerPixel));
}

double unitsToPixelsF(double units) {
    return units / kUnitsPerPixel;
}

QRect layoutRect(int left, int top, int width, int height) {
    return QRect(unitsToPixels(left), unitsToPixels(top), unitsToPixels(width),
                 unitsToPixels(height));
}

} // namespace compass
