/*
 * Writes each accepted reading as one line of text at the end of the record file on the console's
 * drive C, as long as recording is on. Switching on counts the lines the file already holds; after
 * that each append that succeeds raises the count by one. The console is told the outcome of every
 * append, and the new total whenever there is one.
 */
#include "compass25/frame_record_sink.h"

#include "compass25/console25.h"
#include "compass25/console25_texts.h"
#include "console_common/number_text.h"
#include "console_common/text_file.h"
#include "platform/utf8_path.h"
#include "protocol25/description.h"

#include <cstdio>

namespace compass {

namespace text = console25_text;

namespace {

// "YY-MM-DD HH:MM:SS", every field two digits.
std::string recordTimeStamp(const LocalDateTime& t) {
    char buffer[32];
    // %02d sets only a least width, so the year is cut to two digits first: 2025 prints as 25.
    std::snprintf(buffer, sizeof buffer, "%02d-%02d-%02d %02d:%02d:%02d", t.year % 100, t.month,
                  t.day, t.hour, t.minute, t.second);
    return buffer;
}

} // namespace

std::string frameRecordLine(const CommonReading& reading, std::string_view timeStamp) {
    std::string line =
        "指向" + headingLine(addressedProtocol().dial, reading.headingTenths, reading.heading);
    line += "  X轴角度:" + format0_000(reading.tiltX);
    line += "  Y轴角度:" + format0_000(reading.tiltY);
    line += "  温度:" + formatPlain(reading.temperature);
    line += "  时间:";
    line += timeStamp;
    return line;
}

void FrameRecordSink::switchOn() {
    on_ = true;
    // The file goes on from earlier runs: the strip says what it holds. One
    // that cannot be counted is written all the same, without the count.
    if (!counted_ && console_.driveC()) {
        // Set before the count is tried, so a count that fails is not repeated at a later
        // switch-on. With no drive C it stays false, and the next switch-on tries again.
        counted_ = true;
        lines_ = countLines(*console_.driveC() / platform::pathFromUtf8(text::kFrameRecordFile));
        if (lines_) {
            console_.noteRecordKept({std::string(text::kFrameRecordFile), *lines_});
        }
    }
}

void FrameRecordSink::accepted(const AcceptedReading& reading) {
    if (!on_) {
        return;
    }
    const std::string line = frameRecordLine(reading.reading, recordTimeStamp(console_.now()));
    const IoStatus written = console_.appendToDriveC(text::kFrameRecordFile, line);
    console_.noteRecordLine(written);
    // A failed append added no line to count, and without a first count there is no total to
    // raise.
    if (written && lines_) {
        ++*lines_;
        console_.noteRecordKept({std::string(text::kFrameRecordFile), *lines_});
    }
}

} // namespace compass
