/*
 * Shows the channels of a TrendView as live curves in a window of its own, with controls above the
 * plots and a line of figures per channel below them. The view holds the samples, the span, the
 * pause and which channels are shown; the controls change the view first and then call follow(),
 * which hands draw() to followView() as the way to repaint. draw() feeds the graphs, sets the time
 * axes, and takes the figures once for the value axes and the text lines. While live, the graphs
 * get points thinned to pixel columns; while paused they get every sample, and dragging or zooming
 * one plot moves the time axis of all. settingRange_ tells the window's own range changes from the
 * user's.
 */
#include "trend_view/widgets/trend_window.h"

#include "calibration_view/widgets/window_placement.h"
#include "console_common/whole_file.h"
#include "console_common/widgets/controls.h"
#include "platform/utf8_path.h"
#include "trend_view/trend_export.h"
#include "trend_view/trend_texts.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <chrono>
#include <cmath>
#include <qcustomplot.h>

namespace compass {

namespace text = trend_text;

namespace {

// An entry's index in the span list is its index here and in kSpanTexts, so both arrays must keep
// the same order.
constexpr std::array<TrendSpan, 3> kSpans{TrendSpan::Seconds10, TrendSpan::Seconds60,
                                          TrendSpan::Minutes10};
constexpr std::array<std::string_view, 3> kSpanTexts{text::kSpan10Seconds, text::kSpan60Seconds,
                                                     text::kSpan10Minutes};
// kAxisNames[a] labels plots_[a], and plots_ is looked up through at(), so the names must stand in
// the order of the enumerators' values.
constexpr std::array<TrendAxis, 4> kAxes{TrendAxis::Heading, TrendAxis::Tilt, TrendAxis::Field,
                                         TrendAxis::Temperature};
constexpr std::array<std::string_view, 4> kAxisNames{text::kHeadingAxis, text::kTiltAxis,
                                                     text::kFieldAxis, text::kTemperatureAxis};
// X red, Y green, Z blue, as the axes of a compass are drawn.
const std::array<QColor, kTrendChannels> kColours{
    QColor(0, 0, 0),   QColor(200, 0, 0), QColor(0, 140, 0),  QColor(200, 0, 0),
    QColor(0, 140, 0), QColor(0, 0, 220), QColor(200, 110, 0)};

// The index of an axis' plot in plots_. It holds only while the enumerators count up from 0
// without gaps.
std::size_t at(TrendAxis axis) {
    return static_cast<std::size_t>(axis);
}

// Seconds before the newest frame, which is 0.
class ElapsedTicker final : public QCPAxisTicker {
public:
    // Ticks are laid out from the origin, so moving it along with the newest frame keeps them at
    // round distances from it: with the newest at 95.3 and a step of 10, ticks fall at 95.3, 85.3,
    // 75.3 and read 0, -10, -20.
    void setNewest(double seconds) {
        newest_ = seconds;
        setTickOrigin(seconds);
    }

protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar format, int precision) override {
        double before = tick - newest_;
        if (std::abs(before) < 1e-9) {
            before = 0; // not "-1.2e-15"
        }
        return QCPAxisTicker::getTickLabel(before, locale, format, precision);
    }

private:
    double newest_ = 0;
};

} // namespace

// The figures' lines under the plots, placed by hand: a new text in a label
// of the window's layout lays the whole window out again, which at 25 draws
// a second cost more than drawing the plots' lines. Its height follows the
// lines shown only.
class FigureLines final : public QWidget {
public:
    FigureLines(QWidget* parent, int spacing) : QWidget(parent), spacing_(spacing) {}

    // Takes the label over as a child but does not place it; arrange() must follow. The line
    // height is measured once, from the first label's font, so all labels added need the same
    // font.
    void add(QLabel* label) {
        label->setParent(this);
        if (lineHeight_ == 0) {
            // As high as a line is, selectable (paused) or not.
            QLabel probe(QStringLiteral("航向: 0"));
            probe.setFont(label->font());
            lineHeight_ = probe.sizeHint().height();
            probe.setTextInteractionFlags(Qt::TextSelectableByMouse);
            lineHeight_ = std::max(lineHeight_, probe.sizeHint().height());
        }
        labels_.push_back(label);
    }

