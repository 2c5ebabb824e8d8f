// The button with the keyboard focus shows it, keeping its designed face.

#include "../drive_c_folder.h"
#include "fake_link.h"
#include "focus_mark.h"
#include "form1.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace compass::testing {

using namespace compass::compass20;
namespace {

TEST(FocusMark, EveryButtonShowsTheFocusInsideItsFace) {
    DriveCFolder root;
    FakeLink link;
    Console20 console(link, root.folders(), [] { return LocalDateTime{2009, 5, 12, 14, 5, 0}; });
    Form1 form(console);
    form.start();
    form.show();
    int buttons = 0;
    for (QPushButton* button : form.findChildren<QPushButton*>()) {
        if (button->isVisible() && button->isEnabled()) {
            ++buttons;
            EXPECT_EQ(focusMarkFault(*button), "");
        }
    }
    EXPECT_GT(buttons, 0);
}

} // namespace
} // namespace compass::testing
