#pragma once

#include "link/serial_link.h"

// A serial port that is never there: enough for a window state that only
// reads its files.
namespace compass::fuzz {

class ClosedLink : public SerialLink {
public:
    OpenResult open(std::int16_t) override { return {PortFailure::NotFound, {}}; }
    void close() override {}
    bool isOpen() const override { return false; }
    void setSettings(const LineSettings& settings) override { settings_ = settings; }
    LineSettings settings() const override { return settings_; }
    void setReadHandler(std::function<void(LineRead)>) override {}
    void setLostHandler(std::function<void()>) override {}
    bool write(const ByteBuffer&) override { return false; }

private:
    LineSettings settings_;
};

} // namespace compass::fuzz
