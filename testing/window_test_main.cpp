#include "console_common/widgets/console_style.h"

#include <QApplication>
#include <gtest/gtest.h>

// The main of the window tests: one application in the consoles' own look.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The window tests never need a screen; the build lists them without one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    compass::useConsoleStyle(app);
    return RUN_ALL_TESTS();
}
