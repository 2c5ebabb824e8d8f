#include "console_common/widgets/dial_widget.h"

#include "console_common/widgets/font_faces.h"
#include "console_common/widgets/layout_units.h"
#include "console_common/widgets/system_colours.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <vector>

namespace compass {

namespace {

// Picture1 on the window, in layout units.
constexpr int kDialLeft = 240;
constexpr int kDialTop = 960;
constexpr int kDialWidth = 2715;
constexpr int kDialHeight = 2685;

struct DialLine {
    int x1, y1, x2, y2;
    QColor colour;
    int widthPixels;
};

const QColor kRed(255, 0, 0);
const QColor kPink(255, 128, 255);

// The line shapes of the dial, in layout units inside the picture.
std::vector<DialLine> fixedLines() {
    const QColor tick = systemColour(SystemColour::ActiveCaption);
    return {
        {1320, 0, 1320, 240, tick, 4},      // Line5, north
        {2400, 1320, 2640, 1320, tick, 4},  // Line10, east
        {1320, 2400, 1320, 2640, tick, 4},  // Line8, south
        {120, 1320, 360, 1320, tick, 4},    // Line9, west
        {2160, 480, 2040, 600, kPink, 3},   // Line14, north-east
        {2040, 2040, 2160, 2160, kPink, 3}, // Line12, south-east
        {600, 2040, 480, 2160, kPink, 3},   // Line15, south-west
        {480, 480, 600, 600, kPink, 3},     // Line11, north-west
        {960, 1440, 960, 1680, tick, 2},    // Line2, scale marks
        {1200, 1440, 1200, 1680, tick, 2},  // Line3
        {1440, 1440, 1440, 1680, tick, 2},  // Line4
        {1680, 1440, 1680, 1680, tick, 2},  // Line6
    };
}

// A circle shape fills the largest circle centred in its box; its border
// lies inside the box.
void drawCircle(QPainter& painter, double left, double top, double width, double height,
                double penUnits) {
    const double diameter = std::min(width, height) - penUnits;
    const QPointF centre(left + width / 2, top + height / 2);
    painter.drawEllipse(centre, diameter / 2, diameter / 2);
}

QPen unitPen(const QColor& colour, int widthPixels) {
    QPen pen(colour);
    pen.setWidthF(widthPixels * kUnitsPerPixel);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

} // namespace

DialWidget::DialWidget(const DialStyle& style, QWidget* parent)
    : QWidget(parent), headingBox_(new QLineEdit(this)) {
    setObjectName("Picture1");
    setGeometry(layoutRect(kDialLeft, kDialTop, kDialWidth, kDialHeight));
    // The fixed layer covers the whole picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, systemColour(SystemColour::InactiveBorder));
    setPalette(palette);

    headingBox_->setObjectName("Text1");
    headingBox_->setGeometry(layoutRect(840, 1680, 975, 375));
    headingBox_->setFont(designFont(dialFace(style.face), 14.25));
    // Nothing reads the box back; it only shows the heading.
    headingBox_->setReadOnly(true);
    headingBox_->setFocusPolicy(Qt::NoFocus);
    headingBox_->setAccessibleName("Text1");

    const DialState initial;
    needleStart_ = initial.needleStart;
    needleEnd_ = initial.needleEnd;
}

void DialWidget::apply(const DialState& state) {
    if (headingBox_->text().toStdString() != state.headingText) {
        headingBox_->setText(QString::fromStdString(state.headingText));
    }
    if (state.needleStart.x != needleStart_.x || state.needleStart.y != needleStart_.y ||
        state.needleEnd.x != needleEnd_.x || state.needleEnd.y != needleEnd_.y) {
        // Only where the needle was and is: a needle that turns a little at
        // every frame leaves most of the dial as it was.
        const QRect was = needleArea(needleStart_, needleEnd_);
        needleStart_ = state.needleStart;
        needleEnd_ = state.needleEnd;
        update(was.united(needleArea(needleStart_, needleEnd_)));
    }
}

QRect DialWidget::needleArea(const DialPoint& start, const DialPoint& end) {
    // Room for the pen, its round caps and the antialiased edge.
    constexpr int kMargin = 4;
    const QRectF line = QRectF(QPointF(start.x, start.y), QPointF(end.x, end.y)).normalized();
    const QRectF pixels(line.left() / kUnitsPerPixel, line.top() / kUnitsPerPixel,
                        line.width() / kUnitsPerPixel, line.height() / kUnitsPerPixel);
    return pixels.toAlignedRect().adjusted(-kMargin, -kMargin, kMargin, kMargin);
}

const QPixmap& DialWidget::fixedLayer() {
    const qreal ratio = devicePixelRatioF();
    if (fixedLayer_.isNull() || fixedLayer_.devicePixelRatio() != ratio) {
        fixedLayer_ = QPixmap(size() * ratio);
        fixedLayer_.setDevicePixelRatio(ratio);
        fixedLayer_.fill(palette().color(QPalette::Window));
        QPainter painter(&fixedLayer_);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(1.0 / kUnitsPerPixel, 1.0 / kUnitsPerPixel);
        painter.setBrush(Qt::NoBrush);

        // Shape2, the rim, in the default border colour.
        painter.setPen(unitPen(QColor(0, 0, 0), 2));
        drawCircle(painter, 0, 0, 2775, 2655, 2 * kUnitsPerPixel);
        for (const DialLine& line : fixedLines()) {
            painter.setPen(unitPen(line.colour, line.widthPixels));
            painter.drawLine(QPointF(line.x1, line.y1), QPointF(line.x2, line.y2));
        }
    }
    return fixedLayer_;
}

void DialWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, fixedLayer());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(1.0 / kUnitsPerPixel, 1.0 / kUnitsPerPixel);
    painter.setBrush(Qt::NoBrush);

    // Line1, the needle, then Shape1, the hub, over its root; greyed while
    // the window says the heading is old.
    const QColor needle =
        isEnabled() ? kRed : palette().color(QPalette::Disabled, QPalette::WindowText);
    painter.setPen(unitPen(needle, 3));
    painter.drawLine(QPointF(needleStart_.x, needleStart_.y), QPointF(needleEnd_.x, needleEnd_.y));
    painter.setPen(unitPen(needle, 4));
    drawCircle(painter, 1282, 1282, 105, 105, 4 * kUnitsPerPixel);
}

void addDirectionLetters(QWidget* window, const DialStyle& style) {
    struct Letter {
        const char* name;
        const char* text;
        int left;
        int top;
    };
    static constexpr Letter kLetters[] = {
        {"Label17", "北", 1440, 600},
        {"Label20", "东", 3000, 2160},
        {"Label19", "南", 1440, 3600},
        {"Label18", "西", 0, 2160},
    };
    for (const Letter& letter : kLetters) {
        auto* label = new QLabel(QString::fromUtf8(letter.text), window);
        label->setObjectName(letter.name);
        label->setFont(designFont(dialFace(style.face), 14.25, true));
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, systemColour(SystemColour::InactiveBorder));
        label->setPalette(palette);
        label->adjustSize();
        label->move(unitsToPixels(letter.left), unitsToPixels(letter.top));
    }
}

} // namespace compass
