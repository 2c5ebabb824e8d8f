#include "compass20/console20.h"

#include "console_common/number_text.h"
#include "console_common/safe_file.h"
#include "console_common/text_file.h"
#include "platform/utf8_path.h"

#include <cstdio>
#include <utility>

namespace compass {

namespace {

// The counter runs 1 to 32766; 32767 is never written.
constexpr std::int16_t kLastFrameNumber = 32766;

} // namespace

std::string legacyLogLine(std::int16_t frameCounter, const CommonReading& reading) {
    const DialStyle& dial = legacyProtocol().dial;
    std::string line = fixedWidth6(formatPlain(frameCounter));
    line += "  ";
    line += "罗盘指向：";
    line += "  ";
    line += sectorText(classifyHeading(reading.headingTenths), dial);
    line += "  ";
    line += headingText(dial, reading.heading);
    line += "俯仰：";
    line += " ";
    line += format0_000(reading.tiltX);
    line += "横滚：";
    line += " ";
    line += format0_000(reading.tiltY);
    line += "温度：";
    line += "  ";
    line += formatPlain(reading.temperature);
    return line;
}

Console20::Console20(SerialLink& link, Console20Folders folders, LocalTimeSource clock)
    : ConsoleCore(link, legacyProtocol(), std::move(folders.driveC), std::move(clock)),
      programFiles_(std::move(folders.programFiles)) {
    readoutsSink_.onAccepted = [this](const AcceptedReading& reading) {
        showLegacyReading(reading.reading);
    };
    logSink_.onAccepted = [this](const AcceptedReading& reading) { writeLogLine(reading.reading); };
    addSink(readoutsSink_);
    addSink(logSink_);
}

Console20::~Console20() = default;

void Console20::start() {
    loadCaption();
    const bool logKept = startDataRecord();
    frameCounter_ = 1;
    if (logKept) {
        noteRecordKept({platform::utf8Of(dataRecord()->path().filename()), logLines_});
    }
    changed();
}

void Console20::loadCaption() {
    // Every failure here keeps the design caption. Only one that the caption
    // file's owner would not guess is told, on stderr: a file too long for the
    // one line of a title bar.
    if (!programFiles_) {
        return;
    }
    const std::filesystem::path file =
        *programFiles_ / platform::pathFromUtf8(console20_text::kCaptionFile);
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

void Console20::handleFrame(std::span<const std::uint8_t, kLegacyFrameLength> frame) {
    takeDecoded(decodeLegacy(frame), frame, lineNow());
}

void Console20::takeReading(const DecodedFrame& decoded, std::span<const std::uint8_t> frame,
                            LineClock::time_point arrival) {
    // The readouts, the log and every other sink.
    readings().accepted(
        AcceptedReading(arrival, decoded.common, *decoded.own.get<LegacyReading>(), frame));
}

void Console20::showLegacyReading(const CommonReading& reading) {
    readouts_.tiltP = format0_000(reading.tiltY);
    readouts_.tiltR = format0_000(reading.tiltX);
    showReading(readouts_, reading);
    changed();
}

void Console20::writeLogLine(const CommonReading& reading) {
    const std::optional<DataRecordFile>& record = dataRecord();
    if (!record) {
        return;
    }
    const std::string line = legacyLogLine(frameCounter_, reading);
    const IoStatus written = record->appendLine(line);
    noteRecordLine(written);
    if (!written) {
        // The frame stays shown; the counter counts only lines that were written.
        return;
    }
    ++logLines_;
    noteRecordKept({platform::utf8Of(record->path().filename()), logLines_});
    frameCounter_ = frameCounter_ >= kLastFrameNumber
                        ? std::int16_t{1}
                        : static_cast<std::int16_t>(frameCounter_ + 1);
}

void Console20::press(const LegacyButton& button) {
    if (!button.enabled) {
        return;
    }
    // Three of the buttons also start a timer of the design that never stops,
    // so that step has nothing to do here.
    sendLegacyCommand(button.code);
}

bool Console20::sendLegacyCommand(CommandCode code) {
    if (exited()) {
        return false;
    }
    // A failed write (the port closed) is lost without a word.
    const bool sent = commandPort().write(ByteBuffer{static_cast<std::uint8_t>(code)});
    if (sent && code == CommandCode::HardIronCalStart) {
        readings().calibrationStarted(CalibrationKind::Turning);
    } else if (sent && code == CommandCode::HardIronCalEnd) {
        readings().calibrationEnded(CalibrationKind::Turning);
    }
    return sent;
}

ExitReport Console20::exit() {
    if (exited()) {
        return *exitReport();
    }
    ExitReport report;
    if (const std::optional<DataRecordFile>& record = dataRecord()) {
        report.archive = record->archiveOrDelete();
    }
    finishExit(report);
    link().setLostHandler({});
    link().close();
    return report;
}

} // namespace compass
