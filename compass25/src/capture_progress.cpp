/*
 * Works out how far a bench capture has come, by comparing the lines in the capture file with the
 * rows that the typed angle range asks for. captureProgressText joins the two: it takes the count
 * from countCaptureRows, parses the three texts, has rowsAskedFor judge them and words the result.
 * The count comes from the file itself, so lines of earlier sessions are included.
 */
#include "compass25/capture_progress.h"

#include "compass25/console25_texts.h"
#include "console_common/number_parse.h"
#include "platform/safe_file.h"
#include "solver/capture_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace compass {

namespace text = console25_text;

namespace {

// A bench file holds a few dozen lines of a few dozen bytes.
constexpr std::size_t kCountedBytes = std::size_t{4} << 20;

// An angle as the solver's messages write a range: up to 15 digits, no
// trailing zeros, no minus sign on a zero.
std::string angleText(double angle) {
    char buffer[32];
    // Adding 0.0 turns -0.0 into 0.0 and leaves other values alone.
    std::snprintf(buffer, sizeof buffer, "%.15g", angle + 0.0);
    return buffer;
}

} // namespace

RowsAskedFor rowsAskedFor(double start, double finish, double step) {
    // Tested first because a NaN compares false and would slip through the two tests below.
    if (!std::isfinite(start) || !std::isfinite(finish) || !std::isfinite(step)) {
        return {0, text::kRangeNotFinite};
    }
    if (step <= 0) {
        return {0, text::kRangeStepNotPositive};
    }
    if (finish < start) {
        return {0, text::kRangeFinishBeforeStart};
    }
    const double steps = (finish - start) / step;
    // The negated comparison also refuses an infinite or NaN quotient, which a tiny step or an
    // overflowing difference can give, and it bounds the value before the cast to an integer
    // below.
    if (!(steps < static_cast<double>(CaptureFileLimits{}.lines))) {
        return {0, text::kRangeTooManyRows};
    }
    const double whole = std::round(steps);
    // The solver's test for n lines: |steps - (n - 1)| <= 1e-9 * max(1, n).
    if (!(std::abs(steps - whole) <= 1e-9 * std::max(1.0, whole + 1))) {
        return {0, text::kRangeNotWholeSteps};
    }
    // Both ends of the range are rows: 0 to 350 by 10 is 35 steps and 36 rows, and equal ends give
    // one row. 0 to 100 by 30 is 3.33 steps and was refused above.
    return {static_cast<std::size_t>(whole) + 1, {}};
}

std::optional<std::size_t> countCaptureRows(const std::filesystem::path& file) {
    std::error_code error;
    // The link itself is looked at, not its target, so a dangling link goes on to the read instead
    // of passing for a new, empty file.
    if (std::filesystem::symlink_status(file, error).type() ==
        std::filesystem::file_type::not_found) {
        return 0;
    }
    std::string bytes;
    if (!readWithLimit(file, kCountedBytes, bytes)) {
        return std::nullopt;
    }
    const auto ends = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    // A last line without its line end counts too: "a\nb" is two rows, an empty file none.
    return ends + (!bytes.empty() && bytes.back() != '\n' ? 1 : 0);
}

std::string captureProgressText(std::optional<std::size_t> rows, std::string_view startText,
                                std::string_view finishText, std::string_view stepText) {
    std::string progress(text::kProgressRecorded);
    if (!rows) {
        return progress + std::string(text::kProgressUnknownRows) +
               std::string(text::kProgressRows) + std::string(text::kProgressUnreadable);
    }
    const double start = parseNumber(startText);
    const double finish = parseNumber(finishText);
    const double step = parseNumber(stepText);
    const RowsAskedFor asked = rowsAskedFor(start, finish, step);
    progress += std::to_string(*rows);
    if (!asked.problem.empty()) {
        return progress + std::string(text::kProgressRows) + "  " + std::string(asked.problem);
    }
    progress += std::string(text::kProgressOf) + std::to_string(asked.rows) +
                std::string(text::kProgressRows);
    // With 0 to 350 by 10 and 4 rows recorded, the next angle is 0 + 4 * 10 = 40.
    if (*rows < asked.rows) {
        // The k-th line of the file is the reading at start + (k - 1) * step.
        return progress + std::string(text::kProgressNextAngle) +
               angleText(start + static_cast<double>(*rows) * step);
    }
    if (*rows == asked.rows) {
        return progress + std::string(text::kProgressComplete);
    }
    return progress + std::string(text::kProgressExtraPrefix) + std::to_string(*rows - asked.rows) +
           std::string(text::kProgressRows);
}

} // namespace compass
