/*
 * Writes each accepted reading as one numbered line of the console's data record. A formatter
 * builds the text, and the sink appends it, reports the outcome to the console and moves its
 * counter on only after a successful write.
 */
#include "compass20/legacy_log_sink.h"

#include "compass20/console20.h"
#include "console_common/number_text.h"
#include "platform/utf8_path.h"

namespace compass {

namespace {

// The counter runs 1 to 32766; 32767 is never written.
constexpr std::int16_t kLastFrameNumber = 32766;

} // namespace

// The sector is chosen from the heading in tenths, while the number beside it comes from the
// reading's own heading value.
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

void LegacyLogSink::accepted(const AcceptedReading& reading) {
    const std::optional<DataRecordFile>& record = console_.dataRecord();
    if (!record) {
        return;
    }
    const std::string line = legacyLogLine(counter_, reading.reading);
    const IoStatus written = record->appendLine(line);
    // Told before the early return, so that the console hears of failures as well as successes.
    console_.noteRecordLine(written);
    if (!written) {
        // The frame stays shown; the counter counts only lines that were written.
        return;
    }
    ++lines_;
    console_.noteRecordKept({platform::utf8Of(record->path().filename()), lines_});
    // Tested before adding: 32766 is followed by 1.
    counter_ =
        counter_ >= kLastFrameNumber ? std::int16_t{1} : static_cast<std::int16_t>(counter_ + 1);
}

} // namespace compass
