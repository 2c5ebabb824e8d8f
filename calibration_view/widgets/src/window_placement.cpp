/*
 * Places a window beside the main one: to the right, left, below or above, the first place where
 * its whole frame fits on the screen.
 */
#include "calibration_view/widgets/window_placement.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <array>

namespace compass {

namespace {
constexpr int kGap = 8;
}

QPoint placeBeside(const QRect& main, const QSize& frame, const QRect& screen) {
    // Along the main window's edge, kept on the screen where it fits.
    const int top = std::clamp(main.top(), screen.top(),
                               std::max(screen.top(), screen.bottom() + 1 - frame.height()));
    // A frame larger than the screen would put clamp's upper bound under its lower one, which
    // isn't allowed; max prevents that.
    const int left = std::clamp(main.left(), screen.left(),
                                std::max(screen.left(), screen.right() + 1 - frame.width()));
    const std::array<QPoint, 4> places{{
        {main.right() + 1 + kGap, top},
        {main.left() - kGap - frame.width(), top},
        {left, main.bottom() + 1 + kGap},
        {left, main.top() - kGap - frame.height()},
    }};
    for (const QPoint& place : places) {
        if (screen.contains(QRect(place, frame))) {
            return place;
        }
    }
    // Where none fits, the window goes to the right, even if partly off the screen.
    return places[0];
}

void moveBeside(QWidget& window, const QWidget& main) {
    const QRect mainFrame = main.frameGeometry();
    // The main window's frame margins are used for the other window, which may have no frame
    // before it is shown.
    const QSize margins = mainFrame.size() - main.size();
    const QScreen* screen = main.screen();
    const QRect area =
        screen ? screen->availableGeometry() : QRect(QPoint(0, 0), QSize(1 << 14, 1 << 14));
    window.move(placeBeside(mainFrame, window.size() + margins, area));
}

} // namespace compass
