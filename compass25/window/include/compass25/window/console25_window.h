#pragma once

#include "compass25/console25.h"
#include "compass25/window/console25_layout.h"
#include "console_core/widgets/console_window.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace compass::compass25 {

class PortLampWidget;

// The compass25 window: draws the console's state and forwards every tick,
// click and text change to it through its binding table. Closing it by its
// close box ends the program without the exit sequence; "结  束" runs the
// sequence first.
class Console25Window : public TableWindow<Console25, Control, FormControl> {
    Q_OBJECT
public:
    // `factoryControls` (factory mode) shows every control that the window
    // otherwise keeps hidden, but the soft-iron figures; "禁止工厂标定" still
    // waits for "允许禁止".
    explicit Console25Window(Console25& console, bool factoryControls = false,
                             QWidget* parent = nullptr);
    ~Console25Window() override;

    // Runs the start-up steps and starts both timers.
    void start();

signals:
    // After the exit sequence of "结  束": the program is to end now.
    void exitFinished(const compass::ExitReport& report);

private:
    void build(bool factoryControls);
    // A control as its kind makes it; a command button may change `visible`.
    QWidget* makeControl(const FormControl& control, bool factoryControls, bool& visible);
    QPushButton* makeButton(const FormControl& control, bool factoryControls, bool& visible);
    QLabel* makeLabel(const FormControl& control);
    void drawControls() override;
    void exitedByClick() override;

    Console25& console_;

    QLabel* captureProgress_ = nullptr; // factory mode only
    int captureProgressHeight_ = 0;
    PortLampWidget* portLamp_ = nullptr;
};

} // namespace compass::compass25
