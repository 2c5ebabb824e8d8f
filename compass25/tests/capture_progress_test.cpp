// The capture progress line of factory mode and the rows of a capture file:
// the texts for every kind of range, the row count as the solver numbers
// lines, and the rows asked for against what the solver accepts.

#include "compass25/capture_progress.h"
#include "solver/chebyshev_solver.h"
#include "test_folder.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace compass::testing {
namespace {

namespace fs = std::filesystem;

TEST(CaptureProgressText, EveryKindOfRange) {
    struct Case {
        std::optional<std::size_t> rows;
        std::string_view start, finish, step;
        std::string_view expected;
    };
    for (const Case& c : {
             Case{0, "-90", "90", "5", "已记录 0 / 37 行  下一角度: -90"},
             Case{5, "-90", "90", "5", "已记录 5 / 37 行  下一角度: -65"},
             Case{36, "-90", "90", "5", "已记录 36 / 37 行  下一角度: 90"},
             Case{37, "-90", "90", "5", "已记录 37 / 37 行  可以角度补偿"},
             Case{39, "-90", "90", "5", "已记录 39 / 37 行  多出 2 行"},
             // Read as the upload reads the boxes.
             Case{1, " -90 ", "9e1", "5abc", "已记录 1 / 37 行  下一角度: -85"},
             Case{3, "-90", "90", "2.5", "已记录 3 / 73 行  下一角度: -82.5"},
             // Steps that are no exact binary fraction: the sum's last bit
             // does not show, and the whole number of steps is found.
             Case{3, "-90", "90", "0.1", "已记录 3 / 1801 行  下一角度: -89.7"},
             Case{3, "0", "0.3", "0.1", "已记录 3 / 4 行  下一角度: 0.3"},
             Case{1, "-5", "5", "5", "已记录 1 / 3 行  下一角度: 0"},
             Case{0, "10", "10", "5", "已记录 0 / 1 行  下一角度: 10"},
             // Ranges that ask for no whole number of lines.
             Case{5, "-90", "90", "7", "已记录 5 行  角度范围不是步长的整数倍"},
             Case{5, "-90", "90", "0", "已记录 5 行  步长必须大于 0"},
             Case{5, "-90", "90", "", "已记录 5 行  步长必须大于 0"},
             Case{5, "-90", "90", "-5", "已记录 5 行  步长必须大于 0"},
             Case{5, "90", "-90", "5", "已记录 5 行  终点小于起点"},
             Case{5, "-90", "1e400", "5", "已记录 5 行  起点、终点或步长不是有限数"},
             Case{5, "-90", "90", "1e-5", "已记录 5 行  步长太小, 行数超过标定文件上限"},
             // A file that cannot be read.
             Case{std::nullopt, "-90", "90", "5", "已记录 ? 行  标定文件无法读取"},
         }) {
        EXPECT_EQ(captureProgressText(c.rows, c.start, c.finish, c.step), c.expected)
            << c.start << " " << c.finish << " " << c.step;
    }
}

// The progress says a file is complete exactly when the solver takes it: a
// file of the rows asked for solves, one more or one fewer fails.
TEST(RowsAskedFor, AgreesWithTheSolver) {
    struct Case {
        double start, finish, step;
    };
    const TestFolder folder;
    for (const Case& c : {Case{-90, 90, 5}, Case{-90, 90, 2.5}, Case{0, 1.2, 0.1},
                          Case{-180, 180, 10}, Case{0.3, 2.1, 0.15}}) {
        const RowsAskedFor asked = rowsAskedFor(c.start, c.finish, c.step);
        ASSERT_TRUE(asked.problem.empty()) << c.start << " " << c.finish << " " << c.step;
        for (const std::size_t rows : {asked.rows - 1, asked.rows, asked.rows + 1}) {
            std::string lines;
            for (std::size_t k = 0; k < rows; ++k) {
                lines += "1     X " + std::to_string(1000 + 7 * k * k) + " Y " +
                         std::to_string(2000 + 13 * k) + " \r\n";
            }
            const fs::path file = folder.write("rows.txt", lines);
            ChebyshevSolver solver;
            SolverMatrix matrix;
            std::string version;
            const SolveStatus solved =
                solver.solve(2, matrix, version, file, c.start, c.finish, c.step);
            EXPECT_EQ(solved.ok(), rows == asked.rows)
                << c.start << " " << c.finish << " " << c.step << ", " << rows << " rows";
        }
    }
}

TEST(CountCaptureRows, LinesAsTheSolverNumbersThem) {
    const TestFolder folder;
    struct Case {
        std::string_view name, bytes;
        std::size_t rows;
    };
    for (const Case& c : {
             Case{"empty.txt", "", 0},
             Case{"crlf.txt", "1     X 1 Y 2 \r\n2     X 3 Y 4 \r\n", 2},
             Case{"lf.txt", "1 X 1 Y 2\n2 X 3 Y 4\n", 2},
             Case{"unended.txt", "1     X 1 Y 2 \r\n2     X 3 Y 4 ", 2},
             Case{"blank.txt", "\r\n", 1},
         }) {
        EXPECT_EQ(countCaptureRows(folder.write(std::string(c.name), std::string(c.bytes))), c.rows)
            << c.name;
    }
    // Choosing a file does not create it.
    EXPECT_EQ(countCaptureRows(folder.path() / "not-yet.txt"), 0u);
}

TEST(CountCaptureRows, AFileThatIsNoPlainFileIsNotCounted) {
    const TestFolder folder;
    const fs::path target = folder.write("target.txt", "1     X 1 Y 2 \r\n");
    fs::create_symlink(target, folder.path() / "link.txt");
    fs::create_directory(folder.path() / "folder.txt");
    ASSERT_EQ(::mkfifo((folder.path() / "fifo.txt").c_str(), 0600), 0);
    for (const char* name : {"link.txt", "folder.txt", "fifo.txt"}) {
        EXPECT_EQ(countCaptureRows(folder.path() / name), std::nullopt) << name;
    }
}

} // namespace
} // namespace compass::testing
