/*
 * Checks the capture and upload logic without hardware: scripted dialogs supply paths, a recording
 * port keeps the bytes, and a scripted solver stands behind the registry. The capture half arms a
 * request, hands over a telemetry reading and compares the text file byte for byte, along with the
 * line counter and the problem texts. The upload half follows one click from the open dialog
 * through the start command and the solver to the coefficient frame, and breaks each stage in
 * turn. Both halves share one chosen file, which is why some capture tests run an upload in
 * between. The last test covers the conversion of dialog filters to Qt's form.
 */
#include "compass25/compensation_upload.h"
#include "console_common/text_file.h"
#include "platform/utf8_path.h"
#include "solver/solver_registry.h"
#include "test_folder.h"

#include <bit>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace compass {
namespace {

namespace fs = std::filesystem;

using testing::readBytes;

// Answers each dialog from a script: a path, or a cancel.
class ScriptedDialogs : public FileDialogs {
public:
    struct Asked {
        bool save;
        std::string title;
        std::string filter;
    };

    // Used up from the front, one per dialog. A `nullopt` entry is a cancel, and so is an empty
    // queue, so a dialog the test did not plan for chooses nothing.
    std::deque<std::optional<fs::path>> answers;
    std::vector<Asked> asked;

    std::optional<fs::path> chooseSaveFile(std::string_view title,
                                           std::string_view filter) override {
        return answer(true, title, filter);
    }
    std::optional<fs::path> chooseOpenFile(std::string_view title,
                                           std::string_view filter) override {
        return answer(false, title, filter);
    }
    // The designed saves never ask about an existing file.
    std::optional<fs::path> chooseSaveFileAskingToReplace(std::string_view,
                                                          std::string_view) override {
        ADD_FAILURE() << "a designed save asked to replace";
        return std::nullopt;
    }

private:
    std::optional<fs::path> answer(bool save, std::string_view title, std::string_view filter) {
        // The question is noted before the answer is looked up, so cancelled dialogs are recorded
        // too.
        asked.push_back({save, std::string(title), std::string(filter)});
        if (answers.empty()) {
            return std::nullopt;
        }
        auto next = answers.front();
        answers.pop_front();
        return next;
    }
};

// Keeps every write; the writes from `failFrom` on fail (0: the port is closed).
class RecordingPort : public PortWriter {
public:
    std::vector<ByteBuffer> writes;
    std::optional<std::size_t> failFrom;

    bool write(const ByteBuffer& bytes) override {
        // Attempts are counted only while `failFrom` is set, because the test short-circuits. With
        // `failFrom` = 1, attempt 0 passes and attempt 1 fails; a failed write is not kept in
        // `writes`.
        if (failFrom && attempts_++ >= *failFrom) {
            return false;
        }
        writes.push_back(bytes);
        return true;
    }

private:
    std::size_t attempts_ = 0;
};

// Only the address and the two capture values are set; the other fields keep their defaults.
TelemetryReading frameWith(std::uint16_t captureX, std::uint16_t captureY) {
    TelemetryReading reading;
    reading.address = 1;
    reading.captureX = captureX;
    reading.captureY = captureY;
    return reading;
}

// ---- the capture ----------------------------------------------------------

class CaptureSample : public ::testing::Test {
protected:
    // The order of the members matters: `file` is built from `folder`, and `upload` from the port,
    // dialogs and registry above it. The registry stays empty here, so an upload in these tests
    // gets as far as choosing its file and sending the start command, then finds no solver.
    testing::TestFolder folder;
    fs::path file = folder.path() / platform::pathFromUtf8("角度标定.txt");
    RecordingPort port;
    ScriptedDialogs dialogs;
    CompensationSolverRegistry solvers;
    CompensationUpload upload{port, dialogs, solvers};

