#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace compass {

// Where a window of frame size `frame` goes beside the main window's frame
// `main` on the screen area `screen`: to its right, else to its left, else
// below, else above, wherever it fits whole; when it fits nowhere, to the
// right, partly off the screen, rather than over the main window.
QPoint placeBeside(const QRect& main, const QSize& frame, const QRect& screen);

} // namespace compass
