/*
 * Passes each reading, port, calibration, command and record event to every registered sink, in
 * the order the sinks were added. All events go through send(), where sending_ tells an outermost
 * call from one made by a sink that is hearing another event. Records reported meanwhile wait in
 * waitingRecords_ until every sink has heard that event.
 */
#include "console_core/reading_sink.h"

#include <algorithm>
#include <utility>

namespace compass {

void ReadingStream::add(ReadingSink& sink) {
    // A sink listed twice would hear each event twice.
    if (std::find(sinks_.begin(), sinks_.end(), &sink) == sinks_.end()) {
        sinks_.push_back(&sink);
    }
}

void ReadingStream::remove(ReadingSink& sink) {
    std::erase(sinks_, &sink);
}

template <typename Call> void ReadingStream::send(Call call) {
    const bool outermost = !sending_;
    sending_ = true;
    for (ReadingSink* sink : sinks_) {
        call(*sink);
    }
    if (!outermost) {
        return;
    }
    // sending_ is still true here, so a record reported while the queue drains joins its end and
    // goes out in a later turn of this loop.
    while (!waitingRecords_.empty()) {
        const RecordNews news = std::move(waitingRecords_.front());
        waitingRecords_.pop_front();
        for (ReadingSink* sink : sinks_) {
            sink->recordWritten(news);
        }
    }
    sending_ = false;
}

void ReadingStream::accepted(const AcceptedReading& reading) {
    send([&](ReadingSink& sink) { sink.accepted(reading); });
}

void ReadingStream::rejected(const RejectedRead& read) {
    send([&](ReadingSink& sink) { sink.rejected(read); });
}

void ReadingStream::portChanged(const PortNews& news) {
    send([&](ReadingSink& sink) { sink.portChanged(news); });
}

void ReadingStream::calibrationStarted(CalibrationKind kind) {
    send([&](ReadingSink& sink) { sink.calibrationStarted(kind); });
}

void ReadingStream::calibrationEnded(CalibrationKind kind) {
    send([&](ReadingSink& sink) { sink.calibrationEnded(kind); });
}

void ReadingStream::recordWritten(const RecordNews& news) {
    if (sending_) {
        waitingRecords_.push_back(news);
        return;
    }
    send([&](ReadingSink& sink) { sink.recordWritten(news); });
}

void ReadingStream::sent(const SentCommand& command) {
    send([&](ReadingSink& sink) { sink.sent(command); });
}

} // namespace compass
