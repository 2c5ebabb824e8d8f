#pragma once

#include "link/poll_pacer.h"

#include <QTimer>
#include <functional>
#include <string_view>

namespace compass {

// The intake's poll timer (Timer3): a precise Qt timer at the pacer's interval
// whose ticks pass the pacer's guard before they reach the handler.
class PollTimer {
public:
    explicit PollTimer(std::function<void()> onTick, int baud = 9600);

    void start() { timer_.start(); }
    void stop() { timer_.stop(); }
    bool isActive() const { return timer_.isActive(); }

    // Follows the port's line setting; call after every change of it.
    void setLineSettings(std::string_view settings);

    const PollPacer& pacer() const { return pacer_; }

private:
    PollPacer pacer_;
    QTimer timer_;
    std::function<void()> onTick_;
};

} // namespace compass
