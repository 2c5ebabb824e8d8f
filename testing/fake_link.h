#pragma once

#include "console_common/bytes.h"
#include "link/serial_link.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace compass::testing {

// A serial port in memory: bytes fed by the test wait to be taken, writes are
// kept, and an open succeeds or fails as the test says.
class FakeLink : public SerialLink {
public:
    OpenResult nextOpen;                     // the result of every open from now on
    std::vector<std::int16_t> openedNumbers; // every number an open was tried with
    std::vector<ByteBuffer> written;

    // Bytes from the device; they wait until the port is read.
    void feed(const ByteBuffer& bytes) {
        waiting_.insert(waiting_.end(), bytes.begin(), bytes.end());
    }
    std::size_t waitingCount() const { return waiting_.size(); }

    // Open or closed without an open.
    void forceOpen(bool open) { open_ = open; }
    // The device goes away while open.
    void unplug() {
        open_ = false;
        if (lost_) {
            lost_();
        }
    }

    OpenResult open(std::int16_t portNumber) override {
        openedNumbers.push_back(portNumber);
        if (nextOpen.ok()) {
            open_ = true;
        }
        return nextOpen;
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    void setSettings(const std::string& settings) override { settings_ = settings; }
    std::string settings() const override { return settings_; }
    void setLostHandler(std::function<void()> handler) override { lost_ = std::move(handler); }

    // A closed port gives nothing; what waits stays for the next open.
    std::int16_t available() override {
        return open_ ? static_cast<std::int16_t>(waiting_.size()) : std::int16_t{0};
    }
    ByteBuffer takeAll() override {
        if (!open_) {
            return {};
        }
        return std::exchange(waiting_, {});
    }
    bool write(const ByteBuffer& bytes) override {
        if (!open_) {
            return false;
        }
        written.push_back(bytes);
        return true;
    }

private:
    bool open_ = false;
    std::string settings_ = "9600,N,8,1";
    ByteBuffer waiting_;
    std::function<void()> lost_;
};

} // namespace compass::testing
