#pragma once

#include "console_common/file_dialogs.h"
#include "link/port_writer.h"
#include "protocol25/command_frames.h"
#include "protocol25/telemetry.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace compass {

class CompensationSolverRegistry;

// The capture line without its CR LF: the 6-character counter, "X", the raw
// X value with a space before and after it, "Y", the raw Y value likewise:
// «1     X 1234 Y 5678 ».
std::string captureLine(std::string_view counter, const TelemetryReading& reading);

// The counter after `counter`: its number plus 1, in 6 characters (a longer
// number is cut to its first 6 digits, so 999999 is followed by 100000).
std::string nextCaptureCounter(std::string_view counter);

// What a factory step asks of the window's status lines; an empty optional
// leaves the line as it is.
struct FactoryLabels {
    std::optional<std::string> captureProblem; // for the calibration line
    std::optional<std::string> solverVersion;  // for the port line
    // Why the last upload failed (empty after one that succeeded), for the
    // port line's explanation: the upload ends quietly, but a technician can
    // find out why.
    std::optional<std::string> solverNote;
    // The text of a capture problem that is over.
    std::optional<std::string> captureProblemOver;
    // The coefficients of an upload that went out whole.
    std::optional<std::array<float, kCoefficientCount>> uploaded;
};

// The factory capture of raw samples and the upload of the 26
// angle-compensation coefficients ("创建文件", "记录数据", "角度补偿").
class CompensationUpload {
public:
    CompensationUpload(PortWriter& port, FileDialogs& dialogs, CompensationSolverRegistry& solvers);

    // Where the coefficients go from now on: the console's command port, so
    // that the console hears of them as of every other command.
    void usePort(PortWriter& port) { port_ = &port; }

    void chooseCaptureFile();
    void requestCapture();

    // Called for every accepted frame, after the frame record line. A request
    // that cannot be served (no capture file chosen, the file not writable)
    // stays pending for the next frame and is reported on the calibration
    // line once, until the next capture request or a successful capture.
    FactoryLabels captureSample(const TelemetryReading& reading);

    // "角度补偿". `deviceAddress` is the address at the click; the range texts
    // are those typed beside the button. Every failure ends the upload
    // quietly, its reason only in the port line's tooltip; the version text
    // is shown only once the whole frame went out.
    FactoryLabels uploadCompensation(std::uint8_t deviceAddress, std::string_view startText,
                                     std::string_view finishText, std::string_view stepText);

    bool captureRequested() const { return captureRequested_; }
    const std::filesystem::path& chosenFile() const { return chosenFile_; }
    // The 6-character counter of the next capture line; empty until a capture
    // file has been chosen.
    const std::optional<std::string>& captureCounter() const { return captureCounter_; }
    // The lines in `chosenFile()`, also those it held when it was chosen; 0
    // before a file is chosen, empty when the file cannot be read. Counted
    // when a dialog chooses the file and after each capture line.
    std::optional<std::size_t> rowsInChosenFile() const { return rowsInChosenFile_; }

private:
    PortWriter* port_;
    FileDialogs& dialogs_;
    CompensationSolverRegistry& solvers_;
    std::optional<std::string> captureCounter_; // no number until a file has been chosen
    bool captureRequested_ = false;
    std::filesystem::path chosenFile_;
    std::optional<std::size_t> rowsInChosenFile_ = 0;
    std::string reportedProblem_; // what the line was last told about the waiting request
};

} // namespace compass
