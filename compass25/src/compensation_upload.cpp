/*
 * Runs the two halves of the factory procedure: gathering bench readings into a capture file, and
 * having a solver turn such a file into coefficients that are sent to the module. Capturing goes
 * from chooseCaptureFile through requestCapture to captureSample, which writes one line for a
 * request. uploadCompensation picks its own file and then sends, solves and sends again. The
 * halves share chosenFile_ and its row count, so a file opened for upload also becomes the one
 * that later captures append to. Results return as FactoryLabels, where an absent field means
 * nothing to show.
 */
#include "compass25/compensation_upload.h"

#include "compass25/capture_progress.h"
#include "compass25/console25_texts.h"
#include "console_common/number_parse.h"
#include "console_common/number_text.h"
#include "console_common/text_file.h"
#include "protocol25/command_frames.h"
#include "solver/solver_registry.h"

#include <array>
#include <cmath>
#include <exception>
#include <limits>

namespace compass {

namespace text = console25_text;

namespace {

// The single-precision value nearest to `value`; empty for a missing element,
// a NaN or a value beyond the single-precision range.
std::optional<float> toSingle(std::optional<double> value) {
    // NaN needs its own test because it compares false with the limit. The limit also stops
    // infinities, and it comes before the cast because converting an out-of-range double to float
    // is undefined.
    if (!value || std::isnan(*value) || std::abs(*value) > std::numeric_limits<float>::max()) {
        return std::nullopt;
    }
    return static_cast<float>(*value);
}

} // namespace

// The counter runs straight into the X, and the trailing space belongs to the line.
std::string captureLine(std::string_view counter, const TelemetryReading& reading) {
    return std::string(counter) + "X " + formatPlain(reading.captureX) + " Y " +
           formatPlain(reading.captureY) + " ";
}

std::string nextCaptureCounter(std::string_view counter) {
    return fixedWidth6(formatPlain(static_cast<long long>(parseNumber(counter)) + 1));
}

CompensationUpload::CompensationUpload(PortWriter& port, FileDialogs& dialogs,
                                       CompensationSolverRegistry& solvers)
    : port_(&port), dialogs_(dialogs), solvers_(solvers) {}

void CompensationUpload::chooseCaptureFile() {
    const auto chosen = dialogs_.chooseSaveFile(text::kSaveDialogTitle, text::kCaptureFileFilter);
    // Cancelling keeps the earlier file, count and counter.
    if (!chosen) {
        return;
    }
    // The file is neither created nor emptied here: the first capture line
    // creates it, or is appended to what it holds.
    chosenFile_ = *chosen;
    rowsInChosenFile_ = countCaptureRows(chosenFile_);
    // The counter restarts at 1 even when the file already holds lines, so it numbers the captures
    // since the choice and not the rows of the file.
    captureCounter_ = fixedWidth6("1");
}

void CompensationUpload::requestCapture() {
    captureRequested_ = true;
    // Forgetting the last problem lets the same one be shown again for this new request.
    reportedProblem_.clear();
}

FactoryLabels CompensationUpload::captureSample(const TelemetryReading& reading) {
    FactoryLabels labels;
    if (!captureRequested_) {
        return labels;
    }
    // A request that fails stays pending and is tried again with a later frame, so a problem is
    // put in the labels once and not again until it changes.
    const auto report = [&](std::string_view problem) {
        if (reportedProblem_ != problem) {
            reportedProblem_ = problem;
            labels.captureProblem = std::string(problem);
        }
        return labels;
    };
    // Both are tested because an upload sets chosenFile_ without starting a counter.
    if (!captureCounter_ || chosenFile_.empty()) {
        return report(text::kNoCaptureFile);
    }
    if (!appendLine(chosenFile_, captureLine(*captureCounter_, reading))) {
        return report(text::kRecordWriteFailed);
    }
    // The counter moves on and the request ends after the line is written; a failed write keeps
    // both, so the retry uses the same number.
    captureCounter_ = nextCaptureCounter(*captureCounter_);
    captureRequested_ = false;
    rowsInChosenFile_ = countCaptureRows(chosenFile_);
    if (!reportedProblem_.empty()) {
        // Tells the window to take the problem down. The clear is needed because a moved-from
        // string has no specified content.
        labels.captureProblemOver = std::move(reportedProblem_);
        reportedProblem_.clear();
    }
    return labels;
}

FactoryLabels CompensationUpload::uploadCompensation(std::uint8_t deviceAddress,
                                                     std::string_view startText,
                                                     std::string_view finishText,
                                                     std::string_view stepText) {
    FactoryLabels labels;
    const auto chosen = dialogs_.chooseOpenFile(text::kOpenDialogTitle, text::kCaptureFileFilter);
    if (!chosen) {
        // Labels without a solverNote mean a cancelled dialog, which Console25 tells apart from
        // the empty note of a success.
        return labels;
    }
    chosenFile_ = *chosen;
    rowsInChosenFile_ = countCaptureRows(chosenFile_);

    const auto failed = [&labels](std::string reason) {
        labels.solverNote = std::move(reason);
        return labels;
    };
    // The coefficient frame goes to the same address as this command, whatever
    // frames arrive later.
    const std::uint8_t address = deviceAddress;
    // This goes out before solving, so the failures below return with the start command sent and
    // no coefficients following it.
    if (!SendCommand(*port_, address, CommandCode::AngleCompStart)) {
        return failed(std::string(text::kUploadCommandNotSent));
    }

    const double start = parseNumber(startText);
    const double finish = parseNumber(finishText);
    const double step = parseNumber(stepText);

    // One instance per upload, released on every way out.
    const std::unique_ptr<CompensationSolver> solver = solvers_.create(kCompensationSolverClassId);
    if (!solver) {
        return failed(std::string(text::kNoSolver));
    }
    SolverMatrix coefficientMatrix;
    std::string solverVersion;
    try {
        const SolveStatus solved =
            solver->solve(2, coefficientMatrix, solverVersion, chosenFile_, start, finish, step);
        if (!solved) {
            return failed(solved.error().empty() ? std::string(text::kSolverFailed)
                                                 : solved.error());
        }
    } catch (const std::exception&) {
        return failed(std::string(text::kSolverFailed));
    }

    std::array<float, kCoefficientCount> coefficients{};
    // The matrix counts from 1, so i = 0 reads element (1, 1). The whole row is converted before
    // anything is written: one unusable element means that no coefficient frame is sent.
    for (int i = 0; i < kCoefficientCount; ++i) {
        const auto value = toSingle(coefficientMatrix.at(1, i + 1));
        if (!value) {
            return failed(std::string(text::kCoefficientNotSingle) + "(1, " +
                          std::to_string(i + 1) + ")");
        }
        coefficients[static_cast<std::size_t>(i)] = *value;
    }
    if (!port_->write(encodeCoefficientFrame(address, coefficients))) {
        return failed(std::string(text::kCoefficientFrameNotSent));
    }
    labels.solverVersion = std::string(text::kSolverVersion) + solverVersion;
    labels.uploaded = coefficients;
    // Present but empty: this marks success and replaces the note of an earlier failure.
    labels.solverNote = std::string();
    return labels;
}

} // namespace compass
