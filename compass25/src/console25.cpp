/*
 * Holds the state behind the window and carries out its buttons: it sends commands, follows
 * calibrations, keeps the device address and drives the factory procedure. A button row goes
 * through press, which sends first and changes state afterwards, so a failed send leaves the
 * display as it was. Frames come in through handleFrame, and the sinks added in the constructor,
 * CalibrationWatch among them, work on this object's members. Methods that alter what is shown end
 * in changed(). start sets the opening state, and exit closes the record files last.
 */
#include "compass25/console25.h"

#include "compass25/capture_progress.h"
#include "compass25/console25_texts.h"
#include "console_common/bytes.h"
#include "console_common/number_parse.h"
#include "console_common/number_text.h"
#include "console_common/text_file.h"
#include "platform/utf8_path.h"
#include "protocol25/command_frames.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace compass {

namespace text = console25_text;

namespace {

// Empty when the number in the text does not narrow to a byte; callers then keep the address they
// have.
std::optional<std::uint8_t> addressFromText(std::string_view text) {
    return narrowToByte(parseNumber(text));
}

} // namespace

// factory may be null, and the methods that use it test for that. When present, it is given the
// console's own command port, so its frames take the same way out as those of the buttons.
Console25::Console25(SerialLink& link, std::optional<std::filesystem::path> driveC,
                     LocalTimeSource clock, CompensationUpload* factory)
    : ConsoleCore(link, addressedProtocol(), std::move(driveC), std::move(clock)),
      factory_(factory), addressLine_(text::kAddressDesign) {
    addSink(frameRecord_);
    addSink(calibrationWatch_);
    addSink(readoutsSink_);
    if (factory_) {
        factory_->usePort(commandPort());
    }
    updateCaptureProgress();
}

Console25::~Console25() = default;

void Console25::start() {
    softIronWatch_ = false;
    hardIronWatch_ = false;
    softIronFigures_.visible = false;
    // The address box holds its design text "1" at load, which always narrows.
    deviceAddress_ = addressFromText(addressText_).value_or(deviceAddress_);

    frameRecord_.switchOff();
    startDataRecord();
    changed();
}

void Console25::handleFrame(std::span<const std::uint8_t, kTelemetryFrameLength> frame) {
    takeDecoded(decodeTelemetryFrame(frame), frame, lineNow());
}

std::string_view Console25::checksumErrorText() const {
    return text::kChecksumError;
}

// A missing folder comes back as a failed status, which the caller can report, and not as an
// exception.
IoStatus Console25::appendToDriveC(std::string_view fileName, std::string_view line) const {
    if (!driveC()) {
        return IoStatus::failure("no folder for the record files");
    }
    return appendLine(*driveC() / platform::pathFromUtf8(fileName), line);
}

void Console25::showCalibration(std::string_view text) {
    // The line is shared with capture problems. The source tag lets applyFactoryLabels withdraw a
    // capture problem by its own tag.
    calibrationLine_.show(StatusSource::Calibration, std::string(text));
}

void Console25::press(const CommandButton& button) {
    // Ignored without a message until allowFactoryCal has been called.
    if (button.code == CommandCode::DisableFactoryCal && !factoryCalDisableAllowed_) {
        return;
    }
    // The failure catch: a command that did not go out changes nothing.
    if (!SendCommand(commandPort(), deviceAddress_, button.code)) {
        return;
    }
    applyAfterSend(button.after);
    changed();
}

// Stops waiting for either result. The figures are only hidden; their text remains.
void Console25::resetCalibration() {
    softIronWatch_ = false;
    hardIronWatch_ = false;
    calibrationLine_.clear();
    softIronFigures_.visible = false;
}

// hardIronWatch_ is left alone on purpose of the callers' order: after HardIronEnd, a press of
// ContinuousOutput clears the line, yet a later HardIronDone frame still shows its result.
void Console25::resetSoftIronCalibration() {
    softIronWatch_ = false;
    calibrationLine_.clear();
    softIronFigures_.visible = false;
}

