/*
 * Provides the common ground for console tests: a console wired to a fake link, a temporary folder
 * and a settable clock. `SetUp` starts the console and then opens the link; tests feed frames and
 * press buttons through the helpers, then read the record files under `root`.
 */
#pragma once

#include "compass25/console25.h"
#include "console_common/text_file.h"
#include "fake_link.h"
#include "platform/local_time.h"
#include "platform/utf8_path.h"
#include "telemetry_frames.h"
#include "test_folder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>

namespace compass::testing {

// A started console on a fake link that is open, its drive-C folder a fresh
// temporary folder, its clock standing at 2012-05-03 14:07:09.
class Console25Test : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock reads `now` at each call, so a test moves time by assigning to it.
        console = std::make_unique<Console25>(link, root, [this] { return now; });
        console->start();
        link.forceOpen(true);
    }
    void frame(const ByteBuffer& bytes) {
        // The span below has a fixed length of 25, so a shorter buffer would be read past its end.
        ASSERT_EQ(bytes.size(), 25u);
        console->handleFrame(std::span<const std::uint8_t, 25>(bytes.data(), 25));
    }
    void press(compass25::Control control) {
        const CommandButton* button = findCommandButton(control);
        ASSERT_NE(button, nullptr) << static_cast<int>(control);
        console->press(*button);
    }

    std::filesystem::path frameRecord() const {
        return root / platform::pathFromUtf8("QM7160记录数据.txt");
    }
    std::filesystem::path factoryRecord() const {
        return root / platform::pathFromUtf8("出厂记录.txt");
    }
    std::filesystem::path dataRecord() const {
        return root / platform::pathFromUtf8("罗盘数据记录.txt");
    }

    TestFolder folder;
    const std::filesystem::path root = folder.path();
    LocalDateTime now{2012, 5, 3, 14, 7, 9};
    FakeLink link;
    // Declared last and so destroyed first, while the link and clock it was given still exist.
    std::unique_ptr<Console25> console;
};

} // namespace compass::testing
