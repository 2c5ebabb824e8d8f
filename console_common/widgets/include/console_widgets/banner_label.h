#pragma once

#include "console_common/heading_dial.h"

#include <QLabel>

namespace compass {

// The scrolling banner Label120 "欢迎使用" along the top edge of the window.
class BannerLabel : public QLabel {
    Q_OBJECT
public:
    explicit BannerLabel(QWidget* parent);

    // Moves the label to the banner's left position and takes its colour.
    void apply(const Banner& banner);

private:
    BannerColour shownColour_ = BannerColour::WindowFrame;
};

} // namespace compass
