#pragma once

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <string>
#include <vector>

namespace compass::testing {

// What is wrong with how `button` shows that it has the keyboard focus;
// empty when right. With the focus it must differ from itself without it on
// a frame inside its face: along each of its four sides, on one line within
// `kFrameDepth` pixels of the edge, for at least a third of that side (a
// dotted line is half dots), and nowhere in the `kFaceRing` pixels along the
// edge (the bevel and the face there keep their colours) nor in the middle
// (the caption keeps its place).
inline std::string focusMarkFault(QPushButton& button) {
    constexpr int kFaceRing = 2;
    constexpr int kFrameDepth = 5;
    const std::string name = button.objectName().toStdString();
    button.clearFocus();
    const QImage without = button.grab().toImage();
    QApplication::setActiveWindow(button.window());
    button.setFocus(Qt::TabFocusReason);
    if (!button.hasFocus()) {
        return name + " takes no focus";
    }
    const QImage with = button.grab().toImage();
    button.clearFocus();
    const int w = with.width();
    const int h = with.height();
    const auto differs = [&](int x, int y) { return with.pixel(x, y) != without.pixel(x, y); };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int depth = std::min({x, y, w - 1 - x, h - 1 - y});
            if ((depth < kFaceRing || depth > kFrameDepth) && differs(x, y)) {
                return name + " changes at (" + std::to_string(x) + ", " + std::to_string(y) +
                       "), " + std::to_string(depth) + " px in";
            }
        }
    }
    // The best line of each side.
    const auto side = [&](auto at, int length) {
        int best = 0;
        for (int d = kFaceRing; d <= kFrameDepth; ++d) {
            int changed = 0;
            for (int i = kFrameDepth; i < length - kFrameDepth; ++i) {
                const QPoint p = at(d, i);
                changed += differs(p.x(), p.y()) ? 1 : 0;
            }
            best = std::max(best, changed);
        }
        return 3 * best >= length - 2 * kFrameDepth;
    };
    const bool framed = side([](int d, int i) { return QPoint(i, d); }, w) &&
                        side([&](int d, int i) { return QPoint(i, h - 1 - d); }, w) &&
                        side([](int d, int i) { return QPoint(d, i); }, h) &&
                        side([&](int d, int i) { return QPoint(w - 1 - d, i); }, h);
    return framed ? std::string() : name + " shows no frame inside its face";
}

// The faults of every button of `window` that Tab can reach; one fault when
// there is none.
inline std::vector<std::string> focusMarkFaults(QWidget& window) {
    std::vector<std::string> faults;
    bool any = false;
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->isVisible() && button->isEnabled() &&
            (button->focusPolicy() & Qt::TabFocus) != 0) {
            any = true;
            if (std::string fault = focusMarkFault(*button); !fault.empty()) {
                faults.push_back(std::move(fault));
            }
        }
    }
    if (!any) {
        faults.emplace_back("no button to focus");
    }
    return faults;
}

} // namespace compass::testing
