#include "compass25/console25.h"

#include "compass25/console25_texts.h"
#include "console_common/bytes.h"
#include "console_common/number_parse.h"
#include "console_common/number_text.h"
#include "console_common/text_file.h"
#include "protocol25/command_frames.h"

#include <cstdio>

namespace compass {

namespace text = console25_text;

namespace {

// "YY-MM-DD HH:MM:SS", every field two digits.
std::string recordTimeStamp(const LocalDateTime& t) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d-%02d-%02d %02d:%02d:%02d", t.year % 100, t.month,
                  t.day, t.hour, t.minute, t.second);
    return buffer;
}

std::optional<std::uint8_t> addressFromText(std::string_view text3) {
    return narrowToByte(parseNumber(text3));
}

} // namespace

Console25::Console25(SerialLink& link, std::optional<std::filesystem::path> driveC,
                     LocalTimeSource clock, FactoryHook* factory)
    : link_(link), driveC_(std::move(driveC)), clock_(std::move(clock)),
      factory_(factory ? *factory : noFactory_), intake_(IntakeSettings::compass25()),
      panel_(link, PortPanelVariant::Compass25),
      banner_(Banner::forVariant(DialVariant::Compass25)), label25_(text::kAddressDesign) {
    link_.setLostHandler([this] { portLost(); });
}

Console25::~Console25() {
    link_.setLostHandler(nullptr);
}

void Console25::start() {
    softIronWatch_ = false;
    hardIronWatch_ = false;
    label24Visible_ = false;
    // Text3 holds its design text "1" at load, which always narrows.
    deviceAddress_ = addressFromText(text3_).value_or(deviceAddress_);

    recordFrames_ = false;
    if (driveC_) {
        record_.emplace(*driveC_);
        noteWrite(record_->start(clock_()));
    } else {
        noteWrite(IoStatus::failure("no folder for the record files"));
    }
    changed();
}

void Console25::pollTick() {
    TickResult result = intake_.tick(link_);
    if (result.lamp == LampAction::Toggle) {
        activityLampRed_ = !activityLampRed_;
        changed();
    }
    switch (result.kind) {
    case TickResult::Kind::Idle:
    case TickResult::Kind::Filling:
        return;
    case TickResult::Kind::WrongLength:
        ++counts_.wrongLength;
        label25_ = result.errorText;
        changed();
        return;
    case TickResult::Kind::Accepted:
        if (result.frame.size() == kTelemetryFrameLength) {
            handleFrame(std::span<const std::uint8_t, kTelemetryFrameLength>(
                result.frame.data(), kTelemetryFrameLength));
        }
        return;
    }
}

void Console25::bannerTick() {
    banner_.tick();
    changed();
}

void Console25::handleFrame(std::span<const std::uint8_t, kTelemetryFrameLength> frame) {
    changed();
    // Steps 1 and 2: a frame with a bad checksum changes nothing else.
    const std::optional<TelemetryReading> decoded = decode(frame);
    if (!decoded) {
        ++counts_.checksumError;
        label25_ = text::kChecksumError;
        return;
    }
    const TelemetryReading& r = *decoded;
    ++counts_.accepted;

    label8_ = hexEcho(frame);

    // Step 4. A status-171 frame has the sample count in byte 3, not the
    // address: the address stays as it was.
    if (r.carriesAddress()) {
        deviceAddress_ = r.address;
    }
    label25_ = std::string(text::kAddressPrefix) + formatPlain(deviceAddress_);

    label3_ = format0_000(r.tiltX);
    label2_ = format0_000(r.tiltY);
    label5_ = format0_0000(r.fieldX);
    label6_ = format0_0000(r.fieldY);
    label7_ = format0_0000(r.fieldZ);
    label4_ = formatPlain(r.temperature);

    showHeading(dial_, DialVariant::Compass25, r.headingTenths, r.heading);

    recordFrame();

    applyFactoryLabels(factory_.onFrame(r));

    if (softIronWatch_) {
        switch (r.status) {
        case static_cast<std::uint8_t>(CalibrationStatus::SoftIronFailed):
            label21_ = text::kSoftIronFailed;
            break;
        case static_cast<std::uint8_t>(CalibrationStatus::SoftIronTooFewSamples):
            label21_ = text::kTooFewSamples;
            break;
        case static_cast<std::uint8_t>(CalibrationStatus::SoftIronDone):
            label21_ = text::kSoftIronDone;
            label24Visible_ = true;
            label24_ = std::string(text::kSampleCount) + " " + formatPlain(r.calFrameCount) +
                       std::string(text::kScore) + " " + formatPlain(r.calScore);
            break;
        default:
            break;
        }
    }
    if (hardIronWatch_ && r.status == static_cast<std::uint8_t>(CalibrationStatus::HardIronDone)) {
        label21_ = text::kHardIronDone;
    }
}

void Console25::recordFrame() {
    if (!recordFrames_) {
        return;
    }
    const std::string line = "指向" + dial_.headingLine + "  X轴角度:" + label3_ +
                             "  Y轴角度:" + label2_ + "  温度:" + label4_ +
                             "  时间:" + recordTimeStamp(clock_());
    const IoStatus status = appendToDriveC(text::kFrameRecordFile, line);
    if (status) {
        ++counts_.recordLines;
    }
    noteWrite(status);
}

