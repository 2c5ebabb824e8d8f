// The button with the keyboard focus shows it, keeping its designed face.

#include "focus_mark.h"
#include "form1_fixture.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace compass::testing {
namespace {

class FocusMarkTest : public Form1Test {};

TEST_F(FocusMarkTest, EveryButtonShowsTheFocusInsideItsFace) {
    open(true);
    int buttons = 0;
    for (QPushButton* button : form->findChildren<QPushButton*>()) {
        if (button->isVisible() && button->isEnabled()) {
            ++buttons;
            EXPECT_EQ(focusMarkFault(*button), "");
        }
    }
    EXPECT_GT(buttons, 0);
}

} // namespace
} // namespace compass::testing
