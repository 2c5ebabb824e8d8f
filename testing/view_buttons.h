#pragma once

#include "window_helpers.h"

#include <QApplication>
#include <QPushButton>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <span>
#include <string>
#include <vector>

namespace compass::testing {

// A view's button in the strip, and the object name of the view's window.
struct ViewButton {
    const char* caption;
    const char* window;
};

// The views' buttons end the Tab `cycle` in this order, each whole inside
// the window's strip, and a click opens its view and Enter closes it again;
// `shown(i, open)` checks what else follows from the i-th view's opening or
// closing.
inline void expectViewButtons(QWidget& window, const std::vector<std::string>& cycle,
                              std::span<const ViewButton> views,
                              const std::function<void(std::size_t, bool)>& shown = {}) {
    const std::size_t count = views.size();
    ASSERT_GE(cycle.size(), count + 1);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = std::string("ViewButton") + views[i].caption;
        EXPECT_EQ(cycle[cycle.size() - count + i], name);
        EXPECT_EQ(std::count(cycle.begin(), cycle.end(), name), 1);
        auto* button = window.findChild<QPushButton*>(QString::fromStdString(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->accessibleName().toStdString(), views[i].caption);
        EXPECT_TRUE(window.findChild<QWidget*>("HealthStrip")
                        ->geometry()
                        .contains(button->mapTo(&window, button->rect().bottomRight())))
            << name << " whole inside the strip";

        const auto viewShown = [&] {
            for (const QWidget* top : QApplication::topLevelWidgets()) {
                if (top->objectName() == views[i].window) {
                    return top->isVisible();
                }
            }
            return false;
        };
        button->click();
        EXPECT_TRUE(viewShown()) << name;
        if (shown) {
            shown(i, true);
        }
        pressEnter(*button);
        EXPECT_FALSE(viewShown()) << name;
        if (shown) {
            shown(i, false);
        }
    }
}

// Every view's button, in the strip's order.
inline constexpr ViewButton kViewButtons[] = {{"标定视图", "CalibrationView"},
                                              {"曲线视图", "TrendView"},
                                              {"数据视图", "TrafficView"},
                                              {"串口列表", "DeviceList"}};

} // namespace compass::testing
