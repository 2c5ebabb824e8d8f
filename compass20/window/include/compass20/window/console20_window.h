#pragma once

#include "compass20/console20.h"
#include "compass20/window/console20_layout.h"
#include "console_core/widgets/console_window.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace compass::compass20 {

// The compass20 window: Qt's widgets in their design places, drawing the
// state of a Console20 and handing it every tick, click and text change
// through its binding table. However it closes, the console's exit runs once.
class Console20Window : public TableWindow<Console20, Control, FormControl> {
    Q_OBJECT
public:
    explicit Console20Window(Console20& console, QWidget* parent = nullptr);
    ~Console20Window() override;

    // The start-up steps, before the window is first shown; then the banner's timer runs.
    void start();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    QWidget* makeControl(const FormControl& control);
    QPushButton* makeButton(const FormControl& control);
    QLabel* makeValueLabel(const FormControl& control);
    void drawControls() override;
    // A click that ended the console ("结束") closes the window.
    void exitedByClick() override { close(); }
    void runExit();

    Console20& console_;
    bool exitDone_ = false;
};

} // namespace compass::compass20
