// What a screen reader hears of the window's strip through the
// accessibility bus, in each of its states.

#include "../window/shown_window.h"
#include "atspi_reader.h"
#include "console_core/widgets/health_strip_bar.h"
#include "strip_read_aloud.h"

#include <gtest/gtest.h>
#include <string>

namespace compass::testing {
namespace {

TEST(ReadAloud, TheStripIsReadByWhatItShowsInEveryState) {
    // Not started: its clock would draw the console's own strip over the
    // states set here.
    ShownWindow window(false);
    QString error;
    const auto reader = AtSpiReader::open(error);
    ASSERT_NE(reader, nullptr) << error.toStdString();
    auto* bar = window.form.findChild<HealthStripBar*>("HealthStrip");
    ASSERT_NE(bar, nullptr);
    for (const std::string& unheard : unheardStripStates(*bar, *reader)) {
        ADD_FAILURE() << unheard;
    }
    EXPECT_NE(reader->read().find("Text1"), nullptr) << "the dial's heading box keeps its name";
}

} // namespace
} // namespace compass::testing
