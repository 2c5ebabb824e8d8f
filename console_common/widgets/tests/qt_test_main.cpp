/*
 * Runs the GoogleTest cases under one QApplication, with the font faces installed beforehand.
 */
#include "console_widgets/font_faces.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    compass::installFontFaces();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
