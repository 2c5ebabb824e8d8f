/*
 * Fits the two readings of a capture file against the angle and stores the series coefficients in
 * one matrix row. solve() checks its arguments, loads the samples, compares their number with the
 * angle range, then builds one basis row per sample and fits both readings with a single QR
 * factorisation. The outputs are written only after the last check, so a failed solve leaves the
 * caller's matrix and version text as they were.
 */
#include "solver/chebyshev_solver.h"

#include "solver/capture_file.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace compass {

namespace {

// Fifteen significant digits print 0.1 as 0.1, where seventeen would print 0.10000000000000001.
std::string shortNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// Row k of the basis: T0(u) .. T12(u) by the three-term recurrence.
void setChebyshevRow(Eigen::MatrixXd& basis, Eigen::Index k, double u) {
    // The first two columns seed the recurrence. With u = 0.5 the row starts 1, 0.5, -0.5, -1.
    basis(k, 0) = 1.0;
    basis(k, 1) = u;
    for (Eigen::Index j = 2; j < basis.cols(); ++j) {
        basis(k, j) = 2.0 * u * basis(k, j - 1) - basis(k, j - 2);
    }
}

} // namespace

SolveStatus ChebyshevSolver::solve(std::int32_t resultsWanted, SolverMatrix& coefficientMatrix,
                                   std::string& solverVersion,
                                   const std::filesystem::path& calibrationFile, double start,
                                   double finish, double step) {
    if (resultsWanted < 1 || resultsWanted > 2) {
        return SolveStatus::failure("输出个数须为 1 或 2");
    }
    if (!std::isfinite(start) || !std::isfinite(finish) || !std::isfinite(step)) {
        return SolveStatus::failure("起点、终点或步长不是有限数");
    }
    if (step <= 0) {
        return SolveStatus::failure("步长必须大于 0");
    }

    std::vector<CaptureSample> samples;
    if (SolveStatus read = readCaptureFile(calibrationFile, samples); !read) {
        return read;
    }
    const auto lines = static_cast<double>(samples.size());

    // One line for every angle start, start + step, ..., finish: the range
    // must hold a whole number of steps, one fewer than the lines.
    const double steps = (finish - start) / step;
    // From 0 to 360 by 1 is 360 steps and needs 361 lines. The slack absorbs rounding in the
    // division, and the negated form also turns away a NaN.
    if (!(std::abs(steps - (lines - 1)) <= 1e-9 * std::max(1.0, lines))) {
        return SolveStatus::failure("角度范围与数据行数不符: 从 " + shortNumber(start) + " 到 " +
                                    shortNumber(finish) + " 步长 " + shortNumber(step) +
                                    ", 文件有 " + std::to_string(samples.size()) + " 行");
    }
    // This also keeps the divisor finish - start above zero further down: 13 lines that passed the
    // step check span about 12 positive steps.
    if (samples.size() < static_cast<std::size_t>(kCoefficientsPerReading)) {
        return SolveStatus::failure("数据行数 " + std::to_string(samples.size()) +
                                    " 少于系数个数 " + std::to_string(kCoefficientsPerReading));
    }

    const auto n = static_cast<Eigen::Index>(samples.size());
    Eigen::MatrixXd basis(n, kCoefficientsPerReading);
    Eigen::MatrixXd readings(n, 2);
    for (Eigen::Index k = 0; k < n; ++k) {
        // Multiplying by k, rather than adding step again and again, keeps rounding errors from
        // piling up.
        const double angle = start + static_cast<double>(k) * step;
        // Over 0 to 360, angle 0 gives -1, 90 gives -0.5 and 360 gives 1.
        const double u = (2.0 * angle - start - finish) / (finish - start);
        setChebyshevRow(basis, k, u);
        readings(k, 0) = samples[static_cast<std::size_t>(k)].x;
        readings(k, 1) = samples[static_cast<std::size_t>(k)].y;
    }

    const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(basis);
    if (qr.rank() < kCoefficientsPerReading) {
        return SolveStatus::failure("角度点不足以确定系数");
    }
    const Eigen::MatrixXd coefficients = qr.solve(readings);
    if (!coefficients.allFinite()) {
        return SolveStatus::failure("拟合结果不是有限数");
    }

    coefficientMatrix = SolverMatrix(1, 2 * kCoefficientsPerReading);
    for (int reading = 0; reading < 2; ++reading) {
        for (int j = 0; j < kCoefficientsPerReading; ++j) {
            // Matrix columns count from 1, so c0 of Y lands in column 1 * 13 + 0 + 1 = 14.
            coefficientMatrix.set(1, reading * kCoefficientsPerReading + j + 1,
                                  coefficients(j, reading));
        }
    }
    if (resultsWanted >= 2) {
        solverVersion = std::string(kVersion);
    }
    return SolveStatus::success();
}

} // namespace compass
