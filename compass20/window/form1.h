#pragma once

#include "compass20/console20.h"
#include "console_widgets/repaint_throttle.h"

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
} // namespace compass

namespace compass::compass20 {

struct Binding;

// The compass20 window: Qt's widgets in their design places, drawing the
// state of a Console20 and handing it every tick, click and text change
// through its binding table. However it closes, the console's exit runs once.
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(Console20& console, QWidget* parent = nullptr);
    ~Form1() override;

    // The start-up steps, before the window is first shown; then the banner's timer runs.
    void start(const LocalDateTime& now);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void connectButton(QPushButton* button, const LegacyButton* command, const Binding* binding);
    QWidget* control(std::string_view name) const;
    void runExit();
    // Draws the console's state; through repaint_, only when it has changed.
    void draw();
    void drawTooltips();

    Console20& console_;
    QTimer timer120_;
    RepaintThrottle repaint_;
    bool exitDone_ = false;

    DialWidget* picture1_ = nullptr;
    BannerLabel* label120_ = nullptr;
    QLabel* activityLamp_ = nullptr;
    std::map<std::string, QWidget*, std::less<>> widgets_;
};

} // namespace compass::compass20
