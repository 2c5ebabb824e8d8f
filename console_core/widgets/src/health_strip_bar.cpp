#include "console_core/widgets/health_strip_bar.h"

#include "console_common/widgets/controls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

namespace compass {

namespace {

// With no accessible name of its own a label is read by its text.
QLabel* piece(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

void setTextColour(QLabel& label, const QColor& colour) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
}

void showPiece(QLabel& label, const std::string& text) {
    showText(label, text);
    label.setVisible(!text.empty());
}

// A button on the strip: small, its text and a little room, in the strip's
// height, where the style would give a button a designed button's size.
QPushButton* stripButton(QWidget* parent, std::string_view caption, int stripHeight) {
    auto* button = new QPushButton(toQString(caption), parent);
    button->setFocusPolicy(Qt::TabFocus);
    button->setAutoDefault(true); // Enter presses it, as on the designed buttons
    const int textWidth = button->fontMetrics().horizontalAdvance(button->text());
    button->setFixedSize(textWidth + 2 * button->fontMetrics().averageCharWidth() + 4,
                         stripHeight - 2);
    return button;
}

} // namespace

HealthStripBar::HealthStripBar(QWidget* parent)
    : QWidget(parent), layout_(new StripLayout(this, heightFor(parent ? *parent : *this))),
      rate_(piece(this, "HealthRate")), counts_(piece(this, "HealthCounts")),
      warning_(piece(this, "HealthWarning")), notice_(piece(this, "HealthNotice")),
      baudSearch_(stripButton(this, health_text::kDetectBaud, heightFor(parent ? *parent : *this))),
      record_(piece(this, "HealthRecord")) {
    setObjectName("HealthStrip");
    setAccessibleName("状态栏");
    setTextColour(*warning_, QColor(255, 0, 0));
    // A warning and the rate never show together: the warning takes its place.
    for (QLabel* label : {warning_, rate_, counts_, notice_}) {
        layout_->addPiece(label, StripLayout::Side::Left);
    }
    baudSearch_->setObjectName("HealthBaudSearch");
    baudSearch_->setVisible(false);
    connect(baudSearch_, &QPushButton::clicked, this, &HealthStripBar::baudSearchClicked);
    layout_->addPiece(baudSearch_, StripLayout::Side::Left);
    layout_->addPiece(record_, StripLayout::Side::Right);
    // The views' buttons, one piece at the right end.
    viewButtonRow_ = new QWidget(this);
    viewButtonRow_->setObjectName("ViewButtons");
    auto* buttons = new QHBoxLayout(viewButtonRow_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    viewButtonRow_->hide(); // until it holds a button
    layout_->addPiece(viewButtonRow_, StripLayout::Side::Right);
}

QPushButton* HealthStripBar::addViewButton(std::string_view caption, std::function<void()> toggle) {
    auto* button = stripButton(viewButtonRow_, caption, heightFor(*this));
    button->setObjectName(QStringLiteral("ViewButton") + toQString(caption));
    button->setAccessibleName(toQString(caption));
    connect(button, &QPushButton::clicked, this, [toggle = std::move(toggle)] { toggle(); });
    viewButtonRow_->layout()->addWidget(button);
    viewButtonRow_->show();
    viewButtons_.push_back(button);
    return button;
}

int HealthStripBar::heightFor(const QWidget& window) {
    return window.fontMetrics().height() + 8;
}

void HealthStripBar::addPiece(QWidget* piece, StripLayout::Side side) {
    layout_->addPiece(piece, side);
    fitWhole();
}

// Any piece's text or visibility that changes asks for the layout again.
bool HealthStripBar::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest) {
        fitWhole();
    }
    return handled;
}

void HealthStripBar::fitWhole() {
    if (width() <= 0) {
        return; // not placed yet
    }
    for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->toolTip() != label->text()) {
            label->setToolTip(label->text());
        }
    }
    const int wanted = layout_->heightForWidth(width());
    if (wanted != height()) {
        resize(width(), wanted);
        // The strip is the window's bottom: the window follows its height.
        if (QWidget* window = parentWidget()) {
            window->setFixedHeight(y() + wanted);
        }
    }
    layout_->activate();
}

void HealthStripBar::apply(const HealthStrip& strip) {
    if (strip.revision() == shownRevision_) {
        return;
    }
    shownRevision_ = strip.revision();
    showPiece(*rate_, strip.rateText());
    showPiece(*counts_, strip.countsText());
    showPiece(*warning_, strip.warning());
    showPiece(*notice_, strip.notice());
    setTextColour(*notice_, strip.noticeTone() == NoticeTone::Alert
                                ? QColor(255, 0, 0)
                                : palette().color(QPalette::WindowText));
    showPiece(*record_, strip.recordText());
    baudSearch_->setVisible(strip.offersBaudSearch());

    QStringList said;
    for (const std::string* text : {&strip.warning(), &strip.rateText(), &strip.countsText(),
                                    &strip.notice(), &strip.recordText()}) {
        if (!text->empty()) {
            said << QString::fromStdString(*text);
        }
    }
    setAccessibleDescription(said.join(QStringLiteral("；")));
    fitWhole();
}

} // namespace compass
