#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace compass {

// Where a window of frame size `frame` goes beside the main window's frame
// `main` on the screen area `screen`: to its right, else to its left, else
// below, else above, wherever it fits whole; when it fits nowhere, to the
// right, partly off the screen, rather than over the main window.
QPoint placeBeside(const QRect& main, const QSize& frame, const QRect& screen);

// Moves a view's window beside the main window on the main window's screen,
// as placeBeside says; its frame is taken to be as wide as the main window's.
void moveBeside(QWidget& window, const QWidget& main);

} // namespace compass
