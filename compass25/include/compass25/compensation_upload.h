#pragma once

#include "link/port_writer.h"
#include "protocol25/telemetry.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace compass {

class CompensationSolverRegistry;

// The file dialogs of the factory procedure, so that tests can answer them
// with a chosen path or a cancel.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Empty on a cancel.
    virtual std::optional<std::filesystem::path> chooseSaveFile(std::string_view title,
                                                                std::string_view filter) = 0;
    virtual std::optional<std::filesystem::path> chooseOpenFile(std::string_view title,
                                                                std::string_view filter) = 0;
};

// What a factory step asks of the window's labels; an empty optional leaves
// the label as it is.
struct FactoryLabels {
    std::optional<std::string> label21; // capture problems
    std::optional<std::string> label23; // the solver's version text
};

// The factory capture of raw samples and the upload of the 26
// angle-compensation coefficients (Command6, Command7, Command8).
class CompensationUpload {
public:
    CompensationUpload(PortWriter& port, FileDialogs& dialogs,
                       CompensationSolverRegistry& solvers);

    void chooseCaptureFile(); // Command6
    void requestCapture();    // Command7

    // Called for every accepted frame, after the frame record line.
    FactoryLabels captureSample(const TelemetryReading& reading);

    // Command8. `deviceAddress` is the address at the click; the range texts
    // are those of Text6, Text4 and Text5.
    FactoryLabels uploadCompensation(std::uint8_t deviceAddress, std::string_view startText,
                                     std::string_view finishText, std::string_view stepText);

    bool captureRequested() const { return captureRequested_; }
    const std::filesystem::path& chosenFile() const { return chosenFile_; }

private:
    PortWriter& port_;
    FileDialogs& dialogs_;
    CompensationSolverRegistry& solvers_;
    std::optional<int> captureCounter_; // no number until a file has been chosen
    bool captureRequested_ = false;
    std::filesystem::path chosenFile_;
};

} // namespace compass
