#pragma once

#include "link/line_read.h"
#include "logger/files/output_file.h"
#include "logger/files/raw_file.h"
#include "logger/log_row.h"
#include "logger/row_format.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace compass::logger {

struct LogCounts {
    std::uint64_t reads = 0;
    std::uint64_t accepted = 0;
    std::uint64_t wrongLength = 0;
    std::uint64_t badChecksum = 0;
    // Reads of the wrong length that are as long as another protocol's frame.
    std::uint64_t otherProtocolLength = 0;
    std::uint64_t rows = 0;
    const ProtocolDescription* otherProtocol = nullptr; // the one those reads were as long as
    // Frames that passed the length and checksum but say what no module sends
    // (bytes at a wrong rate), and frames from another address than the run's.
    // Neither counts as accepted.
    std::uint64_t implausible = 0;
    std::uint64_t otherAddress = 0;
};

// Which good frames get a row besides those a module can send from the run's address.
struct FrameFilter {
    bool keepImplausible = false;
    // Only frames of this address; frames that carry none (a soft-iron result) pass.
    std::optional<std::uint8_t> address;
};

// Takes the reads of one run: keeps each in the raw file, checks and decodes
// it, writes its row and hands accepted frames to the publisher. Plain C++,
// driven by whatever delivers the reads.
class Recorder {
public:
    using Publish = std::function<void(const std::string& json)>;

    Recorder(RowLayout layout, RowFormat format, OutputStream rows, ArrivalClock clock);

    void keepRaw(RawWriter raw) { raw_.emplace(std::move(raw)); }
    void publishTo(Publish publish) { publish_ = std::move(publish); }
    void stopAfter(std::uint64_t frames) { frameLimit_ = frames; }
    void filter(FrameFilter filter) { filter_ = filter; }

    // Writes the header row, when the format has one.
    bool begin();
    // False once a file cannot be written (the reason in failure()); the run
    // then ends. Reads after the frame limit are ignored.
    bool take(const LineRead& read);
    // Closes the files; false when that failed.
    bool end();
    // The run failed before it started: files this run made and left empty go.
    void discardUnused();

    bool limitReached() const { return frameLimit_ && counts_.accepted >= *frameLimit_; }
    const LogCounts& counts() const { return counts_; }
    const std::string& failure() const { return failure_; }
    LineClock::time_point started() const { return clock_.start(); }

private:
    bool fail(const std::string& why);
    // Whether a good frame gets a row, counting it.
    bool keep(const DecodedFrame& frame);

    RowLayout layout_;
    RowFormat format_;
    OutputStream rows_;
    ArrivalClock clock_;
    std::optional<RawWriter> raw_;
    Publish publish_;
    std::optional<std::uint64_t> frameLimit_;
    FrameFilter filter_;
    LogCounts counts_;
    std::string failure_;
};

// The progress line: elapsed time, frames, frames a second (as measured over
// the last refresh), rejected reads by kind (and the frames left out, once
// there are any), rows written.
std::string progressLine(const LogCounts& counts, LineClock::duration elapsed,
                         double framesPerSecond);

} // namespace compass::logger
