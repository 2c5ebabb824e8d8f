/*
 * Maps class identifiers to factories that make solvers. add() and create() bring the identifier
 * to the same upper-case key, which is what makes lookups ignore case.
 */
#include "solver/solver_registry.h"

#include "solver/chebyshev_solver.h"

#include <cctype>
#include <exception>

namespace compass {

namespace {

std::string normalized(std::string_view classId) {
    std::string key(classId);
    for (char& c : key) {
        // toupper is undefined for negative values other than EOF, so a char must become unsigned
        // first.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return key;
}

} // namespace

void CompensationSolverRegistry::add(std::string_view classId, Factory factory) {
    factories_[normalized(classId)] = std::move(factory);
}

std::unique_ptr<CompensationSolver>
CompensationSolverRegistry::create(std::string_view classId) const {
    const auto entry = factories_.find(normalized(classId));
    // An empty factory can be registered; it is caught here and treated as a missing entry instead
    // of being called.
    if (entry == factories_.end() || !entry->second) {
        return nullptr;
    }
    try {
        return entry->second();
    } catch (const std::exception&) {
        // A component that cannot be made is reported like a missing one.
        return nullptr;
    }
}

CompensationSolverRegistry builtInSolvers() {
    CompensationSolverRegistry registry;
    registry.add(kCompensationSolverClassId, [] { return std::make_unique<ChebyshevSolver>(); });
    return registry;
}

} // namespace compass
