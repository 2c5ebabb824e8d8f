#pragma once

#include "solver/solver_matrix.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace compass {

// The class identifier the console creates its solver by.
inline constexpr std::string_view kCompensationSolverClassId =
    "{37F37565-4FF7-471E-8D2F-BB45A854AF14}";

// The outcome of a solve: success, or why it failed.
class [[nodiscard]] SolveStatus {
public:
    static SolveStatus success() { return SolveStatus{}; }
    static SolveStatus failure(std::string message) { return SolveStatus{std::move(message)}; }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return message_; }

private:
    SolveStatus() = default;
    explicit SolveStatus(std::string message) : failed_(true), message_(std::move(message)) {}
    bool failed_ = false;
    std::string message_;
};

// Computes the angle-compensation coefficients from an angle-calibration file.
// One instance serves one upload.
class CompensationSolver {
public:
    virtual ~CompensationSolver() = default;

    // `resultsWanted` counts the outputs to fill, in order: 1 for the matrix
    // alone, 2 for the matrix and the version text. The console asks for 2
    // and reads (1, 1) to (1, 26) of `coefficientMatrix`. The outputs are
    // only meaningful on success.
    virtual SolveStatus solve(std::int32_t resultsWanted, SolverMatrix& coefficientMatrix,
                              std::string& solverVersion,
                              const std::filesystem::path& calibrationFile, double start,
                              double finish, double step) = 0;
};

} // namespace compass
