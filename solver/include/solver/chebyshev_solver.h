#pragma once

#include "solver/compensation_solver.h"

namespace compass {

// The built-in solver. The k-th capture line is the reading at the angle
// start + (k - 1) * step, one line for every angle from start to finish. X and
// Y are each fitted by least squares with a Chebyshev series of degree 12,
//     X(a) = c0 T0(u) + c1 T1(u) + ... + c12 T12(u),
//     u = (2a - start - finish) / (finish - start),
// which maps the range onto [-1, 1]. Row 1 of the result holds the 13
// coefficients of X, then the 13 of Y, each from c0 to c12.
class ChebyshevSolver : public CompensationSolver {
public:
    static constexpr int kDegree = 12;
    static constexpr int kCoefficientsPerReading = kDegree + 1;
    // Short enough for Label23: Chebyshev degree 12, version 1.0.
    static constexpr std::string_view kVersion = "Cheb12 1.0";

    SolveStatus solve(std::int32_t resultsWanted, SolverMatrix& coefficientMatrix,
                      std::string& solverVersion, const std::filesystem::path& calibrationFile,
                      double start, double finish, double step) override;
};

} // namespace compass
