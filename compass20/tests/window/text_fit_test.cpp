// The strip's texts at their longest in the narrower window: each whole at
// the window's fonts, where it is drawn.

#include "console_core/widgets/health_strip_bar.h"
#include "shown_window.h"
#include "strip_fit.h"

#include <gtest/gtest.h>
#include <string>

namespace compass::testing {

namespace {

TEST(TextFit, EveryStripTextShowsWholeAndTheWindowGrowsWithTheStrip) {
    ShownWindow window;
    QWidget& form = window.form;
    const QWidget* strip = form.findChild<QWidget*>("HealthStrip");
    ASSERT_NE(strip, nullptr);
    const int designHeight = strip->y();
    for (const StripTexts& texts : longestStripTexts()) {
        for (const std::string& problem : unfitStrip(form, texts)) {
            ADD_FAILURE() << texts.name << ": " << problem;
        }
        EXPECT_EQ(strip->y(), designHeight) << texts.name;
    }
    EXPECT_TRUE(unfitStrip(form, {"Short", {{"HealthCounts", "正确: 0  错误: 0"}}}).empty());
    EXPECT_EQ(strip->height(), HealthStripBar::heightFor(form));
}

} // namespace
} // namespace compass::testing
