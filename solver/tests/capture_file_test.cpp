#include "solver/capture_file.h"
#include "test_folder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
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

TEST(CaptureFile, MissingFileFails) {
    const testing::TestFolder folder;
    std::vector<CaptureSample> samples;
    const SolveStatus status = readCaptureFile(folder.path() / "absent.txt", samples);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "无法打开标定文件");
}

} // namespace
} // namespace compass
