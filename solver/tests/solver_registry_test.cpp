#include "solver/solver_registry.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace compass {
namespace {

class CountingSolver : public CompensationSolver {
public:
    explicit CountingSolver(int serial) : serial_(serial) {}
    SolveStatus solve(std::int32_t, SolverMatrix&, std::string& version,
                      const std::filesystem::path&, double, double, double) override {
        version = std::to_string(serial_);
        return SolveStatus::success();
    }

private:
    int serial_;
};

// The empty path and zero range are fine here because CountingSolver ignores them. Asking for two
// results matches a call that wants the version.
std::string versionOf(CompensationSolver& solver) {
    SolverMatrix matrix;
    std::string version;
    EXPECT_TRUE(solver.solve(2, matrix, version, {}, 0, 0, 0).ok());
    return version;
}

TEST(CompensationSolverRegistry, EveryCreateMakesAFreshInstance) {
    CompensationSolverRegistry registry;
    int made = 0;
    // The factory counts through a reference to made, so it may run only while that variable
    // lives. Versions "1" and "2" below prove one factory call per create, with no instance
    // shared.
    registry.add(kCompensationSolverClassId,
                 [&made] { return std::make_unique<CountingSolver>(++made); });
    const auto first = registry.create(kCompensationSolverClassId);
    const auto second = registry.create(kCompensationSolverClassId);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(versionOf(*first), "1");
    EXPECT_EQ(versionOf(*second), "2");
}

TEST(CompensationSolverRegistry, ClassIdentifiersIgnoreCase) {
    CompensationSolverRegistry registry;
    // Registered in lower case and looked up through the constant; version 7 shows that this entry
    // answered.
    registry.add("{37f37565-4ff7-471e-8d2f-bb45a854af14}",
                 [] { return std::make_unique<CountingSolver>(7); });
    const auto solver = registry.create(kCompensationSolverClassId);
    ASSERT_NE(solver, nullptr);
    EXPECT_EQ(versionOf(*solver), "7");
}

TEST(CompensationSolverRegistry, AddReplacesAnEarlierEntry) {
    CompensationSolverRegistry registry;
    registry.add(kCompensationSolverClassId, [] { return std::make_unique<CountingSolver>(1); });
    registry.add(kCompensationSolverClassId, [] { return std::make_unique<CountingSolver>(2); });
    // Version "2" means the later factory took the place of the first.
    EXPECT_EQ(versionOf(*registry.create(kCompensationSolverClassId)), "2");
}

TEST(CompensationSolverRegistry, WhatCannotBeMadeIsNull) {
    CompensationSolverRegistry registry;
    EXPECT_EQ(registry.create(kCompensationSolverClassId), nullptr) << "nothing registered";

    // Three ways to fail: a factory that throws, one that returns null, and no factory at all. The
    // exception must stay inside create, or the test would end here.
    registry.add("{00000000-0000-0000-0000-000000000001}",
                 []() -> std::unique_ptr<CompensationSolver> {
                     throw std::runtime_error("component broken");
                 });
    registry.add("{00000000-0000-0000-0000-000000000002}", [] { return nullptr; });
    registry.add("{00000000-0000-0000-0000-000000000003}", nullptr);
    EXPECT_EQ(registry.create("{00000000-0000-0000-0000-000000000001}"), nullptr);
    EXPECT_EQ(registry.create("{00000000-0000-0000-0000-000000000002}"), nullptr);
    EXPECT_EQ(registry.create("{00000000-0000-0000-0000-000000000003}"), nullptr);
}

TEST(SolverMatrix, IsIndexedFromOne) {
    SolverMatrix matrix(2, 3);
    EXPECT_TRUE(matrix.set(1, 1, 1.5));
    EXPECT_TRUE(matrix.set(2, 3, -4.0));
    EXPECT_EQ(matrix.at(1, 1), 1.5);
    EXPECT_EQ(matrix.at(2, 3), -4.0);
    // A cell that was never set reads as zero, unlike a cell outside the matrix, which has no
    // value.
    EXPECT_EQ(matrix.at(1, 2), 0.0);
    // One step outside each edge of the 2 by 3 matrix: row 0, column 0, row 3 and column 4.
    for (const auto& [row, column] :
         {std::pair{0, 1}, std::pair{1, 0}, std::pair{3, 1}, std::pair{1, 4}}) {
        EXPECT_FALSE(matrix.at(row, column).has_value()) << row << "," << column;
        EXPECT_FALSE(matrix.set(row, column, 9.0)) << row << "," << column;
    }
    EXPECT_FALSE(SolverMatrix().at(1, 1).has_value());
    // A negative size gives a matrix without cells.
    EXPECT_FALSE(SolverMatrix(-1, 5).at(1, 1).has_value());
}

} // namespace
} // namespace compass
