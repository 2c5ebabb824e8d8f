#pragma once

#include "link/serial_link.h"
#include "logger/read_source.h"

namespace compass::logger {

// The reads of a serial link, as its line reader cut and timed them.
class PortReadSource final : public ReadSource {
public:
    explicit PortReadSource(SerialLink& link) : link_(link) {}

    void start(std::function<void(LineRead)> onRead) override {
        link_.setReadHandler(std::move(onRead));
    }
    void stop() override { link_.setReadHandler({}); }

private:
    SerialLink& link_;
};

} // namespace compass::logger
