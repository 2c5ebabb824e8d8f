#include "console_widgets/banner_label.h"

#include "console_widgets/font_faces.h"
#include "console_widgets/layout_units.h"
#include "console_widgets/system_colours.h"

namespace compass {

namespace {

void setTextColour(QLabel& label, BannerColour colour) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, bannerColour(colour));
    label.setPalette(palette);
}

} // namespace

BannerLabel::BannerLabel(QWidget* parent) : QLabel(QString::fromUtf8("欢迎使用"), parent) {
    setObjectName("Label120");
    setToolTip("QM7140");
    setFont(designFont(kSongTi, 21.75));
    setTextColour(*this, shownColour_);
    adjustSize();
}

void BannerLabel::apply(const Banner& banner) {
    move(unitsToPixels(banner.left), 0);
    if (banner.colour != shownColour_) {
        shownColour_ = banner.colour;
        setTextColour(*this, shownColour_);
    }
}

} // namespace compass
