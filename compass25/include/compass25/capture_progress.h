#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace compass {

// How many capture lines an angle range asks for: one for every angle start,
// start + step, ..., finish, by the solver's rule (the range a whole number of
// steps, within the same rounding). A range that asks for no whole number of
// lines says why instead: a number that is not finite, a step that is not
// positive, a finish before the start, a range that is no whole number of
// steps, more lines than the solver reads.
struct RowsAskedFor {
    std::size_t rows = 0;
    std::string_view problem; // empty when `rows` holds
};
RowsAskedFor rowsAskedFor(double start, double finish, double step);

// The lines of a capture file as the solver numbers them, CR LF or LF ends, a
// last line without its end counted too. A missing file holds none: choosing
// a file does not create it. Empty when the file cannot be read (not a
// regular file, unreadable, beyond the bound far above any bench run).
std::optional<std::size_t> countCaptureRows(const std::filesystem::path& file);

// The progress line beside the capture buttons: «已记录 5 / 37 行  下一角度: -65».
// `rows` are the lines in the chosen file (0 before one is chosen; empty when
// it cannot be read); the range is as typed. Every line of the file counts,
// also those it held when it was chosen: the solver takes the k-th line of
// the file for the k-th angle, whatever its counter says.
std::string captureProgressText(std::optional<std::size_t> rows, std::string_view startText,
                                std::string_view finishText, std::string_view stepText);

} // namespace compass
