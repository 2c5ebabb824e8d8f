// The button with the keyboard focus shows it, keeping its designed face.

#include "focus_mark.h"
#include "shown_window.h"

#include <gtest/gtest.h>
#include <string>

namespace compass::testing {
namespace {

TEST(FocusMark, EveryButtonShowsTheFocusInsideItsFace) {
    ShownWindow window;
    for (const std::string& fault : focusMarkFaults(window.form)) {
        ADD_FAILURE() << fault;
    }
}

} // namespace
} // namespace compass::testing
