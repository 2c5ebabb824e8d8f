/*
 * Shows a HealthStrip's texts as a row of labels, with buttons at the right end. The constructor
 * builds all the labels once; apply then fills, hides and colours them whenever the strip's
 * revision differs from the one last shown. Buttons come separately through addViewButton and are
 * untouched by apply.
 */
#include "console_widgets/health_strip_bar.h"

#include "console_widgets/controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

namespace compass {

namespace {

// The parent owns the label. Plain text keeps Qt from reading a "<" in a message as markup.
QLabel* piece(QWidget* parent, const char* name, const char* accessibleName) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setAccessibleName(QString::fromUtf8(accessibleName));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Changes a copy of the label's palette, so its other colours stay as they are.
void setTextColour(QLabel& label, const QColor& colour) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
}

// A hidden label takes neither width nor spacing in the row, so empty pieces leave no gap.
void showPiece(QLabel& label, const std::string& text) {
    showText(label, text);
    label.setVisible(!text.empty());
}

} // namespace

HealthStripBar::HealthStripBar(QWidget* parent)
    : QWidget(parent), rate_(piece(this, "HealthRate", "帧率")),
      counts_(piece(this, "HealthCounts", "帧数")),
      warning_(piece(this, "HealthWarning", "线路警告")),
      notice_(piece(this, "HealthNotice", "提示")), record_(piece(this, "HealthRecord", "记录")) {
    setObjectName("HealthStrip");
    setAccessibleName("状态栏");
    setTextColour(*warning_, QColor(255, 0, 0));
    record_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(18);
    // A warning and the rate never show together: the warning takes its place.
    row->addWidget(warning_);
    row->addWidget(rate_);
    row->addWidget(counts_);
    row->addWidget(notice_);
    // The stretch takes the spare width and so pushes what follows to the right edge.
    row->addStretch(1);
    row->addWidget(record_);
    // The views' buttons, one piece at the right end.
    viewButtonRow_ = new QWidget(this);
    viewButtonRow_->setObjectName("ViewButtons");
    auto* buttons = new QHBoxLayout(viewButtonRow_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    viewButtonRow_->hide(); // until it holds a button
    row->addWidget(viewButtonRow_);
}

// The row owns the button; the returned pointer is for the caller's use, not to delete. The toggle
// must hold a callable, as an empty one throws when clicked.
QPushButton* HealthStripBar::addViewButton(std::string_view caption, std::function<void()> toggle) {
    auto* button = new QPushButton(toQString(caption), viewButtonRow_);
    button->setObjectName(QStringLiteral("ViewButton") + toQString(caption));
    button->setAccessibleName(toQString(caption));
    button->setFocusPolicy(Qt::TabFocus);
    button->setAutoDefault(true); // Enter presses it, as on the designed buttons
    // Small: its text and a little room, in the strip's height, where the
    // style would give a button a designed button's size.
    const int textWidth = button->fontMetrics().horizontalAdvance(button->text());
    // With a text 40 pixels wide, an average character of 7 and a font height of 16, the button is
    // 40 + 14 + 4 = 58 wide and 24 - 2 = 22 high. The size is fixed here and doesn't follow a
    // later font change.
    button->setFixedSize(textWidth + 2 * button->fontMetrics().averageCharWidth() + 4,
                         heightFor(*this) - 2);
    connect(button, &QPushButton::clicked, this, [toggle = std::move(toggle)] { toggle(); });
    viewButtonRow_->layout()->addWidget(button);
    viewButtonRow_->show();
    viewButtons_.push_back(button);
    return button;
}

int HealthStripBar::heightFor(const QWidget& window) {
    return window.fontMetrics().height() + 8;
}

void HealthStripBar::apply(const HealthStrip& strip) {
    // Only the revision is compared: a text changed without a new revision is not shown.
    if (strip.revision() == shownRevision_) {
        return;
    }
    shownRevision_ = strip.revision();
    showPiece(*rate_, strip.rateText());
    showPiece(*counts_, strip.countsText());
    showPiece(*warning_, strip.warning());
    showPiece(*notice_, strip.notice());
    // Set on each change, so that an ordinary notice after an alert loses the red.
    setTextColour(*notice_, strip.noticeTone() == NoticeTone::Alert
                                ? QColor(255, 0, 0)
                                : palette().color(QPalette::WindowText));
    showPiece(*record_, strip.recordText());

    QStringList said;
    // The warning goes first, so a screen reader says it before the figures. Empty texts are
    // skipped: with no warning and no notice, the other three are joined by two separators.
    for (const std::string* text : {&strip.warning(), &strip.rateText(), &strip.countsText(),
                                    &strip.notice(), &strip.recordText()}) {
        if (!text->empty()) {
            said << QString::fromStdString(*text);
        }
    }
    setAccessibleDescription(said.join(QStringLiteral("；")));
}

} // namespace compass