    void arrange() {
        int y = 0;
        for (QLabel* label : labels_) {
            if (label->isHidden()) {
                continue;
            }
            if (y > 0) {
                y += spacing_;
            }
            const QRect place(0, y, width(), lineHeight_);
            if (label->geometry() != place) {
                label->setGeometry(place);
            }
            y += lineHeight_;
        }
        // A new fixed height makes the window's layout run again, so it is set only when the
        // number of lines shown has changed it.
        if (minimumHeight() != y || maximumHeight() != y) {
            setFixedHeight(y);
        }
    }

protected:
    // The labels take the widget's width, so they are placed anew on a resize. Should arrange()
    // change the height and so cause another resize, that one finds everything in place and ends
    // there.
    void resizeEvent(QResizeEvent*) override { arrange(); }

private:
    int spacing_;
    int lineHeight_ = 0;
    // Not owned through this list: the labels are children of this widget, which deletes them.
    std::vector<QLabel*> labels_;
};

// The view and the main window are kept by reference and must outlive this window.
TrendWindow::TrendWindow(TrendView& view, QWidget& mainWindow,
                         std::optional<std::filesystem::path> startFolder)
    : QWidget(nullptr, Qt::Window), view_(view), main_(mainWindow),
      ownDialogs_(std::move(startFolder)) {
    setObjectName("TrendView");
    setWindowTitle(toQString(text::kTitle));
    // The program ends with its main window, whether this one is open or not.
    setAttribute(Qt::WA_QuitOnClose, false);
    ownDialogs_.setParent(this);
    setFileDialogs(ownDialogs_);

    auto* column = new QVBoxLayout(this);
    auto* controls = new QHBoxLayout;
    for (std::size_t c = 0; c < kTrendChannels; ++c) {
        auto* box = new QCheckBox(toQString(view_.channels()[c].name), this);
        box->setObjectName(QStringLiteral("TrendShow%1").arg(c));
        // Set before the signal is connected: the handler uses the plots and figure labels, which
        // are only built further down.
        box->setChecked(view_.shown(static_cast<TrendChannel>(c)));
        QPalette palette = box->palette();
        palette.setColor(QPalette::WindowText, kColours[c]);
        box->setPalette(palette);
        connect(box, &QCheckBox::toggled, this, [this, c](bool on) {
            // The view must know the choice first, as arrangePlots() and showFigures() both read
            // it back from there.
            view_.setShown(static_cast<TrendChannel>(c), on);
            arrangePlots();
            showFigures();
            follow();
        });
        controls->addWidget(box);
        shownBoxes_[c] = box;
    }
    controls->addStretch(1);
    column->addLayout(controls);

    auto* actions = new QHBoxLayout;
    actions->addWidget(new QLabel(toQString(text::kSpanCaption), this));
    spanList_ = new QComboBox(this);
    spanList_->setObjectName("TrendSpan");
    spanList_->setAccessibleName(toQString(text::kSpanCaption));
    for (std::size_t i = 0; i < kSpans.size(); ++i) {
        spanList_->addItem(toQString(kSpanTexts[i]));
        if (kSpans[i] == view_.span()) {
            spanList_->setCurrentIndex(static_cast<int>(i));
        }
    }
    // Connected only once the list is filled: adding the first entry already changes the current
    // index, which would overwrite the view's span with the first one. The index is -1 when
    // nothing is selected.
    connect(spanList_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0 && static_cast<std::size_t>(i) < kSpans.size()) {
            view_.setSpan(kSpans[static_cast<std::size_t>(i)]);
            follow();
        }
    });
    actions->addWidget(spanList_);
    pauseButton_ = new QPushButton(toQString(text::kPause), this);
    pauseButton_->setObjectName("TrendPause");
    connect(pauseButton_, &QPushButton::clicked, this, [this] {
        // followPause() reads the view's state, so the state is switched before it runs.
        view_.paused() ? view_.resume() : view_.pause();
        followPause();
        follow();
    });
    actions->addWidget(pauseButton_);
    auto* picture = new QPushButton(toQString(text::kSavePicture), this);
    picture->setObjectName("TrendSavePicture");
    connect(picture, &QPushButton::clicked, this, [this] { savePicture(); });
    actions->addWidget(picture);
    auto* exporting = new QPushButton(toQString(text::kExportData), this);
    exporting->setObjectName("TrendExportData");
    connect(exporting, &QPushButton::clicked, this, [this] { exportData(); });
    actions->addWidget(exporting);
    saved_ = new QLabel(this);
    saved_->setObjectName("TrendSaved");
    saved_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    actions->addWidget(saved_, 1);
    column->addLayout(actions);

    buildPlots();
    column->addWidget(plot_, 1);
    // Given the column's own spacing, so that the lines placed by hand stand as far apart as the
    // layout's rows.
    figureLines_ = new FigureLines(this, column->spacing());
    for (std::size_t c = 0; c < kTrendChannels; ++c) {
        figures_[c] = new QLabel(this);
        figures_[c]->setObjectName(QStringLiteral("TrendFigures%1").arg(c));
        figureLines_->add(figures_[c]);
    }
    figureLines_->arrange();
    column->addWidget(figureLines_);
    resize(860, 720);

    // A window shortcut works only while its own window is active, so each of the two gets its own
    // F3, and both lead to toggle().
    for (QWidget* window : {static_cast<QWidget*>(&main_), static_cast<QWidget*>(this)}) {
        auto* key = new QShortcut(QKeySequence(Qt::Key_F3), window);
        key->setContext(Qt::WindowShortcut);
        connect(key, &QShortcut::activated, this, [this] { toggle(); });
    }
    // followView() is handed this timer. When it runs out it calls follow() once, and it does not
    // repeat unless started again.
    waiting_.setSingleShot(true);
    connect(&waiting_, &QTimer::timeout, this, [this] { follow(); });
}

