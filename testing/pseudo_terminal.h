#pragma once

#include "console_common/bytes.h"

#include <array>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace compass::testing {

// The far end of a serial line: the master side of a pseudo-terminal, whose
// slave device the port under test opens.
class PseudoTerminal {
public:
    PseudoTerminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
            throw std::runtime_error("cannot make a pseudo-terminal");
        }
        std::array<char, 128> name{};
        if (::ptsname_r(master_, name.data(), name.size()) != 0) {
            throw std::runtime_error("pseudo-terminal without a name");
        }
        slave_ = name.data();
    }
    ~PseudoTerminal() { hangUp(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& slave() const { return slave_; }
    int master() const { return master_; }

    void send(const ByteBuffer& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                throw std::runtime_error("cannot write to the pseudo-terminal");
            }
            done += static_cast<std::size_t>(n);
        }
    }

    // What the port wrote, waiting up to `wait` for the first byte.
    ByteBuffer receive(std::chrono::milliseconds wait) {
        ByteBuffer bytes;
        pollfd fd{master_, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(wait.count())) <= 0) {
            return bytes;
        }
        std::array<std::uint8_t, 4096> chunk{};
        ssize_t n = 0;
        while ((n = ::read(master_, chunk.data(), chunk.size())) > 0) {
            bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
        }
        return bytes;
    }

    // The line speed the port set on its side.
    speed_t slaveSpeed() const {
        termios settings{};
        ::tcgetattr(master_, &settings);
        return ::cfgetospeed(&settings);
    }

    // The other side goes away, as when a USB adapter is pulled out.
    void hangUp() {
        if (master_ >= 0) {
            ::close(master_);
            master_ = -1;
        }
    }

private:
    int master_ = -1;
    std::string slave_;
};

} // namespace compass::testing