// Runs after the command has gone out. Across these cases at most one watch is raised at a time,
// which is why a single resultReported_ can serve both kinds of calibration.
void Console25::applyAfterSend(AfterSend after) {
    switch (after) {
    case AfterSend::ResetCalibration:
        resetCalibration();
        break;
    case AfterSend::ResetSoftIronCalibration:
        resetSoftIronCalibration();
        break;
    case AfterSend::HardIronStart:
        // The reset empties the calibration line, so it has to come before the new text is shown.
        resetSoftIronCalibration();
        showCalibration(text::kHardIronCollecting);
        hardIronWatch_ = false;
        readings().calibrationStarted(CalibrationKind::HardIron);
        break;
    case AfterSend::HardIronEnd:
        // Without this, the result of a second calibration would be shown but not reported.
        resultReported_ = false;
        readings().calibrationEnded(CalibrationKind::HardIron);
        resetSoftIronCalibration();
        showCalibration(text::kComputing);
        // Raised here and not at the start, so a status seen while samples are still being
        // collected is not taken for the result.
        hardIronWatch_ = true;
        break;
    case AfterSend::SoftIronStart:
        showCalibration(text::kSoftIronCollecting);
        softIronFigures_.visible = false;
        softIronWatch_ = false;
        hardIronWatch_ = false;
        readings().calibrationStarted(CalibrationKind::SoftIron);
        break;
    case AfterSend::SoftIronEnd:
        resultReported_ = false;
        readings().calibrationEnded(CalibrationKind::SoftIron);
        showCalibration(text::kComputing);
        softIronWatch_ = true;
        // A hard-iron result still awaited is given up, since the line now belongs to this run.
        hardIronWatch_ = false;
        break;
    case AfterSend::Nothing:
        break;
    }
}

void Console25::writeAddress() {
    // Nothing goes out unless the address text narrows to a byte, and the
    // address is taken only once the frame went out whole.
    const std::optional<std::uint8_t> newAddress = addressFromText(addressText_);
    if (!newAddress) {
        return;
    }
    // The frame carries both addresses: with the module at 1 and "5" in the box it is encoded from
    // 1 and 5, and later commands go to 5.
    if (!commandPort().write(encodeAddressWriteFrame(deviceAddress_, *newAddress))) {
        return;
    }
    deviceAddress_ = *newAddress;
    changed();
}

void Console25::startRecording() {
    frameRecord_.switchOn();
}

void Console25::allowFactoryCal() {
    factoryCalDisableAllowed_ = true;
    changed();
}

void Console25::chooseCaptureFile() {
    if (factory_) {
        factory_->chooseCaptureFile();
        updateCaptureProgress();
    }
    changed();
}

void Console25::requestCapture() {
    if (factory_) {
        factory_->requestCapture();
        // The upload's outcome was about the capture before this one.
        endNotice(NoticeLife::FactoryStep);
    }
}

