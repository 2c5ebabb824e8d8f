// The texts the window shows beyond its design, at their longest: each whole
// at the window's fonts, where it is drawn.

#include "compass25/window/console25_layout.h"
#include "console25_window_fixture.h"
#include "strip_fit.h"
#include "text_fit.h"

#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <string>

namespace compass::testing {

using namespace compass::compass25;
namespace {

class TextFitTest : public Form1Test {};

TEST_F(TextFitTest, EveryStripTextShowsWholeAndTheWindowGrowsWithTheStrip) {
    for (const bool factory : {false, true}) {
        open(factory);
        const int designHeight = form->height() - control("HealthStrip")->height();
        for (const StripTexts& texts : longestStripTexts()) {
            for (const std::string& problem : unfitStrip(*form, texts)) {
                ADD_FAILURE() << (factory ? "factory " : "") << texts.name << ": " << problem;
            }
            EXPECT_EQ(control("HealthStrip")->y(), designHeight) << texts.name;
        }
        // Back to one short row, the window is as small as before.
        EXPECT_TRUE(unfitStrip(*form, {"Short", {{"HealthCounts", "正确: 0  错误: 0"}}}).empty());
        EXPECT_EQ(control("HealthStrip")->height(), HealthStripBar::heightFor(*form));
    }
}

TEST_F(TextFitTest, EveryCaptureProgressShowsWholeBesideTheOtherControls) {
    open(true);
    struct Case {
        const char *start, *finish, *step;
    };
    const Case cases[] = {
        {"-89.75", "89.75", "0.25"},                  // the next angle, longest
        {"0", "90", "1e400"},                         // not finite
        {"0", "90", "0"},                             // step not positive
        {"90", "0", "1"},                             // finish before start
        {"-90", "90", "7"},                           // no whole number of steps
        {"-90", "90", "0.0001"},                      // more rows than a capture file holds
        {"-123456789.125", "123456789.125", "0.125"}, // no more rows than that, long numbers
    };
    auto* progress = qobject_cast<QLabel*>(control(kCaptureProgressName));
    ASSERT_NE(progress, nullptr);
    for (const Case& c : cases) {
        form->control<QLineEdit>(Control::RangeStart)->setText(c.start);
        form->control<QLineEdit>(Control::RangeEnd)->setText(c.finish);
        form->control<QLineEdit>(Control::RangeStep)->setText(c.step);
        const std::string shown = progress->text().toStdString();
        EXPECT_EQ(cutText(*progress), "") << c.step;
        EXPECT_EQ(progress->accessibleDescription().toStdString(), shown);
        for (const QWidget* other : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other != progress && other->isVisible()) {
                EXPECT_FALSE(other->geometry().intersects(progress->geometry()))
                    << shown << " covers " << other->objectName().toStdString();
            }
        }
    }
}

} // namespace
} // namespace compass::testing
