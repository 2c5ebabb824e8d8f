#pragma once

#include "console_core/reading_sink.h"
#include "protocol/reading.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace compass {

class Console25;

// The frame record's line of a reading, made from its numbers with the
// window's number texts, without the line end.
std::string frameRecordLine(const CommonReading& reading, std::string_view timeStamp);

// The frame record: a line for every good frame while recording is on, and
// the strip told what the file holds.
class FrameRecordSink final : public ReadingSink {
public:
    explicit FrameRecordSink(Console25& console) : console_(console) {}

    // "停止保存数据": recording on; the first time, the lines the file holds
    // from earlier runs are counted.
    void switchOn();
    void switchOff() { on_ = false; }
    bool on() const { return on_; }

    void accepted(const AcceptedReading& reading) override;

private:
    Console25& console_;
    bool on_ = false;
    // Lines of the file, counted when recording first starts.
    std::optional<std::uint64_t> lines_;
    bool counted_ = false;
};

} // namespace compass
