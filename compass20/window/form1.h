#pragma once

#include "compass20/console20.h"
#include "console_widgets/repaint_throttle.h"

#include <QTimer>
#include <QWidget>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace compass {

class BannerLabel;
class DialWidget;

// The compass20 window Form1: Qt's widgets in their design places, drawing the
// state of a Console20 and handing it every tick and click.
class Form1 : public QWidget {
    Q_OBJECT
public:
    Form1(SerialLink& link, Console20Folders folders, QWidget* parent = nullptr);
    ~Form1() override;

    // The start-up steps, before the window is first shown; then the banner's timer runs.
    void start(const LocalDateTime& now);

    const Console20& console() const { return console_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void connectPortRow();
    void onTimer120();
    void runExit();
    // Draws the console's state; through repaint_, only when it has changed.
    void draw();

    SerialLink& link_;
    Console20 console_;
    QTimer timer120_;
    RepaintThrottle repaint_;

    DialWidget* picture1_ = nullptr;
    BannerLabel* label120_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
    QLabel* label3_ = nullptr;
    QLabel* label4_ = nullptr;
    QLabel* label5_ = nullptr;
    QLabel* label6_ = nullptr;
    QLabel* label7_ = nullptr;
    QLabel* label8_ = nullptr;
    QLabel* label16_ = nullptr;
    QLabel* label22_ = nullptr;
    QLineEdit* text2_ = nullptr;
    QComboBox* combo1_ = nullptr;
    QPushButton* command25_ = nullptr;
};

} // namespace compass
