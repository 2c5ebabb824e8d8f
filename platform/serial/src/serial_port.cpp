#include "platform/serial/serial_port.h"

#include <QMetaObject>
#include <QObject>
#include <utility>

// What the serial port does alike on every system; opening, setting up,
// writing and closing the line are each system's own (posix/, win32/).
namespace compass {

namespace {

// The reads of a line reach the handlers in batches, at most this often: a
// window draws them no more than 25 times a second, and one wake of its thread
// for each batch instead of each frame spares it most of its wakeups. A little
// longer than the draw interval, so that a batch finds its draw due. The
// reads keep the times they came at; only their handling waits.
constexpr std::chrono::milliseconds kHandOnInterval{42};

} // namespace

SerialPort::SerialPort() : SerialPort(PortResolver(PortResolver::defaultPortsFolder())) {}

SerialPort::SerialPort(PortResolver resolver)
    : resolver_(std::move(resolver)), events_(std::make_unique<QObject>()) {}

SerialPort::~SerialPort() {
    lost_ = {};
    read_ = {};
    close();
}

void SerialPort::startReader() {
    const unsigned session = session_;
    reader_ = std::make_unique<LineReader>(
        descriptor_, settings_.baud,
        [this, session] {
            // On the reader's thread: the news goes to the port's own thread.
            QMetaObject::invokeMethod(
                events_.get(), [this, session] { deliver(session); }, Qt::QueuedConnection);
        },
        LineReader::kDefaultQueueLimit, ReadSettler::kDefaultBound, kHandOnInterval);
}

void SerialPort::setReadHandler(std::function<void(LineRead)> handler) {
    read_ = std::move(handler);
}

void SerialPort::setLostHandler(std::function<void()> handler) {
    lost_ = std::move(handler);
}

void SerialPort::deliver(unsigned session) {
    if (session != session_ || !reader_) {
        return;
    }
    std::deque<LineRead> reads = reader_->take();
    const bool failed = reader_->failure().has_value();
    for (LineRead& read : reads) {
        if (session != session_) {
            return; // a handler closed the port: the rest belongs to that open
        }
        if (read_) {
            read_(std::move(read));
        }
    }
    if (failed && session == session_) {
        close();
        if (lost_) {
            lost_();
        }
    }
}

} // namespace compass
