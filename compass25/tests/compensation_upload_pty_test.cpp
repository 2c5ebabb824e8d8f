// The upload's bytes as they leave through the real serial port onto a
// pseudo-terminal, read back on its far side.

#include "compass25/compensation_upload.h"
#include "link/port_resolver.h"
#include "platform/serial/serial_port.h"
#include "protocol25/command_frames.h"
#include "pseudo_terminal.h"
#include "solver/solver_registry.h"
#include "test_folder.h"

#include <QCoreApplication>
#include <bit>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>

namespace compass {
namespace {

namespace fs = std::filesystem;

// One answer serves both dialogs, and an unset `answer` is a cancel. It is not used up, so it
// stands until `clickUpload` sets the next one.
class OneAnswerDialogs : public FileDialogs {
public:
    std::optional<fs::path> answer;
    std::optional<fs::path> chooseSaveFile(std::string_view, std::string_view) override {
        return answer;
    }
    std::optional<fs::path> chooseOpenFile(std::string_view, std::string_view) override {
        return answer;
    }
    // The designed saves never ask about an existing file.
    std::optional<fs::path> chooseSaveFileAskingToReplace(std::string_view,
                                                          std::string_view) override {
        ADD_FAILURE() << "a designed save asked to replace";
        return std::nullopt;
    }
};

// Returns a fixed row, or fails; notes the address of a frame that a late
// telemetry frame would have put into the window while it works.
class FixedSolver : public CompensationSolver {
public:
    FixedSolver(bool succeed, std::uint8_t& windowAddress)
        : succeed_(succeed), windowAddress_(windowAddress) {}
    SolveStatus solve(std::int32_t, SolverMatrix& coefficientMatrix, std::string& solverVersion,
                      const fs::path&, double, double, double) override {
        // The solve runs between the start command and the coefficient frame. A frame built from
        // the window's field after the solve would carry 99 instead of the clicked 5, and the test
        // would see it.
        windowAddress_ = 99;
        if (!succeed_) {
            return SolveStatus::failure("no fit");
        }
        coefficientMatrix = SolverMatrix(1, 26);
        // Row and columns count from 1. The negative fractions exercise the sign bit and rounding:
        // column 1 is -1.0, while column 3 is -1/3, which has no exact single.
        for (int i = 1; i <= 26; ++i) {
            coefficientMatrix.set(1, i, -1.0 / i);
        }
        solverVersion = "fixed";
        return SolveStatus::success();
    }

private:
    bool succeed_;
    std::uint8_t& windowAddress_;
};

class UploadOnTheLine : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt allows one application object per process, so an existing instance is reused.
        // Otherwise this fixture owns one for the length of its test.
        if (QCoreApplication::instance() == nullptr) {
            app_ = std::make_unique<QCoreApplication>(argc_, argv_);
        }
        // The port is opened by number, so the pseudo-terminal's device is given the name `com1`
        // in a private folder, and the resolver searches there instead of among the machine's own
        // ports.
        fs::create_symlink(far_.slave(), ports_.path() / "com1");
        port_ = std::make_unique<SerialPort>(PortResolver(ports_.path()));
        ASSERT_TRUE(port_->open(1).ok());
    }

    void useSolver(bool succeed) {
        // The factory hands the fixture's own `windowAddress_` to the solver by reference, which
        // is how the solve can change the address in mid-upload.
        solvers_.add(kCompensationSolverClassId, [this, succeed] {
            return std::make_unique<FixedSolver>(succeed, windowAddress_);
        });
    }
    // Everything that has arrived so far. The port hands its bytes to the
    // driver within the write, so once a handler has returned, what it sent
    // is all here.
    ByteBuffer arrived() { return far_.receive(std::chrono::milliseconds(0)); }
    FactoryLabels clickUpload(std::optional<fs::path> answer) {
        dialogs_.answer = std::move(answer);
        // Each click gets a new upload object, so no chosen file or earlier failure carries over
        // from one click to the next.
        CompensationUpload upload(*port_, dialogs_, solvers_);
        return upload.uploadCompensation(windowAddress_, "-90", "90", "5");
    }

    // QCoreApplication keeps a reference to argc and uses argv throughout its life. These members
    // stand before `app_` so that they are destroyed after it.
    int argc_ = 1;
    char name_[16] = "upload-pty";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
    testing::PseudoTerminal far_;
    testing::TestFolder ports_;
    std::unique_ptr<SerialPort> port_;
    OneAnswerDialogs dialogs_;
    CompensationSolverRegistry solvers_;
    std::uint8_t windowAddress_ = 5;
};

TEST_F(UploadOnTheLine, StartCommandThenTheCoefficientFrame) {
    useSolver(true);
    const FactoryLabels labels = clickUpload(fs::path("calibration.txt"));
    const ByteBuffer bytes = arrived();

    // The start command has 6 bytes; the coefficient frame has 6 of header, 26 * 4 = 104 of data
    // and 1 of checksum, 111 in all. The assertion stops the test before the slices below could
    // run past the end.
    ASSERT_EQ(bytes.size(), 6u + 111u);
    EXPECT_EQ(ByteBuffer(bytes.begin(), bytes.begin() + 6),
              (ByteBuffer{0xAA, 0xAA, 0x04, 0x05, 0xD3, 0xD2}));
    const ByteBuffer frame(bytes.begin() + 6, bytes.end());
    EXPECT_EQ(ByteBuffer(frame.begin(), frame.begin() + 6),
              (ByteBuffer{0x00, 0xAA, 0xAA, 0x6C, 0x05, 0xD6}))
        << "the address of the click, not the one that arrived during the solve";
    for (std::size_t i = 0; i < 26; ++i) {
        // Comparing bit patterns demands the exact rounded single, with no tolerance. Coefficient
        // 0 is -1.0f, or 0xBF800000, which travels as 00 00 80 BF.
        const auto expected =
            std::bit_cast<std::uint32_t>(static_cast<float>(-1.0 / static_cast<double>(i + 1)));
        const std::uint32_t wire =
            std::uint32_t{frame[6 + 4 * i]} | std::uint32_t{frame[7 + 4 * i]} << 8 |
            std::uint32_t{frame[8 + 4 * i]} << 16 | std::uint32_t{frame[9 + 4 * i]} << 24;
        EXPECT_EQ(wire, expected) << "coefficient " << i;
    }
    // The checksum is the XOR of bytes 1 to 109, which leaves out the leading zero and the
    // checksum itself.
    std::uint8_t sum = 0;
    for (std::size_t k = 1; k < 110; ++k) {
        sum ^= frame[k];
    }
    EXPECT_EQ(frame[110], sum);
    EXPECT_EQ(labels.solverVersion, "精度控件版本号:fixed");
}

TEST_F(UploadOnTheLine, ACancelSendsNothing) {
    // A working solver is registered so that the silence can only come from the cancel.
    useSolver(true);
    const FactoryLabels labels = clickUpload(std::nullopt);
    EXPECT_TRUE(arrived().empty());
    EXPECT_FALSE(labels.solverVersion);
}

TEST_F(UploadOnTheLine, ASolverFailureSendsNothingAfterTheStart) {
    useSolver(false);
    const FactoryLabels labels = clickUpload(fs::path("calibration.txt"));
    // The start command leaves before the solver runs, so a failed solve cannot take it back; only
    // the coefficient frame is withheld.
    EXPECT_EQ(arrived(), (ByteBuffer{0xAA, 0xAA, 0x04, 0x05, 0xD3, 0xD2}));
    EXPECT_FALSE(labels.solverVersion);
}

} // namespace
} // namespace compass
