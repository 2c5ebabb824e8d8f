#pragma once

#include "solver/compensation_solver.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace compass {

// Solver components by class identifier (compared without regard to case).
// The window owns one; every create() gives a fresh instance.
class CompensationSolverRegistry {
public:
    using Factory = std::function<std::unique_ptr<CompensationSolver>()>;

    // Replaces an earlier entry under the same identifier.
    void add(std::string_view classId, Factory factory);

    // Null when nothing is registered under the identifier or the factory
    // cannot make an instance.
    std::unique_ptr<CompensationSolver> create(std::string_view classId) const;

private:
    std::map<std::string, Factory> factories_;
};

// The registry with the built-in Chebyshev solver under
// kCompensationSolverClassId.
CompensationSolverRegistry builtInSolvers();

} // namespace compass
