#pragma once

#include "link/serial_link.h"
#include "logger/timed_read.h"

namespace compass::logger {

// The reads of a serial link, as its line reader cut and timed them.
class PortReadSource final : public ReadSource {
public:
    explicit PortReadSource(SerialLink& link) : link_(link) {}

    void start(std::function<void(TimedRead)> onRead) override {
        link_.setReadHandler([onRead = std::move(onRead)](LineRead read) {
            onRead(TimedRead{std::move(read.bytes), read.lastArrival});
        });
    }
    void stop() override { link_.setReadHandler({}); }

private:
    SerialLink& link_;
};

} // namespace compass::logger
