/*
 * Checks the calibration report as CSV text, as files on disk and as pandas reads it. Two builders
 * supply the data, one report with a fit and an answer and one with its optional values absent,
 * and the tests change copies of them. reportHeader() and reportLine() are first compared with
 * literal text; a file test then uses their output as the expected content. Each test that writes
 * does so in a folder of its own, so none sees a report another left.
 */
#include "console_core/calibration_report.h"
#include "platform/safe_file.h"
#include "test_folder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <numbers>
#include <string>

namespace compass {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk, so a comparison also covers the line ends.
std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// centreHasZ is false though the centre carries a z of 0, so the line must leave centre_z blank
// instead of printing 0.0000.
CalibrationReport hardIronReport() {
    // Built in one piece: g++ 12 at -O3 takes a short text assigned to a
    // string for an overlapping copy (-Wrestrict).
    return CalibrationReport{.time = {2026, 12, 31, 17, 43, 14},
                             .program = "compass25",
                             .port = "1",
                             .device = "/dev/pts/4",
                             .address = 1,
                             .kind = std::string(kReportHardIron),
                             .points = 412,
                             .covered = 30,
                             .regions = 36,
                             .centre = FieldPoint{0.1, -0.05, 0},
                             .centreHasZ = false,
                             .radius = 0.3,
                             .fitErrorPercent = 0.8,
                             .status = 204,
                             .figures = {}};
}

// A turning calibration of compass20 without a fit or an answer, on a device
// whose name needs quoting.
CalibrationReport bareReport() {
    return CalibrationReport{.time = {2027, 1, 2, 3, 4, 5},
                             .program = "compass20",
                             .port = "3",
                             .device = "ttyUSB0, \"FT232R\" serial A1",
                             .address = std::nullopt,
                             .kind = std::string(kReportTurning),
                             .points = 0,
                             .covered = 0,
                             .regions = 36,
                             .centre = std::nullopt,
                             .centreHasZ = false,
                             .radius = std::nullopt,
                             .fitErrorPercent = std::nullopt,
                             .status = std::nullopt,
                             .figures = {}};
}

TEST(CalibrationReport, ALineHasEveryColumnInItsPlace) {
    EXPECT_EQ(reportHeader(),
              "time,program,port,device,address,kind,points,covered,regions,centre_x,centre_y,"
              "centre_z,radius,fit_error_percent,status,figures,picture");
    struct Case {
        const char* name;
        CalibrationReport report;
        std::string line;
    };
    // The soft-iron case turns centreHasZ on and adds figures, which fills the two cells the
    // hard-iron line leaves blank. Its fit error of 1.234 must print as 1.23, while the radius of
    // 0.4717 keeps four decimals.
    CalibrationReport soft = hardIronReport();
    soft.kind = std::string(kReportSoftIron);
    soft.covered = 83;
    soft.regions = 100;
    soft.centre = FieldPoint{0.12, -0.07, 0.05};
    soft.centreHasZ = true;
    soft.radius = 0.4717;
    soft.fitErrorPercent = 1.234;
    soft.status = 171;
    soft.figures = "样本数 412 评分 87";
    const CalibrationReport bare = bareReport();
    // In the bare line seven blank cells, centre_x to figures, lie between 36 and the picture,
    // hence eight commas in a row. The device holds a comma and quotes, so its cell is quoted and
    // each inner quote doubled. Without an address the picture's name drops that part altogether.
    const Case cases[] = {
        {"hard iron", hardIronReport(),
         "2026-12-31 17:43:14,compass25,1,/dev/pts/4,1,硬磁,412,30,36,0.1000,-0.0500,,0.3000,"
         "0.80,204,,标定报告/2026-12-31_17-43-14_地址1_硬磁.png"},
        {"soft iron", soft,
         "2026-12-31 17:43:14,compass25,1,/dev/pts/4,1,软磁,412,83,100,0.1200,-0.0700,0.0500,"
         "0.4717,1.23,171,样本数 412 评分 87,标定报告/2026-12-31_17-43-14_地址1_软磁.png"},
        {"no address, no fit, no answer", bare,
         "2027-01-02 03:04:05,compass20,3,\"ttyUSB0, \"\"FT232R\"\" serial A1\",,转动,0,0,36,,,,"
         ",,,,标定报告/2027-01-02_03-04-05_转动.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reportLine(c.report), c.line) << c.name;
    }
    // The path must match the last column of the line, or the report would name a picture that is
    // not there.
    EXPECT_EQ(reportPicturePath(hardIronReport()).generic_string(),
              "标定报告/2026-12-31_17-43-14_地址1_硬磁.png");
}

TEST(CalibrationReport, TheFileGetsItsHeaderOnceAndThePictureBesideIt) {
    testing::TestFolder folder;
    const fs::path file = folder.path() / "标定报告.csv";
    const ReportWritten first = writeReport(folder.path(), hardIronReport(), std::string("PNG1"));
    EXPECT_TRUE(first.line.ok()) << first.line.error();
    EXPECT_TRUE(first.picture.ok()) << first.picture.error();
    CalibrationReport second = hardIronReport();
    // The new second gives this report a picture name of its own, ending the time in 20; with the
    // same time the last check would find the first report's picture.
    second.time.second = 20;
    EXPECT_TRUE(writeReport(folder.path(), second, std::nullopt).line.ok());
    // The header stands once, ahead of both lines, and nothing precedes it, not even a byte order
    // mark.
    EXPECT_EQ(fileText(file), reportHeader() + "\r\n" + reportLine(hardIronReport()) + "\r\n" +
                                  reportLine(second) + "\r\n");
    EXPECT_EQ(fileText(folder.path() / reportPicturePath(hardIronReport())), "PNG1");
    EXPECT_FALSE(fs::exists(folder.path() / reportPicturePath(second)));
}

TEST(CalibrationReport, AFileOrFolderNotOursIsLeftAlone) {
    {
        // Another program's CSV under the name: not written on.
        testing::TestFolder folder;
        const fs::path file = folder.path() / "标定报告.csv";
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before writeReport() meets the file.
        std::ofstream(file, std::ios::binary) << "a,b\r\n1,2\r\n";
        const ReportWritten w = writeReport(folder.path(), hardIronReport(), std::string("PNG"));
        EXPECT_FALSE(w.line.ok());
        EXPECT_EQ(fileText(file), "a,b\r\n1,2\r\n");
        // A refused line stops the picture as well: its folder is not even created.
        EXPECT_FALSE(fs::exists(folder.path() / "标定报告"));
    }
    {
        // A link for the report file, and one for the pictures' folder.
        testing::TestFolder folder;
        testing::TestFolder elsewhere;
        // The link's target does not exist, so a write that followed the link would create x.csv
        // in the other folder.
        fs::create_symlink(elsewhere.path() / "x.csv", folder.path() / "标定报告.csv");
        EXPECT_FALSE(writeReport(folder.path(), hardIronReport(), std::nullopt).line.ok());
        EXPECT_FALSE(fs::exists(elsewhere.path() / "x.csv"));
        // From here only the pictures' folder is a link: the line must succeed while the picture
        // alone is refused.
        fs::remove(folder.path() / "标定报告.csv");
        fs::create_directory_symlink(elsewhere.path(), folder.path() / "标定报告");
        const ReportWritten w = writeReport(folder.path(), hardIronReport(), std::string("PNG"));
        EXPECT_TRUE(w.line.ok());
        EXPECT_FALSE(w.picture.ok());
        EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    }
}

// pandas, as a technician reads the report: every column with its type.
TEST(CalibrationReport, PandasReadsTheColumns) {
    if (std::system("/usr/bin/python3 -c 'import pandas' 2>/dev/null") != 0) {
        GTEST_SKIP() << "no python3 with pandas";
    }
    testing::TestFolder folder;
    CalibrationReport soft = hardIronReport();
    soft.kind = std::string(kReportSoftIron);
    soft.centre = FieldPoint{0.12, -0.07, 0.05};
    soft.centreHasZ = true;
    // A blank status beside a filled one is why the script asks for Int64, the pandas integer type
    // that allows missing values.
    soft.status.reset();
    soft.figures = "1.5 -2.25 3";
    const CalibrationReport bare = bareReport();
    // The script checks rows by index, so this order must hold: 0 is hard iron, 1 soft iron, 2 the
    // bare report.
    for (const CalibrationReport& r : {hardIronReport(), soft, bare}) {
        ASSERT_TRUE(writeReport(folder.path(), r, std::nullopt).line.ok());
    }
    const fs::path script = folder.path() / "read.py";
    std::ofstream(script) << R"(import sys
import pandas as pd
f = pd.read_csv(sys.argv[1], dtype={"port": str, "address": "Int64", "status": "Int64"},
                parse_dates=["time"])
assert list(f.columns) == ["time", "program", "port", "device", "address", "kind", "points",
    "covered", "regions", "centre_x", "centre_y", "centre_z", "radius", "fit_error_percent",
    "status", "figures", "picture"], list(f.columns)
assert str(f["time"].dtype) == "datetime64[ns]", f["time"].dtype
for c in ["points", "covered", "regions"]:
    assert str(f[c].dtype) == "int64", (c, f[c].dtype)
for c in ["centre_x", "centre_y", "centre_z", "radius", "fit_error_percent"]:
    assert str(f[c].dtype) == "float64", (c, f[c].dtype)
assert str(f["address"].dtype) == "Int64" and str(f["status"].dtype) == "Int64"
assert f["time"][0] == pd.Timestamp(2026, 12, 31, 17, 43, 14)
assert f["kind"].tolist() == ["硬磁", "软磁", "转动"], f["kind"].tolist()
assert f["address"][0] == 1 and pd.isna(f["address"][2])
assert f["status"][0] == 204 and pd.isna(f["status"][1])
assert f["centre_z"].isna()[0] and f["centre_z"][1] == 0.05
assert f["device"][2] == 'ttyUSB0, "FT232R" serial A1' and f["port"][2] == "3"
assert f["figures"][1] == "1.5 -2.25 3"
assert f["picture"][0] == "标定报告/2026-12-31_17-43-14_地址1_硬磁.png"
print("read")
)";
    // stderr joins stdout, so the traceback of a failed assert lands in the output shown below.
    const std::string command = "/usr/bin/python3 '" + script.string() + "' '" +
                                (folder.path() / "标定报告.csv").string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        output += buffer;
    }
    EXPECT_EQ(::pclose(pipe), 0) << output;
    // With stderr included, a mere warning from Python fails this check too.
    EXPECT_EQ(output, "read\n");
}

} // namespace
} // namespace compass
