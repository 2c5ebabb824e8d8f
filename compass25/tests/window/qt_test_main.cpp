/*
 * Runs the GoogleTest cases under one styled QApplication, which widgets need to exist.
 */
#include "console_widgets/console_style.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    compass::useConsoleStyle(app);
    return RUN_ALL_TESTS();
}
