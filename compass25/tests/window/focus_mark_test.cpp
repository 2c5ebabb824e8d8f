// The button with the keyboard focus shows it, keeping its designed face.

#include "console25_window_fixture.h"
#include "focus_mark.h"

#include <gtest/gtest.h>
#include <string>

namespace compass::testing {
namespace {

class FocusMarkTest : public Form1Test {};

TEST_F(FocusMarkTest, EveryButtonShowsTheFocusInsideItsFace) {
    open(true);
    for (const std::string& fault : focusMarkFaults(*form)) {
        ADD_FAILURE() << fault;
    }
}

} // namespace
} // namespace compass::testing