IoStatus Console25::appendToDriveC(std::string_view fileName, std::string_view line) const {
    if (!driveC_) {
        return IoStatus::failure("no folder for the record files");
    }
    return appendLine(*driveC_ / std::string(fileName), line);
}

// A record file that cannot be written is said once on Label21; the text
// goes again with the next write that succeeds.
void Console25::noteWrite(const IoStatus& status) {
    if (!status) {
        ++counts_.recordFailures;
        if (!recordFailureShown_) {
            recordFailureShown_ = true;
            label21_ = text::kRecordWriteFailed;
        }
        return;
    }
    if (recordFailureShown_) {
        recordFailureShown_ = false;
        if (label21_ == text::kRecordWriteFailed) {
            label21_.clear();
        }
    }
}

void Console25::press(const CommandButton& button) {
    if (button.code == CommandCode::DisableFactoryCal && !command9Enabled_) {
        return;
    }
    // The failure catch: a command that did not go out changes nothing.
    if (!SendCommand(link_, deviceAddress_, button.code)) {
        return;
    }
    applyAfterSend(button.after);
    changed();
}

void Console25::resetA() {
    softIronWatch_ = false;
    hardIronWatch_ = false;
    label21_.clear();
    label24Visible_ = false;
}

void Console25::resetB() {
    softIronWatch_ = false;
    label21_.clear();
    label24Visible_ = false;
}

void Console25::applyAfterSend(AfterSend after) {
    switch (after) {
    case AfterSend::ResetA:
        resetA();
        break;
    case AfterSend::ResetB:
        resetB();
        break;
    case AfterSend::HardIronStart:
        resetB();
        label21_ = text::kHardIronCollecting;
        hardIronWatch_ = false;
        break;
    case AfterSend::HardIronEnd:
        resetB();
        label21_ = text::kComputing;
        hardIronWatch_ = true;
        break;
    case AfterSend::SoftIronStart:
        label21_ = text::kSoftIronCollecting;
        label24Visible_ = false;
        softIronWatch_ = false;
        hardIronWatch_ = false;
        break;
    case AfterSend::SoftIronEnd:
        label21_ = text::kComputing;
        softIronWatch_ = true;
        hardIronWatch_ = false;
        break;
    case AfterSend::Nothing:
        break;
    }
}

void Console25::writeAddress() {
    // Nothing goes out unless Text3 narrows to a byte, and the address is
    // taken only once the frame went out whole.
    const std::optional<std::uint8_t> newAddress = addressFromText(text3_);
    if (!newAddress) {
        return;
    }
    if (!link_.write(encodeAddressWriteFrame(deviceAddress_, *newAddress))) {
        return;
    }
    deviceAddress_ = *newAddress;
    changed();
}

void Console25::portButton() {
    applyFailureLabel(panel_.click(text2_));
    changed();
}

void Console25::keepDataRecord() {
    if (record_) {
        record_->keep();
    }
}

void Console25::startRecording() {
    recordFrames_ = true;
}

void Console25::allowFactoryCal() {
    command9Enabled_ = true;
    changed();
}

void Console25::chooseCaptureFile() {
    factory_.chooseCaptureFile();
    changed();
}

void Console25::requestCapture() {
    factory_.requestCapture();
}

void Console25::uploadCompensation() {
    applyFactoryLabels(factory_.upload(deviceAddress_, text6_, text4_, text5_));
}

ExitReport Console25::exit() {
    ExitReport report;
    report.factoryRecord = appendToDriveC(text::kFactoryRecordFile, "");
    if (!record_) {
        report.archive = IoStatus::failure("no data-record file");
        return report;
    }
    report.archive = record_->archiveOrDelete();
    // One failure is absorbed: after a failed factory record the rule runs
    // once, after a failed first attempt it is tried once more.
    if (report.factoryRecord && !report.archive) {
        report.archive = record_->archiveOrDelete();
    }
    return report;
}

void Console25::text2Changed(std::string_view text) {
    text2_ = text;
    panel_.text2Changed();
    changed();
}

void Console25::text3Changed(std::string_view text) {
    text3_ = text;
}

void Console25::comboChanged(std::string_view text) {
    panel_.baudTextChanged(text);
}

void Console25::rangeTextChanged(std::string_view name, std::string_view text) {
    if (name == "Text6") {
        text6_ = text;
    } else if (name == "Text4") {
        text4_ = text;
    } else if (name == "Text5") {
        text5_ = text;
    }
}

void Console25::portLost() {
    applyFailureLabel(panel_.deviceLost());
    changed();
}

void Console25::applyFailureLabel(const FailureLabelUpdate& update) {
    if (update.text) {
        label23_ = *update.text;
    }
    if (update.tooltip) {
        label23Tooltip_ = *update.tooltip;
    }
}

void Console25::applyFactoryLabels(const FactoryLabels& labels) {
    if (labels.label21) {
        label21_ = *labels.label21;
    }
    if (labels.label23) {
        label23_ = *labels.label23;
    }
    if (labels.label23Tooltip) {
        label23Tooltip_ = *labels.label23Tooltip;
    }
    // A capture problem that is over leaves Label21, unless the record files
    // report their own failure there in the same words.
    if (labels.label21Withdrawn && label21_ == *labels.label21Withdrawn &&
        !(recordFailureShown_ && label21_ == text::kRecordWriteFailed)) {
        label21_.clear();
        changed();
    }
    if (labels.label21 || labels.label23 || labels.label23Tooltip) {
        changed();
    }
}

} // namespace compass
