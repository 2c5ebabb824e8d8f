/*
 * Builds a Console25 on a fake link and a temporary folder before each test, but leaves the window
 * to open(), so that a test can choose plain or factory mode. control() searches the window by
 * object name and therefore needs open() first.
 */
#pragma once

#include "compass25/console25.h"
#include "compass25/window/console25_window.h"
#include "fake_link.h"
#include "test_folder.h"

#include <QString>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string_view>

namespace compass::testing {

using namespace compass::compass25;

// The window on a fake link, its drive-C folder a fresh temporary folder, its
// clock standing at 2012-05-03 14:07:09.
class Form1Test : public ::testing::Test {
protected:
    void SetUp() override {
        console = std::make_unique<Console25>(link, root,
                                              [] { return LocalDateTime{2012, 5, 3, 14, 7, 9}; });
    }
    Console25Window& open(bool factory = false) {
        form = std::make_unique<Console25Window>(*console, factory);
        form->start();
        form->show();
        return *form;
    }
    QWidget* control(std::string_view name) const {
        return form->findChild<QWidget*>(QString::fromUtf8(name.data(), name.size()));
    }

    // Order matters: root is read from folder, and destruction runs from the bottom up, so the
    // window goes before the console and the console before its link.
    TestFolder folder;
    const std::filesystem::path root = folder.path();
    FakeLink link;
    std::unique_ptr<Console25> console;
    std::unique_ptr<Console25Window> form;
};

} // namespace compass::testing
