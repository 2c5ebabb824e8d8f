#pragma once

#include "solver/compensation_solver.h"

#include <filesystem>
#include <vector>

namespace compass {

// The raw X and Y readings of one capture line.
struct CaptureSample {
    double x = 0;
    double y = 0;
};

// Every line of the file in order, each of them a capture line such as
// «1     X 1234 Y 5678 »: the counter digits, "X", a number, "Y", a number,
// with blanks between and around them; the numbers are decimal, sign, point
// and exponent allowed. CR LF or LF line ends. A failure names the first
// offending line by its number.
SolveStatus readCaptureFile(const std::filesystem::path& file, std::vector<CaptureSample>& samples);

} // namespace compass
