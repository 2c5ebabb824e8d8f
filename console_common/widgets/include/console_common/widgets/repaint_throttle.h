#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <cstdint>
#include <functional>

namespace compass {

// When a window draws its state: only after the state's revision has
// changed, at once for a click, and for what the frames change at most once
// every kFrameIntervalMs, since the eye follows no faster and a module can
// send 85 frames a second.
class RepaintThrottle {
public:
    static constexpr int kFrameIntervalMs = 40;

    RepaintThrottle(std::function<std::uint64_t()> revision, std::function<void()> draw);

    // Draws now, unless nothing changed since the last draw.
    void drawNow();
    // The same once kFrameIntervalMs have passed since the last draw and the
    // event in hand is done.
    void drawSoon();
    // Drops a draw that is waiting for its interval.
    void stop();

private:
    std::function<std::uint64_t()> revision_;
    std::function<void()> draw_;
    QTimer waiting_;
    QElapsedTimer sinceDraw_;
    std::uint64_t drawnRevision_ = ~std::uint64_t{0};
};

} // namespace compass
