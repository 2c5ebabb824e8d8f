#include "console_widgets/repaint_throttle.h"

#include <utility>

namespace compass {

RepaintThrottle::RepaintThrottle(std::function<std::uint64_t()> revision,
                                 std::function<void()> draw)
    : revision_(std::move(revision)), draw_(std::move(draw)) {
    waiting_.setSingleShot(true);
    QObject::connect(&waiting_, &QTimer::timeout, &waiting_, [this] { drawNow(); });
}

void RepaintThrottle::drawNow() {
    const std::uint64_t revision = revision_();
    if (revision == drawnRevision_) {
        return;
    }
    drawnRevision_ = revision;
    sinceDraw_.restart();
    waiting_.stop();
    draw_();
}

void RepaintThrottle::drawSoon() {
    if (revision_() == drawnRevision_ || waiting_.isActive()) {
        return;
    }
    const qint64 since = sinceDraw_.isValid() ? sinceDraw_.elapsed() : kFrameIntervalMs;
    if (since >= kFrameIntervalMs) {
        drawNow();
        return;
    }
    waiting_.start(static_cast<int>(kFrameIntervalMs - since));
}

void RepaintThrottle::stop() {
    waiting_.stop();
}

} // namespace compass
