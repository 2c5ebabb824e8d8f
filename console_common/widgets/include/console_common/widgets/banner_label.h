#pragma once

#include "console_common/heading_dial.h"

#include <QLabel>
#include <QPixmap>
#include <array>

namespace compass {

// The scrolling banner Label120 "欢迎使用" along the top edge of the window.
// It moves ten times a second all day, so it is a strip fixed along the top
// edge that paints its text from a picture made once per colour at the
// banner's place: a move repaints the text's old and new place in the strip
// and nothing else, lays out no text and moves no widget. The strip covers
// the window's background only, and shows the tooltip over the text alone.
class BannerLabel : public QLabel {
    Q_OBJECT
public:
    explicit BannerLabel(QWidget* parent);

    // Puts the text at the banner's left position, in the banner's colour.
    void apply(const Banner& banner);

    // Where the text is drawn in the window, in pixels; its colour.
    int textLeft() const { return textLeft_; }
    QColor textColour() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textRect() const { return {textLeft_, 0, textSize_.width(), textSize_.height()}; }
    QColor background() const;
    const QPixmap& picture();

    QSize textSize_;
    int textLeft_ = 0;
    BannerColour shownColour_ = BannerColour::WindowFrame;
    std::array<QPixmap, 3> pictures_; // one per BannerColour
};

} // namespace compass
