// The factory capture and upload inside the console: frames through the
// per-frame sequence, buttons through the console's handlers, the built-in
// solver on the file the captures wrote.

#include "compass25/compensation_upload.h"
#include "console25_fixture.h"
#include "solver/chebyshev_solver.h"
#include "solver/solver_registry.h"

#include <bit>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace compass::testing {
namespace {

using compass25::Control;

class SameFileDialogs : public FileDialogs {
public:
    std::optional<std::filesystem::path> file;
    std::optional<std::filesystem::path> chooseSaveFile(std::string_view,
                                                        std::string_view) override {
        return file;
    }
    std::optional<std::filesystem::path> chooseOpenFile(std::string_view,
                                                        std::string_view) override {
        return file;
    }
    // The designed saves never ask about an existing file.
    std::optional<std::filesystem::path> chooseSaveFileAskingToReplace(std::string_view,
                                                                       std::string_view) override {
        ADD_FAILURE() << "a designed save asked to replace";
        return std::nullopt;
    }
};

class FactoryConsoleTest : public Console25Test {
protected:
    void SetUp() override {
        Console25Test::SetUp();
        dialogs.file = root / "angle.txt";
        console = std::make_unique<Console25>(
            link, root, [this] { return now; }, &upload);
        console->start();
    }

    void feed(const ByteBuffer& bytes) {
        console->handleFrame(std::span<const std::uint8_t, 25>(bytes.data(), 25));
    }

