/*
 * Builds the calibration window and keeps it in step with the CalibrationView it is given. F2 and
 * the wait timer both end in follow(), which shows or hides the window as the state says and lets
 * draw() bring texts, plots and sphere up to date. Opening and closing change the state first, and
 * the window comes after. The view and the main window are held by reference and must outlive this
 * one.
 */
#include "calibration_view/widgets/calibration_window.h"

#include "calibration_view/calibration_view_texts.h"
#include "calibration_view/widgets/sphere_map.h"
#include "calibration_view/widgets/window_placement.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QShortcut>
#include <QVBoxLayout>
#include <chrono>

namespace compass {

namespace {

// The plotting square 242 pixels a side, with the numbers and names around it.
constexpr int kPlotWidth = 300;
constexpr int kPlotHeight = 276;

QString toQString(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

CalibrationWindow::CalibrationWindow(CalibrationView& view, QWidget& mainWindow)
    : QWidget(nullptr, Qt::Window), view_(view), main_(mainWindow) {
    setObjectName("CalibrationView");
    setWindowTitle(toQString(std::string(calibration_text::kTitle)));
    // The program ends with its main window, whether this one is open or not.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    const std::array<FieldPlane, 3> planes{FieldPlane::XY, FieldPlane::XZ, FieldPlane::YZ};
    for (std::size_t i = 0; i < planes.size(); ++i) {
        plots_[i] = new FieldPlot(view_, planes[i], this);
        plots_[i]->setFixedSize(kPlotWidth, kPlotHeight);
        row->addWidget(plots_[i]);
    }
    sphere_ = new SphereMap(view_, this);
    sphere_->setFixedSize(kPlotWidth, kPlotHeight);
    // A hidden widget takes no room in the layout, so the size fixed below fits three plots;
    // draw() shows the sphere when needed.
    sphere_->hide();
    row->addWidget(sphere_);
    column->addLayout(row);
    auto* grid = new QGridLayout;
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        texts_[i] = new QLabel(this);
        texts_[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(texts_[i], static_cast<int>(i / 3), static_cast<int>(i % 3));
    }
    column->addLayout(grid);
    setFixedSize(sizeHint());

    for (QWidget* window : {static_cast<QWidget*>(&main_), static_cast<QWidget*>(this)}) {
        // Each shortcut works only while its own window is active. With `this` as the connection's
        // context, the main window's F2 lets go when this window is destroyed.
        auto* key = new QShortcut(QKeySequence(Qt::Key_F2), window);
        key->setContext(Qt::WindowShortcut);
        connect(key, &QShortcut::activated, this, [this] { toggle(); });
    }
    waiting_.setSingleShot(true);
    connect(&waiting_, &QTimer::timeout, this, [this] { follow(); });
}

void CalibrationWindow::follow() {
    followView(*this, main_, view_, waiting_, [this] { draw(); });
}

std::optional<std::string> CalibrationWindow::picture() {
    // Called directly, past the state's draw interval, so the picture is up to date even while a
    // wait is running or the window is hidden.
    draw();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !grab().toImage().save(&buffer, "PNG")) {
        return std::nullopt;
    }
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void CalibrationWindow::toggle() {
    view_.toggleOpen();
    follow();
}

void CalibrationWindow::draw() {
    const CalibrationTexts& t = view_.summary().texts;
    const std::array<const std::string*, 5> lines{&t.pointCount, &t.coverage, &t.centre, &t.radius,
                                                  &t.fitError};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QString text = toQString(*lines[i]);
        if (texts_[i]->text() != text) {
            texts_[i]->setText(text);
            // Whole also where the pointer rests on it.
            texts_[i]->setToolTip(text);
        }
    }
    range_ = plotRange(view_, range_);
    for (FieldPlot* plot : plots_) {
        plot->follow(range_);
    }
    // The sphere's picture beside the plots while the points are fitted all
    // round; the window takes its width then, and gives it back after.
    const bool allRound = view_.summary().allRound;
    // isVisible() would be false whenever the window itself is hidden, and picture() would then
    // repeat the resizing at each call.
    if (allRound != sphere_->isVisibleTo(this)) {
        sphere_->setVisible(allRound);
        // Takes the shown or hidden sphere into the layout at once, so that sizeHint() gives the
        // new width.
        layout()->activate();
        setFixedSize(sizeHint());
        if (frameGeometry().intersects(main_.frameGeometry())) {
            moveBeside(*this, main_);
        }
    }
    if (allRound) {
        sphere_->follow();
    }
}

void CalibrationWindow::closeEvent(QCloseEvent* event) {
    // If the state stayed open, the next follow() would find the window hidden and show it again.
    view_.setOpen(false);
    waiting_.stop();
    event->accept();
}

} // namespace compass
