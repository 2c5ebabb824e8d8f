/*
 * Turns the status byte of an accepted frame into the calibration messages of the window, and
 * serves a waiting factory capture on the way. What it reacts to is set elsewhere:
 * Console25::applyAfterSend raises softIronWatch_ or hardIronWatch_ once an end command has gone
 * out and clears resultReported_. The watches stay raised after a result, so that flag is what
 * keeps the report to one entry for each calibration ended.
 */
#include "compass25/calibration_watch.h"

#include "compass25/console25.h"
#include "compass25/console25_texts.h"
#include "console_common/number_text.h"
#include "protocol25/telemetry.h"

#include <string>

namespace compass {

namespace text = console25_text;

void CalibrationWatch::accepted(const AcceptedReading& reading) {
    const TelemetryReading& r = *reading.own<TelemetryReading>();
    Console25& c = console_;

    // A status-171 frame has the sample count in byte 3, not the address:
    // the address stays as it was.
    if (r.carriesAddress()) {
        c.deviceAddress_ = r.address;
    }

    // A capture waits for a reading a module can send.
    if (c.factory_ && c.factory_->captureRequested() && isPlausible(reading.reading)) {
        c.applyFactoryLabels(c.factory_->captureSample(r));
        c.updateCaptureProgress();
    }

    if (c.softIronWatch_) {
        bool result = true;
        // A status outside these three leaves the line as it is, so the "computing" text stands
        // until a result arrives.
        switch (r.status) {
        case static_cast<std::uint8_t>(CalibrationStatus::SoftIronFailed):
            c.showCalibration(text::kSoftIronFailed);
            break;
        case static_cast<std::uint8_t>(CalibrationStatus::SoftIronTooFewSamples):
            c.showCalibration(text::kTooFewSamples);
            break;
        case static_cast<std::uint8_t>(CalibrationStatus::SoftIronDone):
            c.showCalibration(text::kSoftIronDone);
            c.softIronFigures_.visible = true;
            c.softIronFigures_.text = std::string(text::kSampleCount) + " " +
                                      formatPlain(r.calFrameCount) + std::string(text::kScore) +
                                      " " + formatPlain(r.calScore);
            break;
        default:
            result = false;
            break;
        }
        // Every frame repeats the result; the report takes it once.
        if (result && !c.resultReported_) {
            c.resultReported_ = true;
            // Figures are passed for a finished run alone: the resets hide softIronFigures_
            // without emptying its text, so after a failure it may still hold those of an earlier
            // run.
            c.writeCalibrationReport(
                kReportSoftIron, r.status,
                r.status == static_cast<std::uint8_t>(CalibrationStatus::SoftIronDone)
                    ? c.softIronFigures_.text
                    : std::string());
        }
    }
    if (c.hardIronWatch_ &&
        r.status == static_cast<std::uint8_t>(CalibrationStatus::HardIronDone)) {
        c.showCalibration(text::kHardIronDone);
        if (!c.resultReported_) {
            c.resultReported_ = true;
            c.writeCalibrationReport(kReportHardIron, r.status, {});
        }
    }
}

} // namespace compass
