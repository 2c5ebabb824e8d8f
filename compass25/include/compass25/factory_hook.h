#pragma once

#include "compass25/compensation_upload.h"
#include "protocol25/telemetry.h"

#include <cstdint>
#include <string_view>

namespace compass {

// The factory capture and upload as the window drives it: the hidden buttons
// Command6, Command7 and Command8, and step 10 of the per-frame sequence.
class FactoryHook {
public:
    virtual ~FactoryHook() = default;
    virtual void chooseCaptureFile() = 0; // Command6
    virtual void requestCapture() = 0;    // Command7
    // Every accepted frame, after the frame record line.
    virtual FactoryLabels onFrame(const TelemetryReading& reading) = 0;
    // Command8, with the address at the click and the texts of Text6, Text4, Text5.
    virtual FactoryLabels upload(std::uint8_t deviceAddress, std::string_view start,
                                 std::string_view finish, std::string_view step) = 0;
};

// A window without the factory procedure: the buttons and frames do nothing.
class NoFactory final : public FactoryHook {
public:
    void chooseCaptureFile() override {}
    void requestCapture() override {}
    FactoryLabels onFrame(const TelemetryReading&) override { return {}; }
    FactoryLabels upload(std::uint8_t, std::string_view, std::string_view,
                         std::string_view) override {
        return {};
    }
};

// The window's hook onto the factory procedure CompensationUpload.
class CompensationUploadHook final : public FactoryHook {
public:
    explicit CompensationUploadHook(CompensationUpload& upload) : upload_(upload) {}

    void chooseCaptureFile() override { upload_.chooseCaptureFile(); }
    void requestCapture() override { upload_.requestCapture(); }
    FactoryLabels onFrame(const TelemetryReading& reading) override {
        return upload_.captureSample(reading);
    }
    FactoryLabels upload(std::uint8_t deviceAddress, std::string_view start,
                         std::string_view finish, std::string_view step) override {
        return upload_.uploadCompensation(deviceAddress, start, finish, step);
    }

private:
    CompensationUpload& upload_;
};

} // namespace compass
