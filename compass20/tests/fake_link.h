/*
 * Stands in for a serial port so tests can drive both ends by hand. Bytes pass from receive to
 * takeAll through one queue, while successful writes and opened port numbers pile up in public
 * vectors for the test to check. The open flag gates reading and writing.
 */
#pragma once

#include "link/serial_link.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace compass::testing {

// A serial port in memory: bytes pushed in wait to be taken, writes are kept,
// and open succeeds or fails as the test says.
class FakeLink : public SerialLink {
public:
    PortFailure nextOpenFailure = PortFailure::None;
    std::vector<ByteBuffer> writes;
    std::vector<std::int16_t> opened;

    // Works while the port is closed too; the bytes then wait until it is open.
    void receive(const ByteBuffer& bytes) {
        waiting_.insert(waiting_.end(), bytes.begin(), bytes.end());
    }
    std::size_t waitingCount() const { return waiting_.size(); }

    // The device goes away while open.
    void unplug() {
        // The flag drops before the handler runs, so a handler that asks isOpen already sees a
        // closed port. A plain close never calls the handler.
        open_ = false;
        if (lost_) {
            lost_();
        }
    }

    OpenResult open(std::int16_t portNumber) override {
        // The failure stays set until the test resets it, and a failed attempt is not added to
        // opened.
        if (nextOpenFailure != PortFailure::None) {
            return OpenResult{nextOpenFailure, {}};
        }
        open_ = true;
        opened.push_back(portNumber);
        return OpenResult{};
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    void setSettings(const std::string& settings) override { settings_ = settings; }
    std::string settings() const override { return settings_; }
    void setLostHandler(std::function<void()> handler) override { lost_ = std::move(handler); }

    std::int16_t available() override {
        return open_ ? static_cast<std::int16_t>(waiting_.size()) : std::int16_t{0};
    }
    ByteBuffer takeAll() override {
        if (!open_) {
            return {};
        }
        // Returns the whole queue and leaves it empty, so no byte is delivered twice.
        return std::exchange(waiting_, {});
    }
    bool write(const ByteBuffer& bytes) override {
        if (!open_) {
            return false;
        }
        writes.push_back(bytes);
        return true;
    }

private:
    bool open_ = false;
    std::string settings_ = "9600,N,8,1";
    ByteBuffer waiting_;
    std::function<void()> lost_;
};

} // namespace compass::testing
