#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <chrono>

namespace compass::testing {

// Runs the event loop until `done` holds or `limit` has passed; the result
// says which. The loop sleeps between events, so it costs no CPU of its own.
template <typename Done>
bool pumpEvents(Done done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    if (done()) {
        return true;
    }
    const auto end = std::chrono::steady_clock::now() + limit;
    bool reached = false;
    QEventLoop loop;
    QTimer check;
    check.setInterval(5);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) {
            reached = true;
            loop.quit();
        } else if (std::chrono::steady_clock::now() > end) {
            loop.quit();
        }
    });
    check.start();
    loop.exec();
    return reached;
}

inline void pumpEventsFor(std::chrono::milliseconds span) {
    pumpEvents([] { return false; }, span);
}

} // namespace compass::testing
