#include "console_common/widgets/repaint_throttle.h"

#include <algorithm>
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
    // Once the event in hand is done: reads come in batches, and the draw
    // waits for the last of them.
    const qint64 since = sinceDraw_.isValid() ? sinceDraw_.elapsed() : kFrameIntervalMs;
    waiting_.start(static_cast<int>(std::max<qint64>(kFrameIntervalMs - since, 0)));
}

void RepaintThrottle::stop() {
    waiting_.stop();
}

} // namespace compass
