/*
 * Drives a callback from a Qt timer, while the pacer has the last word on whether a timeout
 * counts.
 */
#include "link/poll_timer.h"

#include <utility>

namespace compass {

PollTimer::PollTimer(std::function<void()> onTick, int baud)
    : pacer_(baud), onTick_(std::move(onTick)) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(pacer_.timerIntervalMs());
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
        // After a late timeout the next can follow too closely; admit() drops that one.
        if (pacer_.admit(PollPacer::Clock::now()) && onTick_) {
            onTick_();
        }
    });
}

void PollTimer::setLineSettings(std::string_view settings) {
    if (pacer_.setLineSettings(settings)) {
        timer_.setInterval(pacer_.timerIntervalMs());
    }
}

} // namespace compass
