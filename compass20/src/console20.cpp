#include "compass20/console20.h"

#include "console_common/number_text.h"
#include "console_common/text_file.h"
#include "platform/safe_file.h"
#include "platform/standard_streams.h"
#include "platform/utf8_path.h"

#include <utility>

namespace compass {

Console20::Console20(SerialLink& link, Console20Folders folders, LocalTimeSource clock)
    : ConsoleCore(link, legacyProtocol(), std::move(folders.driveC), std::move(clock)),
      programFiles_(std::move(folders.programFiles)) {
    addSink(readoutsSink_);
    addSink(logSink_);
}

Console20::~Console20() = default;

void Console20::start() {
    loadCaption();
    const bool logKept = startDataRecord();
    logSink_.restart();
    if (logKept) {
        noteRecordKept({platform::utf8Of(dataRecord()->path().filename()), logSink_.lines()});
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
            writeText(StandardStream::Error,
                      "compass20: " + read.error() + "; the window keeps its own caption\n");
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