    SameFileDialogs dialogs;
    CompensationSolverRegistry solvers = builtInSolvers();
    CompensationUpload upload{link, dialogs, solvers};
};

// Of the texts that the record line, the capture and the status codes write on
// the calibration line, the last one written stays: the capture comes after the
// record line and before the status texts.
TEST_F(FactoryConsoleTest, CaptureComesAfterTheRecordLineAndBeforeTheStatus) {
    std::filesystem::create_directory(frameRecord()); // the record line cannot be written
    console->startRecording();
    console->requestCapture(); // and no capture file was chosen
    feed(Frame().bytes());
    EXPECT_EQ(console->calibrationLine(), "请先选择标定文件");

    press(Control::HardIronEnd);
    console->requestCapture();
    feed(Frame().status(209).bytes());
    EXPECT_EQ(console->calibrationLine(), "硬磁标定完成!");
}

TEST_F(FactoryConsoleTest, ABadChecksumFrameDoesNotTakeTheCapture) {
    console->chooseCaptureFile();
    console->requestCapture();
    feed(Frame().capture(111, 222).withBadChecksum());
    EXPECT_FALSE(std::filesystem::exists(*dialogs.file));
    EXPECT_TRUE(upload.captureRequested());

    feed(Frame().capture(300, 400).bytes());
    EXPECT_EQ(readBytes(*dialogs.file), "1     X 300 Y 400 \r\n");
    EXPECT_FALSE(upload.captureRequested());
}

TEST_F(FactoryConsoleTest, AnImplausibleFrameDoesNotTakeTheCapture) {
    console->chooseCaptureFile();
    console->requestCapture();
    feed(Frame().capture(111, 222).heading(40000).bytes());
    feed(Frame().capture(111, 222).tilts(-20000, 0).bytes());
    EXPECT_FALSE(std::filesystem::exists(*dialogs.file));
    EXPECT_TRUE(upload.captureRequested());

    feed(Frame().capture(300, 400).bytes());
    EXPECT_EQ(readBytes(*dialogs.file), "1     X 300 Y 400 \r\n");
}

// The upload's notice stays through the port's closing and opening, and goes
// with the next capture.
TEST_F(FactoryConsoleTest, TheUploadsNoticeEndsAtTheNextCapture) {
    console->chooseCaptureFile();
    console->uploadCompensation(); // the file is not there yet
    const std::string failed = console->health().notice();
    ASSERT_FALSE(failed.empty());
    EXPECT_EQ(console->health().noticeTone(), NoticeTone::Alert);
    console->portButton();
    console->portButton();
    console->clockTick();
    EXPECT_EQ(console->health().notice(), failed);

    console->requestCapture();
    EXPECT_EQ(console->health().notice(), "");
}

TEST_F(FactoryConsoleTest, CaptureProblemsShowOnLabel21) {
    console->requestCapture();
    feed(Frame().capture(1, 2).bytes());
    EXPECT_EQ(console->calibrationLine(), "请先选择标定文件");

    dialogs.file = root / "no-such-folder" / "angle.txt";
    console->chooseCaptureFile();
    feed(Frame().capture(1, 2).bytes());
    EXPECT_EQ(console->calibrationLine(), "记录文件写入失败");

    std::filesystem::create_directory(root / "no-such-folder");
    feed(Frame().capture(1, 2).bytes());
    EXPECT_EQ(console->calibrationLine(), "") << "the problem is over";
}

TEST_F(FactoryConsoleTest, AnOverProblemLeavesOtherTextsOnLabel21) {
    console->requestCapture();
    feed(Frame().capture(1, 2).bytes());
    link.forceOpen(true);
    press(Control::HardIronStart);
    console->chooseCaptureFile();
    feed(Frame().capture(1, 2).bytes());
    EXPECT_EQ(console->calibrationLine(), "硬磁数据采集.....");
}

TEST_F(FactoryConsoleTest, AnOverCaptureProblemLeavesARecordFailureShown) {
    const std::filesystem::path captureFolder = root.string() + "-capture";
    dialogs.file = captureFolder / "angle.txt";
    console->chooseCaptureFile();
    console->startRecording();
    console->requestCapture();
    std::filesystem::remove_all(root); // the frame record cannot be written any more
    feed(Frame().capture(1, 2).bytes());
    EXPECT_EQ(console->calibrationLine(), "记录文件写入失败");

    std::filesystem::create_directory(captureFolder);
    feed(Frame().capture(1, 2).bytes());
    EXPECT_EQ(readBytes(*dialogs.file), "1     X 1 Y 2 \r\n");
    EXPECT_EQ(console->calibrationLine(), "记录文件写入失败") << "the frame record still fails";
    std::filesystem::remove_all(captureFolder);
}

// 37 captures over -90..90 in steps of 5, as a bench gives them, then the
// upload: the frame carries the built-in solver's coefficients of that file,
// rounded to single precision, to the address the module reports.
TEST_F(FactoryConsoleTest, CapturesThenUploadSendTheSolversCoefficients) {
    console->chooseCaptureFile();
    for (int k = 0; k < 37; ++k) {
        const double angle = (-90.0 + 5.0 * k) * std::numbers::pi / 180.0;
        const auto x = static_cast<std::uint16_t>(std::lround(32768 + 3000 * std::cos(angle)));
        const auto y = static_cast<std::uint16_t>(std::lround(30000 + 2500 * std::sin(angle)));
        console->requestCapture();
        feed(Frame().address(9).capture(x, y).bytes());
    }
    link.written.clear();
    console->uploadCompensation();

    ChebyshevSolver reference;
    SolverMatrix expected;
    std::string version;
    ASSERT_TRUE(reference.solve(2, expected, version, *dialogs.file, -90, 90, 5).ok());

    ASSERT_EQ(link.written.size(), 2u);
    EXPECT_EQ(link.written[0], (ByteBuffer{0xAA, 0xAA, 0x04, 0x09, 0xD3, 0xDE}));
    const ByteBuffer& frame = link.written[1];
    ASSERT_EQ(frame.size(), 111u);
    EXPECT_EQ(frame[4], 9);
    for (int i = 0; i < 26; ++i) {
        const auto at = static_cast<std::size_t>(6 + 4 * i);
        const std::uint32_t wire = std::uint32_t{frame[at]} | std::uint32_t{frame[at + 1]} << 8 |
                                   std::uint32_t{frame[at + 2]} << 16 |
                                   std::uint32_t{frame[at + 3]} << 24;
        EXPECT_EQ(std::bit_cast<float>(wire), static_cast<float>(expected.at(1, i + 1).value()))
            << "coefficient " << i;
    }
    EXPECT_EQ(console->portLine(), "精度控件版本号:" + std::string(ChebyshevSolver::kVersion));

    // The report has the upload's line: its kind, the module's address and
    // the 26 coefficients as they went out, each read back to the same single.
    const auto report = readBytes(root / "标定报告.csv");
    const std::size_t lineStart = report.find("\r\n") + 2;
    const std::string line = report.substr(lineStart, report.find("\r\n", lineStart) - lineStart);
    std::vector<std::string> columns;
    for (std::size_t from = 0;;) {
        const std::size_t comma = line.find(',', from);
        columns.push_back(line.substr(from, comma - from));
        if (comma == std::string::npos) {
            break;
        }
        from = comma + 1;
    }
    ASSERT_EQ(columns.size(), 17u) << line;
    EXPECT_EQ(columns[4], "9");
    EXPECT_EQ(columns[5], "角度补偿");
    std::istringstream figures(columns[15]);
    for (int i = 0; i < 26; ++i) {
        float c = 0;
        ASSERT_TRUE(figures >> c) << columns[15];
        EXPECT_EQ(c, static_cast<float>(expected.at(1, i + 1).value())) << "coefficient " << i;
    }
    float more = 0;
    EXPECT_FALSE(figures >> more);
    EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
}

TEST_F(FactoryConsoleTest, AFailedUploadLeavesLabel23) {
    console->chooseCaptureFile();
    console->requestCapture();
    feed(Frame().capture(1, 2).bytes()); // one line: too few for the fit
    link.written.clear();
    console->uploadCompensation();
    EXPECT_EQ(link.written.size(), 1u) << "only AngleCompStart";
    EXPECT_EQ(console->portLine(), "");
}

// The progress counts the lines of the chosen file, those it held before
// included (the solver takes them for the first angles), while the lines'
// own counter starts again at 1 with every choice.
TEST_F(FactoryConsoleTest, TheProgressFollowsTheFileAndTheRange) {
    EXPECT_EQ(console->captureProgress(), "已记录 0 / 37 行  下一角度: -90");
    const std::string held = "1     X 1 Y 1 \r\n2     X 2 Y 2 \r\n3     X 3 Y 3 \r\n";
    folder.write("angle.txt", held);
    console->chooseCaptureFile();
    EXPECT_EQ(console->captureProgress(), "已记录 3 / 37 行  下一角度: -75");

    console->requestCapture();
    EXPECT_EQ(console->captureProgress(), "已记录 3 / 37 行  下一角度: -75") << "not yet taken";
    feed(Frame().capture(40, 50).bytes());
    EXPECT_EQ(readBytes(*dialogs.file), held + "1     X 40 Y 50 \r\n");
    EXPECT_EQ(console->captureProgress(), "已记录 4 / 37 行  下一角度: -70");

    const std::uint64_t before = console->revision();
    console->compensationRangeChanged({"-90", "90", "7"});
    EXPECT_EQ(console->captureProgress(), "已记录 4 行  角度范围不是步长的整数倍");
    EXPECT_GT(console->revision(), before) << "the window draws the new text";
    console->compensationRangeChanged({"-90", "90", "10"});
    EXPECT_EQ(console->captureProgress(), "已记录 4 / 19 行  下一角度: -50");

    // A capture that cannot be written leaves the count.
    dialogs.file = root / "no-such-folder" / "angle.txt";
    console->chooseCaptureFile();
    EXPECT_EQ(console->captureProgress(), "已记录 0 / 19 行  下一角度: -90");
    console->requestCapture();
    feed(Frame().capture(1, 2).bytes());
    EXPECT_EQ(console->captureProgress(), "已记录 0 / 19 行  下一角度: -90");

    // The upload's open dialog chooses the file the captures go to next.
    dialogs.file = root / "angle.txt";
    console->uploadCompensation();
    EXPECT_EQ(console->captureProgress(), "已记录 4 / 19 行  下一角度: -50");
}

// How each way an upload ends is told for the window's notice, while the
// port line's tooltip keeps its reason as before.
TEST_F(FactoryConsoleTest, TheUploadsOutcome) {
    const auto captures = [this](int n) {
        for (int k = 0; k < n; ++k) {
            console->requestCapture();
            feed(Frame()
                     .capture(static_cast<std::uint16_t>(1000 + 7 * k * k),
                              static_cast<std::uint16_t>(2000 + 11 * k))
                     .bytes());
        }
    };
    struct Case {
        const char* what;
        int lines;
        bool portOpen;
        CompensationRange range;
        std::string text;
        bool error;
    };
    for (const Case& c : {
             Case{"uploaded", 37, true, {}, "已上传 26 个补偿系数", false},
             Case{"port closed",
                  37,
                  false,
                  {},
                  "角度补偿未完成: 角度补偿命令未能发出(串口未打开?)",
                  true},
             Case{"a range of other rows",
                  5,
                  true,
                  {},
                  "角度补偿未完成: 角度范围与数据行数不符: 从 -90 到 90 步长 5, 文件有 5 行",
                  true},
             Case{"too few rows",
                  5,
                  true,
                  {"0", "4", "1"},
                  "角度补偿未完成: 数据行数 5 少于系数个数 13",
                  true},
             Case{"a step of 0",
                  37,
                  true,
                  {"-90", "90", "0"},
                  "角度补偿未完成: 步长必须大于 0",
                  true},
         }) {
        std::filesystem::remove(*dialogs.file);
        link.forceOpen(true);
        console->chooseCaptureFile();
        captures(c.lines);
        console->compensationRangeChanged(c.range);
        link.forceOpen(c.portOpen);
        const std::uint64_t before = console->uploadOutcome().revision;
        console->uploadCompensation();
        const Console25::UploadOutcome& outcome = console->uploadOutcome();
        EXPECT_EQ(outcome.text, c.text) << c.what;
        EXPECT_EQ(outcome.error, c.error) << c.what;
        EXPECT_EQ(outcome.revision, before + 1) << c.what;
        // An upload that went out is reported too.
        EXPECT_EQ(console->health().notice(), c.error ? c.text : c.text + "  已写入标定报告")
            << c.what;
        EXPECT_EQ(console->health().noticeTone(), c.error ? NoticeTone::Alert : NoticeTone::Normal)
            << c.what;
        const std::string reason =
            c.error ? c.text.substr(std::string("角度补偿未完成: ").size()) : "";
        EXPECT_EQ(console->portLineTooltip(), reason) << c.what;
    }
}

TEST_F(FactoryConsoleTest, TheSameFailureTwiceIsToldTwiceAndACancelIsNoOutcome) {
    EXPECT_EQ(console->uploadOutcome().revision, 0u);
    EXPECT_EQ(console->uploadOutcome().text, "");
    console->chooseCaptureFile();
    console->uploadCompensation(); // the file is not there yet
    const Console25::UploadOutcome first = console->uploadOutcome();
    EXPECT_TRUE(first.error);
    console->uploadCompensation();
    EXPECT_EQ(console->uploadOutcome().text, first.text);
    EXPECT_EQ(console->uploadOutcome().revision, first.revision + 1);

    dialogs.file.reset();
    link.written.clear();
    console->uploadCompensation();
    EXPECT_TRUE(link.written.empty());
    EXPECT_EQ(console->uploadOutcome().revision, first.revision + 1);
    EXPECT_EQ(console->uploadOutcome().text, first.text);
}

} // namespace
} // namespace compass::testing