    void choose(const fs::path& path) {
        dialogs.answers.push_back(path);
        upload.chooseCaptureFile();
    }
    // One click followed by one frame. The request only arms the capture; the line is written when
    // the reading arrives.
    FactoryLabels capture(std::uint16_t x, std::uint16_t y) {
        upload.requestCapture();
        return upload.captureSample(frameWith(x, y));
    }
};

TEST(CaptureLine, PiecesInOrder) {
    struct Case {
        std::string counter;
        std::uint16_t x;
        std::uint16_t y;
        std::string line;
    };
    // The counter fills exactly six characters and is followed directly by X, so "100000" leaves
    // no gap. The values are not padded, and each line ends in a space.
    const Case cases[] = {
        {"1     ", 1234, 5678, "1     X 1234 Y 5678 "},
        {"1     ", 0, 65535, "1     X 0 Y 65535 "},
        {"10    ", 7, 8, "10    X 7 Y 8 "},
        {"100000", 1, 2, "100000X 1 Y 2 "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(captureLine(c.counter, frameWith(c.x, c.y)), c.line) << c.counter;
    }
}

TEST(CaptureLine, CounterRunsOnInSixCharacters) {
    // The padding is part of the counter: "9     " gives up one blank to become "10    ". After
    // 999999 the count falls back to 100000, so numbers repeat from there on.
    const std::pair<std::string, std::string> cases[] = {
        {"1     ", "2     "}, {"9     ", "10    "},
        {"99999 ", "100000"}, {"999999", "100000"}, // 1000000 cut to its first six characters
        {"100000", "100001"},
    };
    for (const auto& [counter, next] : cases) {
        EXPECT_EQ(nextCaptureCounter(counter), next) << counter;
    }
}

TEST_F(CaptureSample, FirstAndTenthLineBytes) {
    choose(file);
    EXPECT_EQ(dialogs.asked.at(0).title, "QM7160角度标定文件保存为");
    EXPECT_EQ(dialogs.asked.at(0).filter, "文本文件(*.txt)|*.txt");
    EXPECT_TRUE(dialogs.asked.at(0).save);
    EXPECT_FALSE(fs::exists(file)) << "choosing creates nothing";

    EXPECT_FALSE(capture(1234, 5678).captureProblem);
    EXPECT_EQ(readBytes(file), "1     X 1234 Y 5678 \r\n");
    // The tenth line takes 0 and 65535, the two ends of the 16-bit range, just as the counter
    // grows to two digits.
    for (std::uint16_t k = 2; k <= 10; ++k) {
        (void)capture(k == 10 ? 0 : k, k == 10 ? 65535 : k);
    }
    const std::string bytes = readBytes(file);
    // The last line's own "\r\n" starts at size - 2, so the backward search starts one character
    // earlier and finds the end of the ninth line. Adding 2 steps over that ending to the start of
    // the tenth.
    EXPECT_EQ(bytes.substr(bytes.rfind("\r\n", bytes.size() - 3) + 2), "10    X 0 Y 65535 \r\n");
    EXPECT_EQ(upload.captureCounter(), "11    ");
}

TEST_F(CaptureSample, TwoRequestsBeforeAFrameGiveOneLine) {
    choose(file);
    // A request is a flag, not a count: the second click changes nothing, and the first frame
    // clears it. The second frame therefore writes no line.
    upload.requestCapture();
    upload.requestCapture();
    (void)upload.captureSample(frameWith(11, 12));
    (void)upload.captureSample(frameWith(13, 14));
    EXPECT_EQ(readBytes(file), "1     X 11 Y 12 \r\n");
    EXPECT_FALSE(upload.captureRequested());
}

TEST_F(CaptureSample, NoRequestNoLine) {
    choose(file);
    (void)upload.captureSample(frameWith(1, 2));
    EXPECT_FALSE(fs::exists(file));
}

// Choosing a file never empties it. It only resets the counter, even when the path is the one
// already in use, so the same number can occur twice in one file.
TEST_F(CaptureSample, AnExistingFileIsAppendedToAndTheCountRestarts) {
    ASSERT_TRUE(appendLine(file, "旧的标定数据").ok());
    const std::string old = readBytes(file);
    choose(file);
    (void)capture(1, 2);
    (void)capture(3, 4);
    choose(file); // the same file again: numbering starts at 1 once more
    (void)capture(5, 6);
    EXPECT_EQ(readBytes(file), old + "1     X 1 Y 2 \r\n2     X 3 Y 4 \r\n1     X 5 Y 6 \r\n");
}

TEST_F(CaptureSample, ACancelledChoiceKeepsFileAndCounter) {
    choose(file);
    (void)capture(1, 2);
    // A cancel must not count as choosing the same file again: that would put the counter back to
    // 1 and break the numbering.
    dialogs.answers.push_back(std::nullopt);
    upload.chooseCaptureFile();
    EXPECT_EQ(upload.chosenFile(), file);
    EXPECT_EQ(upload.captureCounter(), "2     ");
}

TEST_F(CaptureSample, WithoutACaptureFileTheRequestWaits) {
    upload.requestCapture();
    EXPECT_EQ(upload.captureSample(frameWith(1, 2)).captureProblem, "请先选择标定文件");
    // Frames keep coming while the request waits, so the problem is reported on the first one
    // only. The request stays armed.
    EXPECT_FALSE(upload.captureSample(frameWith(1, 2)).captureProblem) << "said once";
    EXPECT_TRUE(upload.captureRequested());

    // An upload's open dialog names a file but starts no count.
    dialogs.answers.push_back(file);
    (void)upload.uploadCompensation(1, "-90", "90", "5");
    // A new click makes the same problem reportable again, although the earlier request was never
    // fulfilled.
    upload.requestCapture();
    EXPECT_EQ(upload.captureSample(frameWith(1, 2)).captureProblem, "请先选择标定文件")
        << "said again after the next click";
    EXPECT_FALSE(fs::exists(file));

    choose(file);
    // No new request is made after the choice: the waiting one is served by this frame, with this
    // frame's values.
    const FactoryLabels taken = upload.captureSample(frameWith(3, 4));
    EXPECT_FALSE(taken.captureProblem);
    // The result carries the text that is now out of date, so that a caller can withdraw just that
    // text and leave a different one standing.
    EXPECT_EQ(taken.captureProblemOver, "请先选择标定文件");
    EXPECT_EQ(readBytes(file), "1     X 3 Y 4 \r\n");
    EXPECT_FALSE(upload.captureRequested());
    EXPECT_FALSE(capture(5, 6).captureProblemOver) << "nothing left to withdraw";
}

TEST_F(CaptureSample, AnUnwritableFileIsReportedOnceAndTheRequestWaits) {
    // A folder that does not exist makes the append fail, and creating it later lets the same
    // request succeed.
    const fs::path missingFolder = folder.path() / "not-yet";
    choose(missingFolder / "capture.txt");
    upload.requestCapture();
    EXPECT_EQ(upload.captureSample(frameWith(1, 2)).captureProblem, "记录文件写入失败");
    EXPECT_FALSE(upload.captureSample(frameWith(1, 2)).captureProblem) << "said once";
    EXPECT_TRUE(upload.captureRequested());
    // The counter moves on only after a line has been written, so the failed attempts leave no gap
    // and the first line in the file is still number 1.
    EXPECT_EQ(upload.captureCounter(), "1     ");

    fs::create_directory(missingFolder);
    const FactoryLabels taken = upload.captureSample(frameWith(5, 6));
    EXPECT_FALSE(taken.captureProblem);
    EXPECT_EQ(taken.captureProblemOver, "记录文件写入失败");
    EXPECT_EQ(readBytes(missingFolder / "capture.txt"), "1     X 5 Y 6 \r\n");
    EXPECT_FALSE(upload.captureRequested());
}

TEST_F(CaptureSample, AfterAnUploadCapturesGoToItsFile) {
    choose(file);
    (void)capture(1, 2);
    const fs::path other = folder.path() / "other.txt";
    dialogs.answers.push_back(other);
    (void)upload.uploadCompensation(1, "-90", "90", "5");
    (void)capture(3, 4);
    EXPECT_EQ(readBytes(other), "2     X 3 Y 4 \r\n");
}

// ---- the upload -----------------------------------------------------------

// What the solver was asked, and how many instances are alive.
struct SolverLog {
    // The solver instances are gone by the time a test looks, so what they were asked and how many
    // were made is kept here, outside them.
    int made = 0;
    int alive = 0;
    std::int32_t resultsWanted = 0;
    fs::path file;
    double start = 0;
    double finish = 0;
    double step = 0;
};

class ScriptedSolver : public CompensationSolver {
public:
    enum class Behaviour { Succeed, Fail, Throw };

    ScriptedSolver(SolverLog& log, Behaviour behaviour, SolverMatrix result, std::string version)
        : log_(log), behaviour_(behaviour), result_(std::move(result)),
          version_(std::move(version)) {
        ++log_.made;
        ++log_.alive;
    }
    // Together with the constructor this keeps `alive` at the number of existing instances.
    // Copying is deleted because a copy would be destroyed without having been counted.
    ~ScriptedSolver() override { --log_.alive; }
    ScriptedSolver(const ScriptedSolver&) = delete;
    ScriptedSolver& operator=(const ScriptedSolver&) = delete;

    SolveStatus solve(std::int32_t resultsWanted, SolverMatrix& coefficientMatrix,
                      std::string& solverVersion, const fs::path& calibrationFile, double start,
                      double finish, double step) override {
        // The arguments are noted before any failure is acted out, so the log is filled in for
        // each behaviour.
        log_.resultsWanted = resultsWanted;
        log_.file = calibrationFile;
        log_.start = start;
        log_.finish = finish;
        log_.step = step;
        // Failing and throwing both leave the two output parameters untouched; only success fills
        // them.
        if (behaviour_ == Behaviour::Throw) {
            throw std::runtime_error("solver broke down");
        }
        if (behaviour_ == Behaviour::Fail) {
            return SolveStatus::failure("no fit");
        }
        coefficientMatrix = result_;
        solverVersion = version_;
        return SolveStatus::success();
    }

private:
    SolverLog& log_;
    Behaviour behaviour_;
    SolverMatrix result_;
    std::string version_;
};

// Row 1 holds 0.1, 1.1, 2.1, ... 25.1: none of them exact in single precision.
SolverMatrix knownResult() {
    SolverMatrix m(1, 26);
    for (int i = 0; i < 26; ++i) {
        // Columns count from 1, so coefficient i of the frame comes from column i + 1.
        m.set(1, i + 1, i + 0.1);
    }
    return m;
}

// Reads four bytes, lowest first: CD CC CC 3D gives 0x3DCCCCCD, the single nearest to 0.1. Each
// byte is widened before its shift so that the top one cannot run into the sign of an int.
std::uint32_t wireWordAt(const ByteBuffer& frame, std::size_t at) {
    return std::uint32_t{frame[at]} | std::uint32_t{frame[at + 1]} << 8 |
           std::uint32_t{frame[at + 2]} << 16 | std::uint32_t{frame[at + 3]} << 24;
}

class UploadCompensation : public ::testing::Test {
protected:
    testing::TestFolder folder;
    fs::path file = folder.path() / "calibration.txt";
    RecordingPort port;
    ScriptedDialogs dialogs;
    CompensationSolverRegistry solvers;
    SolverLog log;
    CompensationUpload upload{port, dialogs, solvers};

    void useSolver(ScriptedSolver::Behaviour behaviour, SolverMatrix result = knownResult(),
                   std::string version = "Test 2.0") {
        // The factory holds its own copies of the result and version and builds a new solver on
        // each call. The log is shared through the fixture.
        solvers.add(kCompensationSolverClassId, [this, behaviour, result, version] {
            return std::make_unique<ScriptedSolver>(log, behaviour, result, version);
        });
    }
    FactoryLabels uploadWith(std::uint8_t address, std::string_view start = "-90",
                             std::string_view finish = "90", std::string_view step = "5") {
        dialogs.answers.push_back(file);
        return upload.uploadCompensation(address, start, finish, step);
    }
};

TEST_F(UploadCompensation, SendsTheStartThenTheWholeFrameToTheClickAddress) {
    useSolver(ScriptedSolver::Behaviour::Succeed);
    const FactoryLabels labels = uploadWith(7);

    EXPECT_EQ(dialogs.asked.at(0).title, "QM7160角度标定文件路径为");
    EXPECT_EQ(dialogs.asked.at(0).filter, "文本文件(*.txt)|*.txt");
    EXPECT_FALSE(dialogs.asked.at(0).save);
    EXPECT_EQ(upload.chosenFile(), file);

    ASSERT_EQ(port.writes.size(), 2u);
    // The last byte is the XOR of those before it. The two 0xAA cancel out, and 04 ^ 07 ^ D3 = D0.
    EXPECT_EQ(port.writes[0], (ByteBuffer{0xAA, 0xAA, 0x04, 0x07, 0xD3, 0xD0}));
    const ByteBuffer& frame = port.writes[1];
    ASSERT_EQ(frame.size(), 111u);
    // 0x6C is 108, the bytes from the length itself to the checksum: length, address and command,
    // 104 of data, and the checksum. The leading zero and the two 0xAA are not counted.
    EXPECT_EQ(ByteBuffer(frame.begin(), frame.begin() + 6),
              (ByteBuffer{0x00, 0xAA, 0xAA, 0x6C, 0x07, 0xD6}));
    for (std::size_t i = 0; i < 26; ++i) {
        // Repeats the arithmetic of `knownResult`, so the double is the same and the bits can be
        // compared exactly after rounding.
        const float nearest = static_cast<float>(static_cast<double>(i) + 0.1);
        EXPECT_EQ(wireWordAt(frame, 6 + 4 * i), std::bit_cast<std::uint32_t>(nearest))
            << "coefficient " << i;
    }
    std::uint8_t sum = 0;
    for (std::size_t k = 1; k < 110; ++k) {
        sum ^= frame[k];
    }
    EXPECT_EQ(frame[110], sum);

    EXPECT_EQ(log.resultsWanted, 2);
    EXPECT_EQ(log.file, file);
    EXPECT_EQ(labels.solverVersion, "精度控件版本号:Test 2.0");
    // An empty text and an unset one differ: the empty text clears the note on show, while an
    // unset note leaves it as it is.
    EXPECT_EQ(labels.solverNote, "") << "an earlier failure's reason goes";
    EXPECT_FALSE(labels.captureProblem);
    EXPECT_EQ(log.alive, 0) << "the instance is released after the upload";
}

TEST_F(UploadCompensation, RangeTextsAreReadAsNumbers) {
    useSolver(ScriptedSolver::Behaviour::Succeed);
    (void)uploadWith(1);
    EXPECT_EQ(log.start, -90.0);
    EXPECT_EQ(log.finish, 90.0);
    EXPECT_EQ(log.step, 5.0);
    (void)uploadWith(1, " - 4 5", "", "5abc");
    // Blanks are skipped even inside the number, so " - 4 5" is -45. An empty text counts as 0,
    // and "5abc" is read up to the first character that does not fit.
    EXPECT_EQ(log.start, -45.0);
    EXPECT_EQ(log.finish, 0.0);
    EXPECT_EQ(log.step, 5.0);
}

TEST_F(UploadCompensation, EveryUploadMakesAFreshSolver) {
    useSolver(ScriptedSolver::Behaviour::Succeed);
    (void)uploadWith(1);
    (void)uploadWith(1);
    EXPECT_EQ(log.made, 2);
    EXPECT_EQ(log.alive, 0);
}

TEST_F(UploadCompensation, ACancelSendsNothing) {
    useSolver(ScriptedSolver::Behaviour::Succeed);
    dialogs.answers.push_back(std::nullopt);
    const FactoryLabels labels = upload.uploadCompensation(1, "-90", "90", "5");
    // The dialog comes first, so a cancel ends the upload before the start command and before a
    // solver is made.
    EXPECT_TRUE(port.writes.empty());
    EXPECT_EQ(log.made, 0);
    EXPECT_FALSE(labels.solverVersion);
    EXPECT_FALSE(labels.solverNote) << "a cancel is no failure";
    EXPECT_TRUE(upload.chosenFile().empty());
}

TEST_F(UploadCompensation, AClosedPortEndsTheUploadBeforeTheSolver) {
    useSolver(ScriptedSolver::Behaviour::Succeed);
    // Attempt 0 is the start command. Its failure must stop the upload, since nothing that follows
    // would reach the module.
    port.failFrom = 0;
    const FactoryLabels labels = uploadWith(1);
    EXPECT_FALSE(labels.solverVersion);
    EXPECT_EQ(labels.solverNote, "角度补偿命令未能发出(串口未打开?)");
    EXPECT_EQ(log.made, 0);
    EXPECT_EQ(upload.chosenFile(), file) << "the choice itself stands";
}

TEST_F(UploadCompensation, AFailedFrameWriteShowsNoVersion) {
    useSolver(ScriptedSolver::Behaviour::Succeed);
    // The start command passes and the coefficient frame fails. The solver has already succeeded
    // by then, yet its version is withheld because the coefficients did not go out.
    port.failFrom = 1;
    const FactoryLabels labels = uploadWith(1);
    EXPECT_FALSE(labels.solverVersion);
    EXPECT_EQ(labels.solverNote, "系数帧未能发出");
    EXPECT_EQ(port.writes.size(), 1u);
    EXPECT_EQ(log.alive, 0);
}

// One row for each way the solver stage can go wrong. `name` becomes part of the test's name, so
// it may hold only letters, digits and underscores.
struct SolverFault {
    const char* name;
    bool registered;
    ScriptedSolver::Behaviour behaviour;
    int columns;          // of row 1 of the result
    const char* reason;   // Label23's tooltip after the prefix
    double element = 0.5; // written into (1, 13)
};

// The fixture already derives from `::testing::Test`, so only the parameter interface is added;
// `TestWithParam` would bring in a second `Test` base.
class UploadSolverFault : public UploadCompensation,
                          public ::testing::WithParamInterface<SolverFault> {};

TEST_P(UploadSolverFault, OnlyTheStartCommandGoesOut) {
    const SolverFault& fault = GetParam();
    if (fault.registered) {
        SolverMatrix result(1, fault.columns);
        // With 0 columns the loop does not run and (1, 1) is the first element found missing; with
        // 25 it is (1, 26). Column 13 holds the row's special value, the others 1.0.
        for (int column = 1; column <= fault.columns; ++column) {
            result.set(1, column, column == 13 ? fault.element : 1.0);
        }
        useSolver(fault.behaviour, result);
    }
    const FactoryLabels labels = uploadWith(3);
    // The solver is looked up and run after the start command, so each of these faults leaves
    // exactly one write behind.
    ASSERT_EQ(port.writes.size(), 1u);
    EXPECT_EQ(port.writes[0], (ByteBuffer{0xAA, 0xAA, 0x04, 0x03, 0xD3, 0xD4}));
    EXPECT_FALSE(labels.solverVersion);
    EXPECT_FALSE(labels.captureProblem);
    EXPECT_EQ(labels.solverNote, fault.reason);
    EXPECT_EQ(log.alive, 0);
}

// Kept as a double, so that the product with 1.0000001 stays finite there although it is too large
// for a single.
constexpr double kFloatMax = std::numeric_limits<float>::max();

INSTANTIATE_TEST_SUITE_P(
    Faults, UploadSolverFault,
    ::testing::Values(
        SolverFault{"NoSolverRegistered", false, ScriptedSolver::Behaviour::Succeed, 26,
                    "找不到精度控件"},
        SolverFault{"SolverReportsFailure", true, ScriptedSolver::Behaviour::Fail, 26, "no fit"},
        SolverFault{"SolverThrows", true, ScriptedSolver::Behaviour::Throw, 26, "精度控件计算失败"},
        SolverFault{"NoElement26", true, ScriptedSolver::Behaviour::Succeed, 25,
                    "缺少或不是单精度数的系数: (1, 26)"},
        SolverFault{"NoRowAtAll", true, ScriptedSolver::Behaviour::Succeed, 0,
                    "缺少或不是单精度数的系数: (1, 1)"},
        SolverFault{"NotANumber", true, ScriptedSolver::Behaviour::Succeed, 26,
                    "缺少或不是单精度数的系数: (1, 13)", std::numeric_limits<double>::quiet_NaN()},
        SolverFault{"Infinite", true, ScriptedSolver::Behaviour::Succeed, 26,
                    "缺少或不是单精度数的系数: (1, 13)", -std::numeric_limits<double>::infinity()},
        SolverFault{"BeyondSinglePrecision", true, ScriptedSolver::Behaviour::Succeed, 26,
                    "缺少或不是单精度数的系数: (1, 13)", kFloatMax * 1.0000001}),
    [](const auto& entry) { return std::string(entry.param.name); });

TEST_F(UploadCompensation, TheLargestSingleValueStillGoesOut) {
    SolverMatrix result = knownResult();
    result.set(1, 13, -kFloatMax);
    useSolver(ScriptedSolver::Behaviour::Succeed, result);
    (void)uploadWith(1);
    ASSERT_EQ(port.writes.size(), 2u);
    // Column 13 is index 12, so its four bytes start at 6 + 48 = 54. This is the boundary to the
    // row above: the largest magnitude a single can hold is accepted, and only what lies beyond it
    // is refused.
    EXPECT_EQ(wireWordAt(port.writes[1], 6 + 4 * 12),
              std::bit_cast<std::uint32_t>(-std::numeric_limits<float>::max()));
}

// Qt shows a filter as written and reads its pattern from the parentheses
// that end it: a description that names its pattern is not given it twice.
TEST(QtNameFilter, PairsBecomeQtFilters) {
    struct Case {
        std::string_view filter, qt;
    };
    // Entries come in pairs of description and pattern divided by "|". Each pair becomes one Qt
    // filter, and ";;" joins them. The pattern is added in parentheses only where the description
    // does not already end with it.
    for (const Case& c : {
             Case{"文本文件(*.txt)|*.txt", "文本文件(*.txt)"},
             Case{"文本文件|*.txt", "文本文件 (*.txt)"},
             Case{"文本文件(*.txt)|*.txt|所有文件|*.*", "文本文件(*.txt);;所有文件 (*.*)"},
             // Another pattern in the description than the one given: Qt
             // takes the last parentheses, so the given one goes last.
             Case{"文本文件(*.txt)|*.log", "文本文件(*.txt) (*.log)"},
         }) {
        EXPECT_EQ(qtNameFilter(c.filter), c.qt) << c.filter;
    }
}

} // namespace
} // namespace compass
