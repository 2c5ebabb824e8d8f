// The strip's texts at their longest in the narrower window: each whole at
// the window's fonts, where it is drawn.

#include "../drive_c_folder.h"
#include "console_widgets/health_strip_bar.h"
#include "fake_link.h"
#include "form1.h"
#include "strip_fit.h"

#include <gtest/gtest.h>
#include <string>

namespace compass::testing {

using namespace compass::compass20;
namespace {

TEST(TextFit, EveryStripTextShowsWholeAndTheWindowGrowsWithTheStrip) {
    DriveCFolder root;
    FakeLink link;
    Console20 console(link, root.folders(), [] { return LocalDateTime{2009, 5, 12, 14, 5, 0}; });
    Form1 form(console);
    form.start();
    form.show();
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
