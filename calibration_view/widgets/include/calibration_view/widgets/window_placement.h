#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <optional>

namespace compass {

// Where a window of frame size `frame` goes beside the main window's frame
// `main` on the screen area `screen`: to its right, else to its left, else
// below, else above, wherever it fits whole; when it fits nowhere, to the
// right, partly off the screen, rather than over the main window.
QPoint placeBeside(const QRect& main, const QSize& frame, const QRect& screen);

// Moves a view's window beside the main window on the main window's screen,
// as placeBeside says; its frame is taken to be as wide as the main window's.
void moveBeside(QWidget& window, const QWidget& main);

// A view's window following its state (`open()`, `drawWait(now)`,
// `drawn(now)`): shown beside the main window while the state is open and
// hidden otherwise; while shown, drawn now when the state says so, or at the
// end of the wait it names, by `waiting`, a single-shot timer that calls
// this again.
template <typename View, typename Draw>
void followView(QWidget& window, const QWidget& main, View& view, QTimer& waiting, Draw draw) {
    if (view.open() != window.isVisible()) {
        if (!view.open()) {
            waiting.stop();
            window.hide();
            return;
        }
        moveBeside(window, main);
        window.show();
    }
    const auto now = std::chrono::steady_clock::now();
    const auto wait = view.drawWait(now);
    if (!wait) {
        return;
    }
    if (*wait == decltype(*wait){}) {
        waiting.stop();
        view.drawn(now);
        draw();
    } else if (!waiting.isActive()) {
        waiting.start(std::chrono::ceil<std::chrono::milliseconds>(*wait));
    }
}

} // namespace compass
