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
    void setSettings(const std::string& settings) override { settings_ = settings; }
    std::string settings() const override { return settings_; }
    void setLostHandler(std::function<void()>) override {}
    std::int16_t available() override { return 0; }
    ByteBuffer takeAll() override { return {}; }
    bool write(const ByteBuffer&) override { return false; }

private:
    std::string settings_ = "9600,N,8,1";
};

} // namespace compass::fuzz
