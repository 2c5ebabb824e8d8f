#pragma once

#include "console_common/bytes.h"
#include "link/serial_link.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace compass::testing {

// A serial port in memory: each feed is one finished read of the line, handed
// to the read handler at once while the port is open; writes are kept, and an
// open succeeds or fails as the test says.
class FakeLink : public SerialLink {
public:
    OpenResult nextOpen; // the result of every open from now on
    // What the port's name leads to now, for a reopen of the device the port
    // was open on (a look after a loss, the rate search's next rate).
    enum class Under { Same, Gone, Another };
    Under underTheName = Under::Same;
    int reopens = 0;
    std::vector<std::int16_t> openedNumbers; // every number an open was tried with
    std::vector<ByteBuffer> written;
    std::vector<LineSettings> settingsApplied; // every setSettings, in order

    // One read from the device; a closed port reads nothing.
    void feed(const ByteBuffer& bytes) {
        if (open_ && read_) {
            read_(LineRead{bytes, {}, {}, false});
        }
    }

    // One read whose last byte arrived at `at`.
    void feedAt(const ByteBuffer& bytes, LineClock::time_point at) {
        if (open_ && read_) {
            read_(LineRead{bytes, at, at, false});
        }
    }

    // Open or closed without an open.
    void forceOpen(bool open) { open_ = open; }
    // The device goes away while open.
    void unplug() {
        open_ = false;
        underTheName = Under::Gone;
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
    OpenResult reopen(std::int16_t portNumber, const KeptDevice&) override {
        ++reopens;
        switch (underTheName) {
        case Under::Same:
            return open(portNumber);
        case Under::Gone:
            return {PortFailure::NotFound, {}};
        case Under::Another:
            return {PortFailure::AnotherDevice, {}};
        }
        return {PortFailure::Other, {}};
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    void setSettings(const LineSettings& settings) override {
        settings_ = settings;
        settingsApplied.push_back(settings);
    }
    LineSettings settings() const override { return settings_; }
    void setReadHandler(std::function<void(LineRead)> handler) override {
        read_ = std::move(handler);
    }
    void setLostHandler(std::function<void()> handler) override { lost_ = std::move(handler); }

    bool write(const ByteBuffer& bytes) override {
        if (!open_) {
            return false;
        }
        written.push_back(bytes);
        return true;
    }

private:
    bool open_ = false;
    LineSettings settings_;
    std::function<void(LineRead)> read_;
    std::function<void()> lost_;
};

} // namespace compass::testing
