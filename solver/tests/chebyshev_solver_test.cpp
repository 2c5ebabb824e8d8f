/*
 * Checks the solver against answers known beforehand. Fixed coefficient lists for X and Y are
 * turned into readings over an angle range, written as a capture file in a temporary folder, and
 * solved with the same range, so the matrix must give the lists back. The failure cases hand the
 * solver arguments or files that do not fit together and compare the exact error text. The last
 * test goes through the registry instead of making the solver directly.
 */
#include "solver/chebyshev_solver.h"
#include "solver/solver_registry.h"
#include "test_folder.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace compass {
namespace {

using Series = std::array<double, ChebyshevSolver::kCoefficientsPerReading>;

// Known coefficients of the kind a bench gives: a large constant term, a
// strong first harmonic, small higher terms of both signs.
constexpr Series kX = {32768.0, 5000.0, -310.5, 120.25, -40.0, 12.5, -6.75,
                       3.0,     -1.5,   0.8,    -0.4,   0.2,   -0.1};
constexpr Series kY = {30000.0, -4200.0, 250.0, -99.5, 33.0,  -11.0, 5.5,
                       -2.25,   1.125,   -0.6,  0.3,   -0.15, 0.05};

// Chebyshev polynomials from their closed form, independent of the solver's
// recurrence.
double series(const Series& c, double u) {
    // T_j(u) = cos(j * acos(u)) holds only for u from -1 to 1. The clamp is needed because
    // rounding can push the last angle outside: 12 * 0.1 is a little more than 1.2, so u ends just
    // above 1, where acos would give NaN and spoil the whole line.
    double sum = 0;
    for (std::size_t j = 0; j < c.size(); ++j) {
        sum += c[j] * std::cos(static_cast<double>(j) * std::acos(std::clamp(u, -1.0, 1.0)));
    }
    return sum;
}

// Seventeen significant digits bring a double back unchanged when it is read again, so the file
// adds no rounding error of its own to the fit. The counter is left-aligned in six characters, as
// in "1     X ".
std::string captureLine(int counter, double x, double y) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "%-6d"
                  "X %.17g Y %.17g \r\n",
                  counter, x, y);
    return text;
}

// Each angle is computed from its index rather than by adding the step again and again, which
// keeps rounding errors from piling up. Start and finish must differ, since their distance is the
// divisor.
std::string syntheticCapture(double start, double finish, double step, int lines) {
    std::string bytes;
    for (int k = 0; k < lines; ++k) {
        const double angle = start + k * step;
        // Maps start to -1 and finish to 1. For -90 to 90, the angle -85 gives (-170 + 90 - 90) /
        // 180, about -0.944.
        const double u = (2 * angle - start - finish) / (finish - start);
        bytes += captureLine(k + 1, series(kX, u), series(kY, u));
    }
    return bytes;
}

// Both ends of the range are measured, so lines is (finish - start) / step + 1: 180 / 5 + 1 = 37
// for the first case.
struct Range {
    const char* name;
    double start;
    double finish;
    double step;
    int lines;
};

class ChebyshevSolverFit : public ::testing::TestWithParam<Range> {};

TEST_P(ChebyshevSolverFit, RecoversTheCoefficientsOfASyntheticCapture) {
    const Range& r = GetParam();
    const testing::TestFolder folder;
    const auto file =
        folder.write("capture.txt", syntheticCapture(r.start, r.finish, r.step, r.lines));

    ChebyshevSolver solver;
    SolverMatrix matrix;
    std::string version;
    const SolveStatus status = solver.solve(2, matrix, version, file, r.start, r.finish, r.step);
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(version, ChebyshevSolver::kVersion);
    ASSERT_EQ(matrix.rows(), 1);
    ASSERT_EQ(matrix.columns(), 26);
    // The single row holds the 13 X coefficients in columns 1 to 13 and the 13 Y coefficients in
    // columns 14 to 26. Matrix columns count from one while the arrays count from zero, hence the
    // offsets.
    for (int j = 0; j < 13; ++j) {
        EXPECT_NEAR(matrix.at(1, j + 1).value(), kX[j], 1e-6) << "X coefficient " << j;
        EXPECT_NEAR(matrix.at(1, j + 14).value(), kY[j], 1e-6) << "Y coefficient " << j;
    }
}

// Thirteen lines for thirteen coefficients leave no spare reading. In doubles 1.2 / 0.1 falls just
// below 12, so a step count that was cut off instead of rounded would expect 12 lines and refuse
// this file.
INSTANTIATE_TEST_SUITE_P(Ranges, ChebyshevSolverFit,
                         ::testing::Values(Range{"DefaultRange", -90, 90, 5, 37},
                                           Range{"FullTurn", 0, 360, 10, 37},
                                           Range{"FewestLinesWithInexactStep", 0, 1.2, 0.1, 13},
                                           Range{"FractionalStep", -45, 45, 7.5, 13}),
                         [](const auto& entry) { return std::string(entry.param.name); });

