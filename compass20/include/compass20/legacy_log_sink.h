#pragma once

#include "console_core/reading_sink.h"
#include "protocol/reading.h"

#include <cstdint>
#include <string>

namespace compass {

class Console20;

// The log line of one frame: pieces 1 to 16, without the line end, made from
// the reading's numbers with the window's number texts.
std::string legacyLogLine(std::int16_t frameCounter, const CommonReading& reading);

// The log in the data-record file: a numbered line for every good frame, and
// the strip told what the file holds.
class LegacyLogSink final : public ReadingSink {
public:
    explicit LegacyLogSink(Console20& console) : console_(console) {}

    // The number of the next line: 1 again at start.
    void restart() { counter_ = 1; }
    std::int16_t counter() const { return counter_; }
    std::uint64_t lines() const { return lines_; }

    void accepted(const AcceptedReading& reading) override;

private:
    Console20& console_;
    std::int16_t counter_ = 1;
    std::uint64_t lines_ = 0;
};

} // namespace compass
