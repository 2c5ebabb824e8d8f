// What a screen reader hears of the window's strip through the
// accessibility bus, in each of its states.

#include "../drive_c_folder.h"
#include "atspi_reader.h"
#include "console_widgets/health_strip_bar.h"
#include "fake_link.h"
#include "form1.h"
#include "strip_read_aloud.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace compass::testing {

using namespace compass::compass20;
namespace {

TEST(ReadAloud, TheStripIsReadByWhatItShowsInEveryState) {
    DriveCFolder root;
    FakeLink link;
    Console20 console(link, root.folders(), [] { return LocalDateTime{2009, 5, 12, 14, 5, 0}; });
    // Not started: its clock would draw the console's own strip over the
    // states set here.
    Form1 form(console);
    form.show();
    QString error;
    const auto reader = AtSpiReader::open(error);
    ASSERT_NE(reader, nullptr) << error.toStdString();
    auto* bar = form.findChild<HealthStripBar*>("HealthStrip");
    ASSERT_NE(bar, nullptr);
    for (const StripState& state : stripStates()) {
        bar->apply(state.strip);
        QCoreApplication::processEvents();
        const AtSpiReader::Node program = reader->read();
        for (const std::string& text : unheardStripTexts(*bar, program)) {
            ADD_FAILURE() << state.name << ": nothing reads \"" << text << "\"";
        }
        const AtSpiReader::Node* heard = program.find("状态栏");
        ASSERT_NE(heard, nullptr) << state.name;
        EXPECT_NE(heard->description.indexOf(QString::fromStdString(state.shows)), -1)
            << state.name << ": " << heard->description.toStdString();
    }
    EXPECT_NE(reader->read().find("Text1"), nullptr) << "the dial's heading box keeps its name";
}

} // namespace
} // namespace compass::testing
