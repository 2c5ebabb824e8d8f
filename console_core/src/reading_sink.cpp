#include "console_core/reading_sink.h"

#include <algorithm>

namespace compass {

void ReadingStream::add(ReadingSink& sink) {
    if (std::find(sinks_.begin(), sinks_.end(), &sink) == sinks_.end()) {
        sinks_.push_back(&sink);
    }
}

void ReadingStream::remove(ReadingSink& sink) {
    std::erase(sinks_, &sink);
}

void ReadingStream::accepted(const AcceptedReading& reading) const {
    for (ReadingSink* sink : sinks_) {
        sink->accepted(reading);
    }
}

void ReadingStream::rejected(const RejectedRead& read) const {
    for (ReadingSink* sink : sinks_) {
        sink->rejected(read);
    }
}

void ReadingStream::portChanged(const PortNews& news) const {
    for (ReadingSink* sink : sinks_) {
        sink->portChanged(news);
    }
}

void ReadingStream::calibrationStarted(CalibrationKind kind) const {
    for (ReadingSink* sink : sinks_) {
        sink->calibrationStarted(kind);
    }
}

void ReadingStream::calibrationEnded(CalibrationKind kind) const {
    for (ReadingSink* sink : sinks_) {
        sink->calibrationEnded(kind);
    }
}

void ReadingStream::recordWritten(const RecordNews& news) const {
    for (ReadingSink* sink : sinks_) {
        sink->recordWritten(news);
    }
}

void ReadingStream::sent(const SentCommand& command) const {
    for (ReadingSink* sink : sinks_) {
        sink->sent(command);
    }
}

} // namespace compass