TEST(ChebyshevSolver, OneResultWantedFillsTheMatrixOnly) {
    const testing::TestFolder folder;
    const auto file = folder.write("capture.txt", syntheticCapture(-90, 90, 5, 37));
    ChebyshevSolver solver;
    SolverMatrix matrix;
    // A marker that the solver would overwrite if it filled in the version although only one
    // result was asked for.
    std::string version = "untouched";
    ASSERT_TRUE(solver.solve(1, matrix, version, file, -90, 90, 5).ok());
    EXPECT_EQ(version, "untouched");
    EXPECT_NEAR(matrix.at(1, 1).value(), kX[0], 1e-6);
}

// The file is made from lines alone; start, finish and step go only to the solver. That is how a
// case sets a range against a file that does not match it.
struct Failure {
    const char* name;
    int lines; // of the synthetic capture over -90..90 step 5 (37 lines)
    std::int32_t resultsWanted;
    double start;
    double finish;
    double step;
    std::string error;
};

class ChebyshevSolverFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(ChebyshevSolverFailure, Fails) {
    const Failure& f = GetParam();
    const testing::TestFolder folder;
    const auto file = folder.write("capture.txt", syntheticCapture(-90, 90, 5, f.lines));
    ChebyshevSolver solver;
    SolverMatrix matrix;
    std::string version;
    const SolveStatus status =
        solver.solve(f.resultsWanted, matrix, version, file, f.start, f.finish, f.step);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.error(), f.error);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Each case must reach the check it is meant for. Twelve lines do agree with 0 to 11 by 1, so only
// the shortage of coefficients can be reported. From -90 to 90 by 7 there are about 25.7 steps,
// which no number of lines can match.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ChebyshevSolverFailure,
    ::testing::Values(Failure{"ZeroStep", 37, 2, -90, 90, 0, "步长必须大于 0"},
                      Failure{"NegativeStep", 37, 2, 90, -90, -5, "步长必须大于 0"},
                      Failure{"NaNStart", 37, 2, kNaN, 90, 5, "起点、终点或步长不是有限数"},
                      Failure{"InfiniteFinish", 37, 2, -90, kInf, 5, "起点、终点或步长不是有限数"},
                      Failure{"InfiniteStep", 37, 2, -90, 90, kInf, "起点、终点或步长不是有限数"},
                      Failure{"OneLineShort", 36, 2, -90, 90, 5,
                              "角度范围与数据行数不符: 从 -90 到 90 步长 5, 文件有 36 行"},
                      Failure{"RangeOneStepShort", 37, 2, -90, 85, 5,
                              "角度范围与数据行数不符: 从 -90 到 85 步长 5, 文件有 37 行"},
                      Failure{"NoWholeNumberOfSteps", 37, 2, -90, 90, 7,
                              "角度范围与数据行数不符: 从 -90 到 90 步长 7, 文件有 37 行"},
                      Failure{"FinishBeforeStart", 37, 2, 90, -90, 5,
                              "角度范围与数据行数不符: 从 90 到 -90 步长 5, 文件有 37 行"},
                      Failure{"FewerLinesThanCoefficients", 12, 2, 0, 11, 1,
                              "数据行数 12 少于系数个数 13"},
                      Failure{"OneAngleRange", 1, 2, 0, 0, 1, "数据行数 1 少于系数个数 13"},
                      Failure{"NoResultsWanted", 37, 0, -90, 90, 5, "输出个数须为 1 或 2"},
                      Failure{"ThreeResultsWanted", 37, 3, -90, 90, 5, "输出个数须为 1 或 2"}),
    [](const auto& entry) { return std::string(entry.param.name); });

TEST(ChebyshevSolver, ABadLineInTheFileFailsTheSolve) {
    const testing::TestFolder folder;
    std::string bytes = syntheticCapture(-90, 90, 5, 37);
    bytes.insert(bytes.find("\r\n") + 2, "exit\r\n");
    // Drops the last line to make up for the inserted one. The search starts three bytes before
    // the end to pass over the final line end and find the one before it. The file keeps 37 lines,
    // so the line count cannot be what fails the solve.
    bytes.erase(bytes.rfind("\r\n", bytes.size() - 3) + 2);
    const auto file = folder.write("capture.txt", bytes);
    ChebyshevSolver solver;
    SolverMatrix matrix;
    std::string version;
    const SolveStatus status = solver.solve(2, matrix, version, file, -90, 90, 5);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "标定文件第 2 行不是采集数据行");
}

TEST(ChebyshevSolver, AMissingFileFailsTheSolve) {
    const testing::TestFolder folder;
    ChebyshevSolver solver;
    SolverMatrix matrix;
    std::string version;
    EXPECT_FALSE(solver.solve(2, matrix, version, folder.path() / "none.txt", -90, 90, 5).ok());
}

TEST(ChebyshevSolver, TheBuiltInRegistryMakesIt) {
    const CompensationSolverRegistry registry = builtInSolvers();
    const auto solver = registry.create(kCompensationSolverClassId);
    ASSERT_NE(solver, nullptr);
    // The cast shows that the registry made this very class and not just some solver.
    EXPECT_NE(dynamic_cast<ChebyshevSolver*>(solver.get()), nullptr);
}

} // namespace
} // namespace compass
