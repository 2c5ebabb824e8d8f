#pragma once

#include "link/line_read.h"
#include "protocol/protocol_description.h"
#include "protocol/reading.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace compass {

// One good frame as it leaves the console: when its last byte arrived, what
// both protocols say alike, its bytes, and the protocol's own reading for a
// sink that needs more (own<TelemetryReading>() in compass25,
// own<LegacyReading>() in compass20; null for the other type).
class AcceptedReading {
public:
    template <typename Own>
    AcceptedReading(LineClock::time_point arrivedAt, const CommonReading& common, const Own& own,
                    std::span<const std::uint8_t> bytes)
        : arrival(arrivedAt), reading(common), frame(bytes), own_(&own), ownType_(&kTypeTag<Own>) {}
    // A decoded frame, whose own reading the protocol keeps without its type.
    AcceptedReading(LineClock::time_point arrivedAt, const DecodedFrame& decoded,
                    std::span<const std::uint8_t> bytes)
        : arrival(arrivedAt), reading(decoded.common), frame(bytes), decoded_(&decoded.own) {}

    template <typename Own> const Own* own() const {
        if (decoded_ != nullptr) {
            return decoded_->get<Own>();
        }
        return ownType_ == &kTypeTag<Own> ? static_cast<const Own*>(own_) : nullptr;
    }

    LineClock::time_point arrival;
    CommonReading reading;
    std::span<const std::uint8_t> frame;

private:
    // One address per type, the same in every translation unit.
    template <typename T> static constexpr char kTypeTag = 0;

    const void* own_ = nullptr;
    const void* ownType_ = nullptr;
    const OwnReading* decoded_ = nullptr;
};

// A read the console did not take, as the sinks hear of it. Length: not
// exactly one frame long; checksum: one frame long, but its checksum fails.
struct RejectedRead {
    Rejection::Kind kind;
    std::size_t length; // bytes in the read
    LineClock::time_point arrival;
    std::string_view errorText; // what the console shows for it; empty where it shows nothing
    std::span<const std::uint8_t> bytes = {}; // the read as it came
};

// A command that went out whole: its bytes, and when it was written.
struct SentCommand {
    std::span<const std::uint8_t> bytes;
    LineClock::time_point at;
};

enum class PortEvent {
    Opened,      // by a click
    Closed,      // by a click
    Lost,        // the device went away
    Reopened,    // the same device came back and was opened again
    RateChanged, // a new baud rate, open or not
};

struct PortNews {
    PortEvent event;
    int baud; // the line's rate after the event
    LineClock::time_point at;
};

enum class CalibrationKind {
    HardIron, // "开始硬磁标定"
    SoftIron, // "开始软磁标定"
    Turning,  // compass20's "开始转动标定"
};

// The console's record of frames, after a line was written to it or when it
// was switched on.
struct RecordNews {
    std::string fileName;
    std::uint64_t lines; // the lines the file holds
};

// What a part that follows the console's readings hears. Every call comes on
// the window thread, in the order things happened; a sink overrides what it
// wants and must not add or remove sinks from within a call.
class ReadingSink {
public:
    virtual ~ReadingSink() = default;
    virtual void accepted(const AcceptedReading& /*reading*/) {}
    virtual void rejected(const RejectedRead& /*read*/) {}
    virtual void portChanged(const PortNews& /*news*/) {}
    virtual void calibrationStarted(CalibrationKind /*kind*/) {}
    virtual void calibrationEnded(CalibrationKind /*kind*/) {}
    virtual void recordWritten(const RecordNews& /*news*/) {}
    virtual void sent(const SentCommand& /*command*/) {}
};

// The console's readings, sent out once to every sink, in the order the
// sinks were added: the console's own parts first, then the views.
class ReadingStream {
public:
    // A sink already added is not added twice.
    void add(ReadingSink& sink);
    void remove(ReadingSink& sink);

    void accepted(const AcceptedReading& reading);
    void rejected(const RejectedRead& read);
    void portChanged(const PortNews& news);
    void calibrationStarted(CalibrationKind kind);
    void calibrationEnded(CalibrationKind kind);
    // A sink that wrote the record reports it while the stream is still
    // sending something else out: the news waits until that has reached every
    // sink, so no sink hears of a record line before the reading it records.
    void recordWritten(const RecordNews& news);
    void sent(const SentCommand& command);

private:
    template <typename Call> void send(Call call);

    std::vector<ReadingSink*> sinks_;
    bool sending_ = false;
    std::deque<RecordNews> waitingRecords_;
};

} // namespace compass
