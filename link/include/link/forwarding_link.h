#pragma once

#include "link/serial_link.h"

#include <utility>

namespace compass {

// A link that hands every call on to another one: a tool that watches the
// line derives from it and overrides only what it watches.
class ForwardingLink : public SerialLink {
public:
    explicit ForwardingLink(SerialLink& inner) : inner_(inner) {}

    OpenResult open(std::int16_t portNumber) override { return inner_.open(portNumber); }
    void close() override { inner_.close(); }
    bool isOpen() const override { return inner_.isOpen(); }
    void setSettings(const LineSettings& settings) override { inner_.setSettings(settings); }
    LineSettings settings() const override { return inner_.settings(); }
    void setReadHandler(std::function<void(LineRead)> handler) override {
        inner_.setReadHandler(std::move(handler));
    }
    void setLostHandler(std::function<void()> handler) override {
        inner_.setLostHandler(std::move(handler));
    }
    std::string deviceName(std::int16_t portNumber) const override {
        return inner_.deviceName(portNumber);
    }
    std::optional<KeptDevice> openedDevice() const override { return inner_.openedDevice(); }
    OpenResult reopen(std::int16_t portNumber, const KeptDevice& kept) override {
        return inner_.reopen(portNumber, kept);
    }
    bool write(const ByteBuffer& bytes) override { return inner_.write(bytes); }

private:
    SerialLink& inner_;
};

} // namespace compass
