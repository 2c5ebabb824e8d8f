#pragma once

#include "compass25/console25.h"
#include "console_widgets/repaint_throttle.h"
#include "link/poll_timer.h"

#include <QTimer>
#include <QWidget>
#include <map>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace compass {

class BannerLabel;
class DialWidget;
class PortLampWidget;

// The compass25 window: draws the console's state and forwards every tick,
// click and text change to it. Closing it by its close box ends the program
// without the exit sequence; "结  束" runs the sequence first.
class Form1 : public QWidget {
    Q_OBJECT
public:
    // `factoryControls` (factory mode) shows every control that the window
    // otherwise keeps hidden, but Label24; Command9 still waits for Command10.
    explicit Form1(Console25& console, bool factoryControls = false, QWidget* parent = nullptr);
    ~Form1() override;

    // Runs the start-up steps and starts both timers.
    void start();

signals:
    // After the exit sequence of "结  束": the program is to end now.
    void exitFinished(const compass::ExitReport& report);

private:
    void build(bool factoryControls);
    void connectButton(QPushButton* button, std::string_view name);
    void onComboText(const QString& text);
    QLabel* label(const char* name) const;
    // Draws the console's state; through repaint_, only when it has changed.
    void draw();

    Console25& console_;
    PollTimer timer3_;
    QTimer timer120_;
    RepaintThrottle repaint_;

    DialWidget* picture1_ = nullptr;
    BannerLabel* label120_ = nullptr;
    PortLampWidget* shape3_ = nullptr;
    QLabel* label16_ = nullptr;
    QPushButton* command25_ = nullptr;
    QPushButton* command9_ = nullptr;
    QLineEdit* text2_ = nullptr;
    std::map<std::string, QLabel*, std::less<>> labels_;
};

} // namespace compass
