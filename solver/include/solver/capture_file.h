#pragma once

#include "solver/compensation_solver.h"

#include <cstddef>
#include <filesystem>
#include <vector>

namespace compass {

// The raw X and Y readings of one capture line.
struct CaptureSample {
    double x = 0;
    double y = 0;
};

// Bounds far above any bench run (a capture line a click), so that a file
// that never ends, or a runaway one, fails the solve instead of filling the
// memory.
struct CaptureFileLimits {
    std::size_t bytes = std::size_t{64} << 20;
    std::size_t lines = 1'000'000;
    // A capture line takes a few dozen bytes; a longer one is held only up
    // to this many, line end left out.
    std::size_t lineBytes = 4096;
};

// Every line of the file in order, each of them a capture line such as
// «1     X 1234 Y 5678 »: the counter digits, "X", a number, "Y", a number,
// with blanks between and around them; the numbers are decimal, sign, point
// and exponent allowed. CR LF or LF line ends. A failure names the first
// offending line by its number (also one longer than the line bound), or the
// limit the file passes. The file is
// opened as every file of the consoles is (no link, no FIFO, no device).
SolveStatus readCaptureFile(const std::filesystem::path& file, std::vector<CaptureSample>& samples,
                            const CaptureFileLimits& limits = {});

} // namespace compass
