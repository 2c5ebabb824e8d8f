/*
 * Keeps a matrix in one flat vector, row after row, behind indexes that start at 1.
 */
#include "solver/solver_matrix.h"

#include <cstddef>

namespace compass {

// A zero or negative size in either direction makes both sizes 0, so no negative number reaches
// the casts and contains() refuses every index.
SolverMatrix::SolverMatrix(int rows, int columns)
    : rows_(rows > 0 && columns > 0 ? rows : 0), columns_(rows > 0 && columns > 0 ? columns : 0),
      values_(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_), 0.0) {}

bool SolverMatrix::contains(int row, int column) const {
    return row >= 1 && row <= rows_ && column >= 1 && column <= columns_;
}

std::optional<double> SolverMatrix::at(int row, int column) const {
    if (!contains(row, column)) {
        return std::nullopt;
    }
    return values_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) +
                   static_cast<std::size_t>(column - 1)];
}

bool SolverMatrix::set(int row, int column, double value) {
    if (!contains(row, column)) {
        return false;
    }
    // The same offset as in at(): with 3 columns, (2, 1) is element 1 * 3 + 0 = 3.
    values_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) +
            static_cast<std::size_t>(column - 1)] = value;
    return true;
}

} // namespace compass