// The upload runs to its end inside this call, and its labels are then spread over the status
// line, the notice and the calibration report. The address and range texts are those held at the
// click.
void Console25::uploadCompensation() {
    if (!factory_) {
        return;
    }
    const FactoryLabels labels =
        factory_->uploadCompensation(deviceAddress_, compensationRange_.start,
                                     compensationRange_.finish, compensationRange_.step);
    applyFactoryLabels(labels);
    // The open dialog may have chosen another capture file.
    updateCaptureProgress();
    // A cancelled dialog is no upload: the last outcome stands.
    if (labels.solverNote) {
        // The note has three states: absent for a cancelled dialog, empty for success, and a
        // reason for failure.
        const bool failed = !labels.solverNote->empty();
        uploadOutcome_.text = failed ? std::string(text::kUploadIncomplete) + *labels.solverNote
                                     : std::string(text::kUploadedPrefix) +
                                           std::to_string(kCoefficientCount) +
                                           std::string(text::kUploadedSuffix);
        uploadOutcome_.error = failed;
        // Two outcomes in a row can have the same text; the revision still tells them apart.
        ++uploadOutcome_.revision;
        showNotice(uploadOutcome_.text, failed ? NoticeTone::Alert : NoticeTone::Normal,
                   NoticeLife::FactoryStep);
    }
    if (labels.uploaded) {
        std::string figures;
        for (const float c : *labels.uploaded) {
            // The shortest text that reads back as the same single.
            std::array<char, 32> text{};
            // The local array hides the namespace alias text inside this loop, so the window's
            // texts cannot be named here. No terminator is written, hence the end pointer.
            const auto end = std::to_chars(text.data(), text.data() + text.size(), c).ptr;
            if (!figures.empty()) {
                figures += ' ';
            }
            figures.append(text.data(), end);
        }
        // Uses the outcome text set above: an upload that returns coefficients also returns a
        // note, so the text is that of this upload.
        writeCalibrationReport(kReportCompensation, std::nullopt, std::move(figures), false,
                               uploadOutcome_.text);
    }
    changed();
}

void Console25::updateCaptureProgress() {
    // Without a factory the count is 0, not empty, because an empty count is worded as an
    // unreadable file.
    const std::optional<std::size_t> rows =
        factory_ ? factory_->rowsInChosenFile() : std::optional<std::size_t>(0);
    std::string progress = captureProgressText(rows, compensationRange_.start,
                                               compensationRange_.finish, compensationRange_.step);
    // Called after many steps that may change nothing, so the window is told only when the text
    // differs.
    if (progress != captureProgress_) {
        captureProgress_ = std::move(progress);
        changed();
    }
}

ExitReport Console25::exit() {
    ExitReport report;
    // The empty text adds a blank line to the factory record. Its status also decides below
    // whether a failed archive gets a second attempt.
    report.factoryRecord = appendToDriveC(text::kFactoryRecordFile, "");
    if (const std::optional<DataRecordFile>& record = dataRecord(); !record) {
        report.archive = IoStatus::failure("no data-record file");
    } else {
        report.archive = record->archiveOrDelete();
        // One failure is absorbed: after a failed factory record the rule runs
        // once, after a failed first attempt it is tried once more.
        if (report.factoryRecord && !report.archive) {
            report.archive = record->archiveOrDelete();
        }
    }
    // No frame is shown or recorded once the files are closed.
    finishExit(report);
    return report;
}

void Console25::addressTextChanged(std::string_view text) {
    // Kept as typed; start and writeAddress parse it when they need a number.
    addressText_ = text;
}

void Console25::compensationRangeChanged(const CompensationRange& range) {
    compensationRange_ = range;
    // The number of rows asked for depends on the range, so progress is worded again although the
    // file is unchanged.
    updateCaptureProgress();
}

// Serves both captures, by way of CalibrationWatch, and uploads. Absent fields leave their line
// alone, so the empty labels of a cancelled dialog change nothing.
void Console25::applyFactoryLabels(const FactoryLabels& labels) {
    if (labels.captureProblem) {
        calibrationLine_.show(StatusSource::CaptureProblem, *labels.captureProblem);
    }
    // A version comes with a successful upload and is shown together with its note; a failure has
    // a note alone, which goes to explain without a new status text.
    if (labels.solverVersion) {
        portStatusLine().show(StatusSource::Solver, *labels.solverVersion, labels.solverNote);
    } else if (labels.solverNote) {
        portStatusLine().explain(*labels.solverNote);
    }
    // The line is asked to withdraw only when the labels say the problem is over, and a withdrawal
    // that took nothing down causes no update.
    const bool withdrawn =
        labels.captureProblemOver && calibrationLine_.withdraw(StatusSource::CaptureProblem);
    if (labels.captureProblem || labels.solverVersion || labels.solverNote || withdrawn) {
        changed();
    }
}

} // namespace compass
