/*
 * Draws one line of text that moves sideways and changes colour on a strip across the top of its
 * parent. apply() takes each new state, stores the text's left edge and colour, and asks for a
 * repaint of only the area affected. paintEvent() then fills the exposed part and copies in a
 * ready-made picture of the text, so moving the text lays out no glyphs.
 */
#include "console_common/widgets/banner_label.h"

#include "console_common/widgets/font_faces.h"
#include "console_common/widgets/layout_units.h"
#include "console_common/widgets/system_colours.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>

namespace compass {

BannerLabel::BannerLabel(QWidget* parent) : QLabel(QString::fromUtf8("欢迎使用"), parent) {
    setObjectName("Label120");
    setToolTip("QM7140");
    setFont(designFont(kSongTi, 21.75));
    // Measured after setFont(), since the hint depends on the font; the strip's height and the
    // pictures' size both come from it.
    textSize_ = sizeHint();
    // Every pixel of the strip is painted here: nothing behind it is drawn again.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, bannerColour(shownColour_));
    setPalette(palette);
}

void BannerLabel::apply(const Banner& banner) {
    const int width = parentWidget() != nullptr ? parentWidget()->width() : textSize_.width();
    // Checked before the early return below, so the strip follows a parent's new width even when
    // the text stands still.
    if (geometry() != QRect(0, 0, width, textSize_.height())) {
        setGeometry(0, 0, width, textSize_.height());
    }
    const int left = unitsToPixels(banner.left);
    if (left == textLeft_ && banner.colour == shownColour_) {
        return;
    }
    // Taken before textLeft_ changes, so the repaint also clears the place the text leaves.
    const QRect was = textRect();
    textLeft_ = left;
    shownColour_ = banner.colour;
    update(was.united(textRect()));
}

QColor BannerLabel::textColour() const {
    return bannerColour(shownColour_);
}

bool BannerLabel::event(QEvent* event) {
    // The tooltip belongs to the text, not to the empty strip beside it.
    if (event->type() == QEvent::ToolTip &&
        !textRect().contains(static_cast<QHelpEvent*>(event)->pos())) {
        event->ignore();
        return false;
    }
    return QLabel::event(event);
}

QColor BannerLabel::background() const {
    return parentWidget() != nullptr ? parentWidget()->palette().color(QPalette::Window)
                                     : palette().color(QPalette::Window);
}

const QPixmap& BannerLabel::picture() {
    QPixmap& picture = pictures_[static_cast<std::size_t>(shownColour_)];
    const qreal ratio = devicePixelRatioF();
    // One picture is kept for each colour and made again when the screen's scale changes. At ratio
    // 1.5 a text of 100 by 30 gets 150 by 45 device pixels, while the painter still works in the
    // 100 by 30 units.
    if (picture.isNull() || picture.devicePixelRatio() != ratio) {
        picture = QPixmap(textSize_ * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(background());
        QPainter painter(&picture);
        painter.setFont(font());
        painter.setPen(textColour());
        painter.drawText(QRect(QPoint(0, 0), textSize_), static_cast<int>(alignment()), text());
    }
    return picture;
}

void BannerLabel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), background());
    if (event->rect().intersects(textRect())) {
        painter.drawPixmap(textLeft_, 0, picture());
    }
}

} // namespace compass
