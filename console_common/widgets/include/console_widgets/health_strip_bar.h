#pragma once

#include "console_core/health_strip.h"

#include <QWidget>
#include <cstdint>

class QLabel;

namespace compass {

// The health strip under a window's designed controls: the frame rate, the
// counts, a red warning, the notice and, on the right, the record being
// written. Each piece is a label a screen reader reads; the strip as a whole
// names what it shows in its accessible description.
class HealthStripBar : public QWidget {
    Q_OBJECT
public:
    explicit HealthStripBar(QWidget* parent);

    // The strip's height on a window of this font.
    static int heightFor(const QWidget& window);

    void apply(const HealthStrip& strip);

private:
    QLabel* rate_;
    QLabel* counts_;
    QLabel* warning_;
    QLabel* notice_;
    QLabel* record_;
    std::uint64_t shownRevision_ = ~std::uint64_t{0};
};

} // namespace compass
