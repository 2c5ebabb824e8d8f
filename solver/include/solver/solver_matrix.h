#pragma once

#include <optional>
#include <vector>

namespace compass {

// The two-dimensional result of a solver, indexed from 1 in both directions:
// rows 1..rows(), columns 1..columns().
class SolverMatrix {
public:
    SolverMatrix() = default;
    SolverMatrix(int rows, int columns);

    int rows() const { return rows_; }
    int columns() const { return columns_; }

    // Empty when (row, column) lies outside the matrix.
    std::optional<double> at(int row, int column) const;
    // False, and nothing stored, outside the matrix.
    bool set(int row, int column, double value);

private:
    bool contains(int row, int column) const;
    int rows_ = 0;
    int columns_ = 0;
    std::vector<double> values_;
};

} // namespace compass
