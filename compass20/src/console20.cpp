#include "compass20/console20.h"

#include "console_common/number_text.h"
#include "console_common/safe_file.h"
#include "console_common/text_file.h"

#include <cstdio>
#include <utility>

namespace compass {

namespace {

// The counter runs 1 to 32766; 32767 is never written.
constexpr std::int16_t kLastFrameNumber = 32766;

} // namespace

std::string legacyLogLine(std::int16_t frameCounter, const DialState& dial, std::string_view tiltR,
                          std::string_view tiltP, std::string_view temperature) {
    std::string line = fixedWidth6(formatPlain(frameCounter));
    line += "  ";
    line += "罗盘指向：";
    line += "  ";
    line += dial.sectorText;
    line += "  ";
    line += dial.headingText;
    line += "俯仰：";
    line += " ";
    line += tiltR;
    line += "横滚：";
    line += " ";
    line += tiltP;
    line += "温度：";
    line += "  ";
    line += temperature;
    return line;
}

Console20::Console20(SerialLink& link, Console20Folders folders)
    : link_(link), folders_(std::move(folders)), intake_(IntakeSettings::compass20()),
      panel_(link, PortPanelVariant::Compass20),
      banner_(Banner::forVariant(DialVariant::Compass20)) {
    link_.setReadHandler([this](LineRead read) {
        takeRead(std::move(read.bytes));
        if (afterRead_) {
            afterRead_();
        }
    });
    link_.setLostHandler([this] {
        applyPortUpdate(panel_.deviceLost());
        changed();
    });
}

Console20::~Console20() {
    link_.setReadHandler({});
    link_.setLostHandler({});
}

void Console20::start(const LocalDateTime& now) {
    loadCaption();

    if (folders_.driveC) {
        record_.emplace(*folders_.driveC);
        noteWrite(record_->start(now));
    } else {
        noteWrite(IoStatus::failure("no folder for the data-record file"));
    }

    frameCounter_ = 1;
    changed();
}

void Console20::loadCaption() {
    // Every failure here keeps the design caption. Only one that the caption
    // file's owner would not guess is told, on stderr: a file too long for the
    // one line of a title bar.
    if (!folders_.programFiles) {
        return;
    }
    const std::filesystem::path file = *folders_.programFiles / console20_text::kCaptionFile;
    std::string bytes;
    bool tooLong = false;
    if (IoStatus read = readWithLimit(file, console20_text::kCaptionFileLimit, bytes, &tooLong);
        !read) {
        if (tooLong) {
            std::fprintf(stderr, "compass20: %s; the window keeps its own caption\n",
                         read.error().c_str());
        }
        return;
    }
    const auto lines = decodeLines(bytes);
    if (!lines) {
        return;
    }
    std::string joined;
    for (const std::string& line : *lines) {
        joined += line;
    }
    caption_ = std::move(joined);
}

void Console20::takeRead(ByteBuffer read) {
    if (exited_) {
        return;
    }
    IntakeResult result = intake_.take(std::move(read));
    switch (result.lamp) {
    case LampAction::SetRed:
        lamp_ = ActivityLamp::Red;
        changed();
        break;
    case LampAction::SetTitleBar:
        lamp_ = ActivityLamp::TitleBar;
        changed();
        break;
    case LampAction::None:
    case LampAction::Toggle:
        break;
    }
    ++counts_.reads;
    if (result.kind == IntakeResult::Kind::WrongLength) {
        ++counts_.wrongLength;
    }
    if (result.kind != IntakeResult::Kind::Accepted ||
        result.frame.size() != static_cast<std::size_t>(kLegacyFrameLength)) {
        return;
    }
    ++counts_.accepted;
    readouts_.echo = std::move(result.echo);
    showLegacyFrame(
        std::span<const std::uint8_t, kLegacyFrameLength>(result.frame.data(), kLegacyFrameLength));
}

void Console20::bannerTick() {
    if (exited_) {
        return;
    }
    banner_.tick();
    changed();
}

void Console20::showLegacyFrame(std::span<const std::uint8_t, kLegacyFrameLength> frame) {
    const LegacyReading reading = decodeLegacyFrame(frame);
    readouts_.tiltP = format0_000(reading.tiltP);
    readouts_.tiltR = format0_000(reading.tiltR);
    readouts_.temperature = formatPlain(reading.temperature);
    readouts_.fieldX = format0_0000(reading.fieldX);
    readouts_.fieldY = format0_0000(reading.fieldY);
    readouts_.fieldZ = format0_0000(reading.fieldZ);
    showHeading(dial_, DialVariant::Compass20, reading.headingTenths, reading.heading);
    changed();
    writeLogLine();
}

void Console20::writeLogLine() {
    if (!record_) {
        return;
    }
    const std::string line = legacyLogLine(frameCounter_, dial_, readouts_.tiltR, readouts_.tiltP,
                                           readouts_.temperature);
    const IoStatus written = record_->appendLine(line);
    noteWrite(written);
    if (!written) {
        // The frame stays shown; the counter counts only lines that were written.
        ++counts_.logFailures;
        return;
    }
    ++counts_.logLines;
    frameCounter_ = frameCounter_ >= kLastFrameNumber
                        ? std::int16_t{1}
                        : static_cast<std::int16_t>(frameCounter_ + 1);
}

// A log line that cannot be written is said once on the port line, with why;
// the text goes again with the next line that is written, unless a port
// failure has replaced it in the meantime.
void Console20::noteWrite(const IoStatus& status) {
    if (!status) {
        if (!recordFailureShown_) {
            recordFailureShown_ = true;
            portLine_.show(StatusSource::RecordFailure,
                           std::string(console20_text::kLogWriteFailed), status.error());
            changed();
        }
        return;
    }
    if (recordFailureShown_) {
        recordFailureShown_ = false;
        if (portLine_.withdraw(StatusSource::RecordFailure)) {
            changed();
        }
    }
}

void Console20::press(const LegacyButton& button) {
    if (!button.enabled) {
        return;
    }
    // Command110, Command111 and Command21 also enable Timer3, which never
    // stops, so that step has nothing to do here.
    sendLegacyCommand(button.code);
}

void Console20::sendLegacyCommand(CommandCode code) {
    if (exited_) {
        return;
    }
    // A failed write (the port closed) is lost without a word.
    [[maybe_unused]] const bool sent = link_.write(ByteBuffer{static_cast<std::uint8_t>(code)});
}

void Console20::saveFile() {
    if (exited_ || !record_) {
        return;
    }
    record_->keep();
}

IoStatus Console20::exit() {
    if (exited_) {
        return IoStatus::success();
    }
    exited_ = true;
    exitStatus_ = record_ ? record_->archiveOrDelete() : IoStatus::success();
    link_.setReadHandler({});
    link_.setLostHandler({});
    link_.close();
    return exitStatus_;
}

void Console20::portButton() {
    if (exited_) {
        return;
    }
    applyPortUpdate(panel_.click(portNumberText_));
    changed();
}

void Console20::portNumberChanged(std::string_view text) {
    if (exited_) {
        return;
    }
    portNumberText_ = text;
    panel_.text2Changed();
    changed();
}

void Console20::baudTextChanged(std::string_view text) {
    if (exited_) {
        return;
    }
    panel_.baudTextChanged(text);
}

void Console20::applyPortUpdate(const FailureLabelUpdate& update) {
    if (update.text) {
        // A new text never keeps the explanation of an old one.
        portLine_.show(StatusSource::Port, *update.text, update.tooltip.value_or(std::string{}));
    } else if (update.tooltip) {
        portLine_.explain(*update.tooltip);
    }
}

std::optional<std::filesystem::path> Console20::dataRecordPath() const {
    if (!record_) {
        return std::nullopt;
    }
    return record_->path();
}

} // namespace compass
