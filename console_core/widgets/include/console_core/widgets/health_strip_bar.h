#pragma once

#include "console_common/widgets/strip_layout.h"
#include "console_core/health_strip.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

class QLabel;
class QPushButton;

namespace compass {

// The health strip under a window's designed controls: the frame rate, the
// counts, a red warning, the notice, on the right the record being written
// and, at the right end, a small button for each view. Each piece is a label
// a screen reader reads by its text; the strip as a whole names what it shows
// in its accessible description. Every text on it shows whole, also as its
// tooltip: when the pieces do not fit one row the strip takes more, and the
// window under it grows with it. While the rate seems wrong it offers
// "检测波特率".
class HealthStripBar : public QWidget {
    Q_OBJECT
public:
    explicit HealthStripBar(QWidget* parent);

    // The strip's height on a window of this font.
    static int heightFor(const QWidget& window);

    void apply(const HealthStrip& strip);

    // A button at the right end that opens and closes a view, after those
    // added before it; its caption is the view's name, and so is its
    // accessible name. A window takes the buttons into its Tab order after
    // its designed controls (orderKeysByScreen).
    QPushButton* addViewButton(std::string_view caption, std::function<void()> toggle);
    const std::vector<QWidget*>& viewButtons() const { return viewButtons_; }

    // A piece of another part of the console; its texts keep whole as the
    // strip's own.
    void addPiece(QWidget* piece, StripLayout::Side side);

signals:
    // "检测波特率" was clicked.
    void baudSearchClicked();

protected:
    bool event(QEvent* event) override;

private:
    void fitWhole();

    StripLayout* layout_;
    QLabel* rate_;
    QLabel* counts_;
    QLabel* warning_;
    QLabel* notice_;
    QPushButton* baudSearch_;
    QLabel* record_;
    QWidget* viewButtonRow_ = nullptr;
    std::vector<QWidget*> viewButtons_;
    std::uint64_t shownRevision_ = ~std::uint64_t{0};
};

} // namespace compass
