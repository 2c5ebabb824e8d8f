#include "solver/capture_file.h"
#include "test_folder.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace compass {
namespace {

struct GoodFile {
    const char* name;
    std::string bytes;
    std::vector<CaptureSample> samples;
};

class CaptureFileGood : public ::testing::TestWithParam<GoodFile> {};

TEST_P(CaptureFileGood, ReadsEveryLine) {
    const testing::TestFolder folder;
    const auto file = folder.write("capture.txt", GetParam().bytes);
    std::vector<CaptureSample> samples;
    const SolveStatus status = readCaptureFile(file, samples);
    ASSERT_TRUE(status.ok()) << status.error();
    ASSERT_EQ(samples.size(), GetParam().samples.size());
    for (std::size_t k = 0; k < samples.size(); ++k) {
        EXPECT_EQ(samples[k].x, GetParam().samples[k].x) << "line " << k + 1;
        EXPECT_EQ(samples[k].y, GetParam().samples[k].y) << "line " << k + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CaptureFileGood,
    ::testing::Values(
        GoodFile{"AsTheConsoleWritesThem",
                 "1     X 1234 Y 5678 \r\n2     X 0 Y 65535 \r\n",
                 {{1234, 5678}, {0, 65535}}},
        GoodFile{"CounterCutToSixDigitsTouchesTheX", "100000X 7 Y 8 \r\n", {{7, 8}}},
        GoodFile{"LineFeedsAndNoEndOfLastLine", "1 X 1 Y 2\n2 X 3 Y 4", {{1, 2}, {3, 4}}},
        GoodFile{"CountersNeedNotRunOn", "1     X 5 Y 6 \r\n1     X 7 Y 8 \r\n", {{5, 6}, {7, 8}}},
        GoodFile{"DecimalsSignsExponentsAndTabs", "\t3\tX\t-1.5\tY\t+2.5e3\t\r\n", {{-1.5, 2500}}},
        GoodFile{"EmptyFileHasNoLines", "", {}}),
    [](const auto& entry) { return std::string(entry.param.name); });

struct BadFile {
    const char* name;
    std::string bytes;
    std::string error;
};

class CaptureFileBad : public ::testing::TestWithParam<BadFile> {};

TEST_P(CaptureFileBad, NamesTheFirstBadLine) {
    const testing::TestFolder folder;
    const auto file = folder.write("capture.txt", GetParam().bytes);
    std::vector<CaptureSample> samples;
    const SolveStatus status = readCaptureFile(file, samples);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.error(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CaptureFileBad,
    ::testing::Values(
        BadFile{"Words", "1 X 1 Y 2\r\n2 X 3 Y 4\r\nhello\r\n", "标定文件第 3 行不是采集数据行"},
        BadFile{"EmptyLineInside", "1 X 1 Y 2\r\n\r\n3 X 3 Y 4\r\n",
                "标定文件第 2 行不是采集数据行"},
        BadFile{"NoCounter", "X 1 Y 2\r\n", "标定文件第 1 行不是采集数据行"},
        BadFile{"LowerCaseX", "1 x 1 Y 2\r\n", "标定文件第 1 行不是采集数据行"},
        BadFile{"MissingY", "1 X 1 2\r\n", "标定文件第 1 行不是采集数据行"},
        BadFile{"SomethingAfterY", "1 X 1 Y 2 Z 3\r\n", "标定文件第 1 行不是采集数据行"},
        BadFile{"PointWithoutDigits", "1 X 1. Y 2\r\n", "标定文件第 1 行不是采集数据行"},
        BadFile{"InfinityIsNoNumber", "1 X inf Y 2\r\n", "标定文件第 1 行不是采集数据行"},
        BadFile{"NanIsNoNumber", "1 X 1 Y nan\r\n", "标定文件第 1 行不是采集数据行"},
        BadFile{"TooLargeForADouble", "1 X 1 Y 2\r\n2 X 1e999 Y 2\r\n",
                "标定文件第 2 行的数超出范围"}),
    [](const auto& entry) { return std::string(entry.param.name); });

// Bounds far above a bench run: past either, the read fails, says which and
// keeps no samples; up to them it reads as usual.
struct LimitCase {
    const char* name;
    int lines;
    CaptureFileLimits limits;
    std::string error; // empty when the file reads
};

class CaptureFileLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(CaptureFileLimit, StopsAtTheBound) {
    const testing::TestFolder folder;
    std::string content;
    for (int k = 1; k <= GetParam().lines; ++k) {
        content += std::to_string(k) + " X 1 Y 2\r\n"; // 11 bytes up to line 9, 12 from 10 on
    }
    const auto file = folder.write("capture.txt", content);
    std::vector<CaptureSample> samples;
    const SolveStatus status = readCaptureFile(file, samples, GetParam().limits);
    EXPECT_EQ(status.error(), GetParam().error);
    EXPECT_EQ(samples.size(), status.ok() ? static_cast<std::size_t>(GetParam().lines) : 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, CaptureFileLimit,
    ::testing::Values(
        LimitCase{"LinesUpToTheBound", 100, {1 << 20, 100}, ""},
        LimitCase{"OneLineTooMany", 101, {1 << 20, 100}, "标定文件超过 100 行"},
        LimitCase{"BytesUpToTheBound", 9, {99, 1000}, ""},
        LimitCase{"OneByteTooMany", 9, {98, 1000}, "标定文件超过 98 字节"},
        // Longer than one piece of reading.
        LimitCase{"ManyPieces", 20000, {1 << 20, 20000}, ""},
        LimitCase{"BeyondInALaterPiece", 20000, {200000, 20000}, "标定文件超过 200000 字节"}),
    [](const auto& entry) { return std::string(entry.param.name); });

// A line longer than the line bound fails the read by its number, whether it
// ends or not; one of exactly the bound reads.
struct LongLineCase {
    const char* name;
    std::string content;
    std::string error; // empty when the file reads
};

std::string paddedLine(const std::string& line, std::size_t length) {
    return line + std::string(length - line.size(), ' ');
}

class CaptureFileLongLine : public ::testing::TestWithParam<LongLineCase> {};

TEST_P(CaptureFileLongLine, FailsPastTheLineBound) {
    const testing::TestFolder folder;
    const auto file = folder.write("capture.txt", GetParam().content);
    std::vector<CaptureSample> samples;
    const SolveStatus status = readCaptureFile(file, samples, {1 << 20, 1000, 64});
    EXPECT_EQ(status.error(), GetParam().error);
    EXPECT_EQ(samples.empty(), !status.ok());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CaptureFileLongLine,
    ::testing::Values(
        LongLineCase{"AtTheBound", paddedLine("1 X 1 Y 2", 64) + "\r\n", ""},
        LongLineCase{"AtTheBoundUnended", paddedLine("1 X 1 Y 2", 64), ""},
        LongLineCase{"OneByteOver", "1 X 1 Y 2\r\n" + paddedLine("2 X 1 Y 2", 65) + "\r\n",
                     "标定文件第 2 行超过 64 字节"},
        LongLineCase{"OneByteOverUnended", paddedLine("1 X 1 Y 2", 65),
                     "标定文件第 1 行超过 64 字节"},
        // Beyond one piece of reading, with no line end anywhere.
        LongLineCase{"ManyPiecesUnended", std::string(300000, ' '), "标定文件第 1 行超过 64 字节"}),
    [](const auto& entry) { return std::string(entry.param.name); });

// The process's resident memory in KiB, now or at its peak since the peak
// was last reset.
long residentKib(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field + ":")) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return -1;
}

// 60 MiB in one line without an end, within the file bound: the read holds
// no more than a piece or two of it at any time.
TEST(CaptureFile, AHugeLineIsNotHeldWhole) {
    const testing::TestFolder folder;
    const auto file = folder.write("capture.txt", std::string(std::size_t{60} << 20, ' '));
    // Writing 5 to clear_refs resets the peak to the present.
    if (!(std::ofstream("/proc/self/clear_refs") << "5" << std::flush)) {
        GTEST_SKIP() << "this kernel cannot reset the memory peak";
    }
    const long before = residentKib("VmRSS");
    std::vector<CaptureSample> samples;
    const SolveStatus status = readCaptureFile(file, samples);
    const long peak = residentKib("VmHWM");
    EXPECT_EQ(status.error(), "标定文件第 1 行超过 4096 字节");
    ASSERT_GT(before, 0);
    EXPECT_LT(peak - before, 8 * 1024) << "KiB more at the peak";
}

// A file that never ends, a FIFO and a link are no calibration files.
TEST(CaptureFile, NoFileThatIsNone) {
    const testing::TestFolder folder;
    const auto link = folder.path() / "zero.txt";
    std::filesystem::create_symlink("/dev/zero", link);
    const auto fifo = folder.path() / "fifo.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    for (const auto& file : {link, fifo, std::filesystem::path("/dev/zero")}) {
        std::vector<CaptureSample> samples;
        const SolveStatus status = readCaptureFile(file, samples);
        EXPECT_TRUE(status.error().starts_with("无法打开标定文件")) << file << status.error();
    }
}

TEST(CaptureFile, MissingFileFails) {
    const testing::TestFolder folder;
    std::vector<CaptureSample> samples;
    const SolveStatus status = readCaptureFile(folder.path() / "absent.txt", samples);
    EXPECT_FALSE(status.ok());
    EXPECT_TRUE(status.error().starts_with("无法打开标定文件")) << status.error();
}

} // namespace
} // namespace compass
