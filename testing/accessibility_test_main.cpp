#include "console_common/widgets/console_style.h"

#include <QApplication>
#include <gtest/gtest.h>

// The main of the tests that read the windows as a screen reader does: on an
// X display (which on_virtual_screen.sh gives them), with Qt's accessibility
// bridge on whether or not a screen reader asked for it.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication app(argc, argv);
    compass::useConsoleStyle(app);
    return RUN_ALL_TESTS();
}
