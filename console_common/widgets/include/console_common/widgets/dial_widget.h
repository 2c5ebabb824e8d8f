#pragma once

#include "console_common/heading_dial.h"

#include <QPixmap>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace compass {

// The compass dial Picture1: rim, hub, ticks, scale marks and the needle
// Line1 drawn from a DialState, and the heading text box Text1 inside it.
class DialWidget : public QWidget {
    Q_OBJECT
public:
    DialWidget(const DialStyle& style, QWidget* parent);

    // Shows the needle and the heading text of `state`.
    void apply(const DialState& state);

    QLineEdit* headingBox() const { return headingBox_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What a needle between those points covers, in pixels of the dial.
    static QRect needleArea(const DialPoint& start, const DialPoint& end);
    // The rim, ticks and scale marks never change: drawn once.
    const QPixmap& fixedLayer();

    QLineEdit* headingBox_;
    QPixmap fixedLayer_;
    DialPoint needleStart_;
    DialPoint needleEnd_;
};

// The four direction letters around the dial, Label17 "北", Label20 "东",
// Label19 "南" and Label18 "西", placed on the window.
void addDirectionLetters(QWidget* window, const DialStyle& style);

} // namespace compass
