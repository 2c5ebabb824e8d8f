/*
 * Stands in for a serial port in memory: feed queues bytes that takeAll hands over and empties,
 * and write keeps each buffer in written for the test to compare. Both open and forceOpen act on
 * the one open flag that available and write obey.
 */
#pragma once

#include "console_common/bytes.h"
#include "link/serial_link.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace compass::testing {

// A serial link without a device: bytes fed by the test come in, written
// frames are kept, and the open result is the test's choice.
class FakeLink : public SerialLink {
public:
    OpenResult open(std::int16_t portNumber) override {
        openedNumbers.push_back(portNumber);
        // A refused open leaves the flag as it was, and the port number is noted either way.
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

    std::int16_t available() override {
        // Bytes queued while closed count as 0 here but stay queued.
        return open_ ? static_cast<std::int16_t>(incoming_.size()) : 0;
    }
    ByteBuffer takeAll() override {
        ByteBuffer bytes(incoming_.begin(), incoming_.end());
        incoming_.clear();
        return bytes;
    }
    bool write(const ByteBuffer& bytes) override {
        if (!open_) {
            return false;
        }
        // Only writes on an open link get here, so written lists what really went out.
        written.push_back(bytes);
        return true;
    }

    void feed(const ByteBuffer& bytes) {
        incoming_.insert(incoming_.end(), bytes.begin(), bytes.end());
    }
    void forceOpen(bool open) { open_ = open; }

    OpenResult nextOpen;
    std::vector<std::int16_t> openedNumbers;
    std::vector<ByteBuffer> written;

private:
    bool open_ = false;
    std::string settings_ = "9600,N,8,1";
    std::deque<std::uint8_t> incoming_;
    std::function<void()> lost_;
};

} // namespace compass::testing