void TrendWindow::buildPlots() {
    plot_ = new QCustomPlot(this);
    plot_->setObjectName("TrendPlot");
    // Deletes the axis rect a new plot comes with, leaving the layout to the plots made below.
    plot_->plotLayout()->clear();
    // Lines drawn without antialiasing cost a fraction at 25 draws a second.
    plot_->setNotAntialiasedElements(QCP::aeAll);
    // Shared side margins keep the time axes exactly below one another, however wide the value
    // labels are. feedGraphs() relies on it when it takes one plot's width for all.
    auto* margins = new QCPMarginGroup(plot_);
    for (std::size_t a = 0; a < kAxes.size(); ++a) {
        auto* rect = new QCPAxisRect(plot_);
        rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
        QCPAxis* time = rect->axis(QCPAxis::atBottom);
        // draw() casts every time axis' ticker back to ElapsedTicker, so no other kind may be set
        // here.
        time->setTicker(QSharedPointer<QCPAxisTicker>(new ElapsedTicker));
        rect->axis(QCPAxis::atLeft)->setLabel(toQString(kAxisNames[a]));
        rect->setRangeDrag(Qt::Horizontal | Qt::Vertical);
        rect->setRangeZoom(Qt::Horizontal | Qt::Vertical);
        // This fires for ranges set by the program as well as for the user's; takeRange() sorts
        // them out.
        connect(time, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
                [this](const QCPRange& range) { takeRange(range.lower, range.upper); });
        plots_[a] = rect;
    }
    for (std::size_t c = 0; c < kTrendChannels; ++c) {
        QCPAxisRect* rect = plots_[at(view_.channels()[c].axis)];
        QCPGraph* graph =
            plot_->addGraph(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
        graph->setPen(QPen(kColours[c]));
        graph->setName(toQString(view_.channels()[c].name));
        graphs_[c] = graph;
    }
    arrangePlots();
}

// Empties the layout and fills it again from row 0 with the plots that have a channel shown, so
// that those share the whole height. It reads the view's choice and must run after each change to
// it.
void TrendWindow::arrangePlots() {
    QCPLayoutGrid* layout = plot_->plotLayout();
    for (QCPAxisRect* rect : plots_) {
        // A plot without a shown channel is not in the layout, nor is any plot on the first call.
        // take() only releases the rect, where remove() would delete it while plots_ and the
        // graphs still use it.
        if (layout->elements(false).contains(rect)) {
            layout->take(rect);
        }
    }
    // Drops the emptied rows, which would otherwise remain as rows of the grid.
    layout->simplify();
    QCPAxisRect* lowest = nullptr;
    int row = 0;
    for (QCPAxisRect* rect : plots_) {
        bool any = false;
        for (std::size_t c = 0; c < kTrendChannels; ++c) {
            const bool shown = view_.shown(static_cast<TrendChannel>(c));
            if (plots_[at(view_.channels()[c].axis)] == rect) {
                graphs_[c]->setVisible(shown);
                any = any || shown;
            }
        }
        // A rect outside the layout still belongs to the plot and would be drawn, so it must be
        // made invisible too. feedGraphs() also goes by this when it looks for a width.
        rect->setVisible(any);
        if (any) {
            layout->addElement(row++, 0, rect);
            rect->axis(QCPAxis::atBottom)->setLabel(QString());
            lowest = rect;
        }
    }
    // Null when every channel is switched off.
    if (lowest != nullptr) {
        lowest->axis(QCPAxis::atBottom)->setLabel(toQString(text::kTimeAxis));
    }
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void TrendWindow::follow() {
    followView(*this, main_, view_, waiting_, [this] { draw(); });
}

void TrendWindow::toggle() {
    view_.toggleOpen();
    follow();
}

// The graphs are fed before the ranges are set, and the replot is queued, so several draws before
// the next pass of the event loop paint once.
void TrendWindow::draw() {
    if (view_.paused()) {
        feedEveryFrame();
    } else {
        feedGraphs();
    }
    const TrendRange range = view_.shownRange();
    // Without this, each setRange() in a paused view would come back through takeRange(), store
    // the slightly widened range in the view and ask for yet another draw.
    settingRange_ = true;
    for (QCPAxisRect* rect : plots_) {
        QCPAxis* time = rect->axis(QCPAxis::atBottom);
        static_cast<ElapsedTicker*>(time->ticker().data())->setNewest(view_.newestSeconds());
        // A hair past the newest frame, so that its tick, 0, is drawn.
        time->setRange(range.from, range.to + (range.to - range.from) * 1e-9);
    }
    settingRange_ = false;
    // Once a draw, for the value axes and the lines under the plots alike.
    const auto figures = view_.statistics(range);
    // While paused the value axes stay as the user dragged or zoomed them.
    if (!view_.paused()) {
        fitValueAxes(figures);
    }
    showFigures(figures);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

// Adds only the samples taken since the last feed to the columns, then hands each graph its
// columns' points. Over 600 seconds on 800 pixels a column is 0.75 s wide, so 20 frames a second
// put 15 frames into one.
void TrendWindow::feedGraphs() {
    const std::deque<TrendSample>& samples = view_.samples();
    const double span = std::chrono::duration<double>(spanLength(view_.span())).count();
    // A column a pixel of the time axis; all plots shown share its width.
    int pixels = plot_->width();
    for (const QCPAxisRect* rect : plots_) {
        if (rect->visible() && rect->width() > 0) {
            pixels = rect->width();
            break;
        }
    }
    pixels = std::max(pixels, 1);
    const double width = span / pixels;
    const double oldest = view_.newestSeconds() - span;
    // The new samples are the last taken() - fedTaken_ in the queue: with 1000 held, 5030 taken
    // and 5000 fed, reading starts at 970. If more were taken than are still held, the minimum
    // makes it start at 0 instead of wrapping below it.
    std::size_t from =
        samples.size() - std::min<std::size_t>(samples.size(), view_.taken() - fedTaken_);
    // Columns of another width cannot be continued, so a new span or a resized plot starts them
    // afresh, as do the first draw and the first one after a pause. They are then refilled from
    // one column before the left edge.
    if (everyFrameFed_ || columns_.empty() || columns_.front().width() != width) {
        columns_.assign(kTrendChannels, PlotColumns(width));
        from = static_cast<std::size_t>(
            view_.samplesIn({oldest - width, view_.newestSeconds()}).first - samples.begin());
        everyFrameFed_ = false;
    }
    fedTaken_ = view_.taken();
    for (std::size_t i = from; i < samples.size(); ++i) {
        const double seconds = view_.secondsOf(samples[i]);
        for (std::size_t c = 0; c < kTrendChannels; ++c) {
            columns_[c].add(seconds, samples[i].values[c]);
        }
    }
    QVector<QCPGraphData> points;
    for (std::size_t c = 0; c < kTrendChannels; ++c) {
        columns_[c].dropBefore(oldest);
        points.clear();
        for (const PlotPoint& p : columns_[c].points()) {
            points.append(QCPGraphData(p.seconds, p.value));
        }
        // The flag says the points are already in order of time, which spares a sort; the samples
        // must therefore be added oldest first.
        graphs_[c]->data()->set(points, true);
    }
}

// Gives the graphs every sample held, beyond the shown range too, so that dragging and zooming
// find single frames. Once per pause is enough; the flag also makes feedGraphs() rebuild its
// columns after resuming.
void TrendWindow::feedEveryFrame() {
    if (everyFrameFed_) {
        return; // a paused view takes no frame
    }
    everyFrameFed_ = true;
    columns_.clear();
    const std::deque<TrendSample>& samples = view_.samples();
    fedTaken_ = view_.taken();
    QVector<QCPGraphData> points;
    points.reserve(static_cast<qsizetype>(samples.size()));
    for (std::size_t c = 0; c < kTrendChannels; ++c) {
        points.clear();
        for (const TrendSample& s : samples) {
            points.append(QCPGraphData(view_.secondsOf(s), s.values[c]));
        }
        graphs_[c]->data()->set(points, true);
    }
}

// Fits each value axis around the extremes of its shown channels, with a margin of 5 % of their
// distance on either side. An axis with no shown channel or no frames keeps its range.
void TrendWindow::fitValueAxes(const std::array<ChannelStatistics, kTrendChannels>& figures) {
    for (std::size_t a = 0; a < kAxes.size(); ++a) {
        bool any = false;
        double low = 0;
        double high = 0;
        int decimals = 0;
        for (std::size_t c = 0; c < kTrendChannels; ++c) {
            const TrendChannelInfo& channel = view_.channels()[c];
            if (at(channel.axis) != a || !view_.shown(static_cast<TrendChannel>(c)) ||
                figures[c].count == 0) {
                continue;
            }
            double least = figures[c].minimum;
            double greatest = figures[c].maximum;
            // A heading across north goes from near 360 to near 0 on the plot.
            if (channel.axis == TrendAxis::Heading && least > greatest) {
                least = 0;
                greatest = 360;
            }
            low = any ? std::min(low, least) : least;
            high = any ? std::max(high, greatest) : greatest;
            // The last shown channel decides for the whole axis, so channels sharing one should
            // have the same number of decimals.
            decimals = channel.decimals;
            any = true;
        }
        if (!any) {
            continue;
        }
        // Never narrower than a few steps of the readout, so that a still
        // value is a line in the middle and not noise blown up.
        const double least = 5 * std::pow(10.0, -decimals);
        const double margin = std::max((high - low) * 0.05, least);
        plots_[a]->axis(QCPAxis::atLeft)->setRange(low - margin, high + margin);
    }
}

// For changes between draws, when no figures are at hand yet.
void TrendWindow::showFigures() {
    showFigures(view_.statistics(view_.shownRange()));
}

void TrendWindow::showFigures(const std::array<ChannelStatistics, kTrendChannels>& figures) {
    const std::vector<std::string> lines = view_.statisticsLines(figures);
    std::size_t line = 0;
    bool moved = false;
    for (std::size_t c = 0; c < kTrendChannels; ++c) {
        const bool shown = view_.shown(static_cast<TrendChannel>(c));
        if (shown && line < lines.size()) {
            showText(*figures_[c], lines[line++]);
        }
        if (figures_[c]->isHidden() == shown) {
            figures_[c]->setVisible(shown);
            moved = true;
        }
    }
    if (moved) {
        figureLines_->arrange();
    }
}

void TrendWindow::followPause() {
    const bool paused = view_.paused();
    showText(*pauseButton_, std::string(paused ? text::kResume : text::kPause));
    // A live view sets its time range anew on every draw, so dragging is left to the paused one.
    plot_->setInteractions(paused ? QCP::iRangeDrag | QCP::iRangeZoom : QCP::Interactions());
    // The figures stand still to be selected and copied while paused; live,
    // each draw's new text would clear a selection, and a selectable label
    // builds a text document for every new text, a sixth of the open view's
    // time at 25 draws a second.
    for (QLabel* figures : figures_) {
        figures->setTextInteractionFlags(paused ? Qt::TextSelectableByMouse
                                                : Qt::NoTextInteraction);
    }
}

// Carries a drag or zoom of one time axis over to the others and into the view. Setting the other
// axes raises the same signal again, which the flag stops from recursing. Changes in a live view
// are ignored, as there the view decides the range.
void TrendWindow::takeRange(double from, double to) {
    if (settingRange_ || !view_.paused()) {
        return;
    }
    // One time axis for all plots.
    settingRange_ = true;
    for (QCPAxisRect* rect : plots_) {
        rect->axis(QCPAxis::atBottom)->setRange(from, to);
    }
    settingRange_ = false;
    view_.setShownRange({from, to});
    follow();
}

// Saves the whole window as it looks, controls and figures included. The picture is encoded in
// memory first, so a failed encoding leaves an existing file untouched. Cancelling the dialog
// keeps the last message.
void TrendWindow::savePicture() {
    const std::optional<std::filesystem::path> file =
        chooseFile_(text::kSavePictureTitle, text::kPictureFilter);
    if (!file) {
        return;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    const bool encoded = grab().toImage().save(&buffer, "PNG");
    const IoStatus written =
        encoded ? replaceWholeFile(*file, std::string_view(png.constData(),
                                                           static_cast<std::size_t>(png.size())))
                : IoStatus::failure("PNG");
    showText(*saved_, written ? std::string(text::kSaved) + platform::utf8Of(*file)
                              : std::string(text::kNotSaved) + written.error());
}

void TrendWindow::exportData() {
    const std::optional<std::filesystem::path> file =
        chooseFile_(text::kExportTitle, text::kCsvFilter);
    if (!file) {
        return;
    }
    const IoStatus written =
        replaceWholeFile(*file, trendCsv(view_, view_.shownRange(), arrivalClock_));
    // The range is read after the file is chosen, so a live view exports what it shows then and
    // not at the click.
    showText(*saved_, written ? std::string(text::kSaved) + platform::utf8Of(*file)
                              : std::string(text::kNotSaved) + written.error());
}

// Closing by the window's frame does not pass through toggle(), so the view is told here;
// otherwise it would still count as open at the next F3. Stopping the timer keeps a waiting
// follow() from running after the close.
void TrendWindow::closeEvent(QCloseEvent* event) {
    view_.setOpen(false);
    waiting_.stop();
    event->accept();
}

} // namespace compass
