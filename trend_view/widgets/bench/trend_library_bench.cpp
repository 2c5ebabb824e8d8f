// What drawing the trend view's plots costs with each plotting library,
// beside the bare QPainter floor: seven channels on four stacked plots, the
// last 60 s of frames at 85 frames a second, drawn 25 times a second in a
// shown window. Prints the process's CPU time over the run as a share of one
// core.
//
//   trend_library_bench painter|qcustomplot|charts [seconds]
#include "plot_bench_support.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWidget>
#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <qcustomplot.h>
#include <string>
#include <vector>

using namespace compass::bench;

namespace {

constexpr int kChannels = 7;
constexpr double kFramesPerSecond = 85;
constexpr double kSpanSeconds = 60;
constexpr int kDrawsPerSecond = 25;
// Which of the four plots each channel is on: heading, tilts, fields, temperature.
constexpr std::array<int, kChannels> kPlotOf{0, 1, 1, 2, 2, 2, 3};

struct Sample {
    double t = 0;
    std::array<double, kChannels> v{};
};

// The frames of a module turning slowly, with a little noise.
struct Frames {
    // In order of time, oldest first, which is what lets the old ones be dropped from the front.
    std::deque<Sample> kept;
    // The number of the next frame to make. It goes on rising as old frames are dropped, so times
    // never start again.
    int next = 0;

    // Depends on n alone, so each library is given the same points. The values stay within the
    // fixed axis ranges used below: the first tilt, for one, is 2 plus or minus 1.01, on an axis
    // from -3 to 4.
    Sample make(int n) const {
        const double t = n / kFramesPerSecond;
        const double noise = std::sin(n * 12.9898) * 0.01;
        return {t,
                {std::fmod(t * 3, 360.0), 2 + std::sin(t / 5) + noise, -1 + std::cos(t / 7) + noise,
                 0.2 * std::cos(t / 20) + noise, 0.2 * std::sin(t / 20) + noise, 0.4 + noise,
                 25 + std::round(std::sin(t / 30))}};
    }
    // The frames that came by draw `draw`; the new ones.
    std::vector<Sample> advanceTo(int draw) {
        std::vector<Sample> fresh;
        // `draw` is the running number of the draw, not a step. At 3.4 frames a draw, draws 1 to 5
        // reach frames 3, 6, 10, 13 and 17; working from the total keeps the truncation from
        // adding up to a drift.
        const int until = static_cast<int>(draw * kFramesPerSecond / kDrawsPerSecond);
        while (next < until) {
            fresh.push_back(make(next++));
            kept.push_back(fresh.back());
        }
        // Measured from the newest frame, so this comes after the new ones are added. A frame
        // exactly a span old stays.
        while (!kept.empty() && kept.front().t < kept.back().t - kSpanSeconds) {
            kept.pop_front();
        }
        return fresh;
    }
    double newest() const { return kept.empty() ? 0 : kept.back().t; }
};

// The floor: every point of every channel drawn anew at each draw.
class PainterTrend : public QWidget {
public:
    // Keeps a reference, so the frames must outlive the widget; main declares them before the
    // window that owns it.
    explicit PainterTrend(const Frames& frames) : frames_(frames) {
        // Tells Qt that the widget paints all its pixels, so no background is cleared first; the
        // white fill in paintEvent is then needed to remove the previous picture.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        const double plotHeight = height() / 4.0;
        const std::array<std::pair<double, double>, 4> ranges{
            {{0, 360}, {-3, 4}, {-0.3, 0.5}, {23, 27}}};
        const double end = frames_.newest();
        for (int c = 0; c < kChannels; ++c) {
            const int plot = kPlotOf[static_cast<std::size_t>(c)];
            const auto [low, high] = ranges[static_cast<std::size_t>(plot)];
            // Clearing keeps the memory, so later channels and paints seldom have to allocate.
            line_.clear();
            for (const Sample& s : frames_.kept) {
                // The newest frame falls on the right edge and one a span older on the left.
                const double x = (s.t - (end - kSpanSeconds)) / kSpanSeconds * width();
                // Widget y grows downwards, hence the 1 minus. With a height of 600 each plot has
                // 150: on plot 1, from -3 to 4, the value 4 is at y 150, 0.5 at 225 and -3 at 300.
                const double y =
                    plot * plotHeight +
                    (1 - (s.v[static_cast<std::size_t>(c)] - low) / (high - low)) * plotHeight;
                line_.emplace_back(x, y);
            }
            painter.setPen(QPen(QColor::fromHsv(c * 50, 255, 200), 1));
            painter.drawPolyline(line_.data(), static_cast<int>(line_.size()));
        }
    }

private:
    const Frames& frames_;
    std::vector<QPointF> line_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::string kind = argc > 1 ? argv[1] : "painter";
    const int seconds = argc > 2 ? std::stoi(argv[2]) : 10;

    Frames frames;
    int draw = 0;
    // A full span before the measured run.
    draw = static_cast<int>(kSpanSeconds * kDrawsPerSecond);
    // 1500 draws make 5100 frames. The returned ones are not needed, as each kind below fills
    // itself from what is kept.
    frames.advanceTo(draw);

    QWidget window;
    auto* column = new QVBoxLayout(&window);
    // One draw of the chosen kind, given the frames new since the last. It is set in one branch
    // below and called by the timer.
    std::function<void(const std::vector<Sample>&)> update;

    if (kind == "painter") {
        auto* plot = new PainterTrend(frames);
        column->addWidget(plot);
        // The widget reads the kept frames itself, so the new ones are ignored. update() only
        // schedules the paint, which runs later from the event loop.
        update = [plot](const std::vector<Sample>&) { plot->update(); };
    } else if (kind == "qcustomplot") {
        auto* plot = new QCustomPlot;
        // Removes the axis rect a new plot starts with, so that the four added below have the
        // layout to themselves.
        plot->plotLayout()->clear();
        std::array<QCPAxisRect*, 4> rects{};
        for (std::size_t i = 0; i < rects.size(); ++i) {
            rects[i] = new QCPAxisRect(plot);
            plot->plotLayout()->addElement(static_cast<int>(i), 0, rects[i]);
        }
        std::array<QCPGraph*, kChannels> graphs{};
        for (int c = 0; c < kChannels; ++c) {
            QCPAxisRect* r = rects[static_cast<std::size_t>(kPlotOf[static_cast<std::size_t>(c)])];
            // The axes given here place the graph: channels with the same plot number share both
            // axes.
            graphs[static_cast<std::size_t>(c)] =
                plot->addGraph(r->axis(QCPAxis::atBottom), r->axis(QCPAxis::atLeft));
            graphs[static_cast<std::size_t>(c)]->setPen(QPen(QColor::fromHsv(c * 50, 255, 200)));
            for (const Sample& s : frames.kept) {
                graphs[static_cast<std::size_t>(c)]->addData(s.t, s.v[static_cast<std::size_t>(c)]);
            }
        }
        const std::array<std::pair<double, double>, 4> ranges{
            {{0, 360}, {-3, 4}, {-0.3, 0.5}, {23, 27}}};
        for (std::size_t i = 0; i < rects.size(); ++i) {
            rects[i]->axis(QCPAxis::atLeft)->setRange(ranges[i].first, ranges[i].second);
        }
        column->addWidget(plot);
        // The arrays are copied into the lambda because they are local to this branch and the
        // timer calls it long after; the frames live in main and are held by reference.
        update = [plot, graphs, rects, &frames](const std::vector<Sample>& fresh) {
            const double end = frames.newest();
            for (int c = 0; c < kChannels; ++c) {
                QCPGraph* g = graphs[static_cast<std::size_t>(c)];
                for (const Sample& s : fresh) {
                    g->addData(s.t, s.v[static_cast<std::size_t>(c)]);
                }
                // The graph has its own copy of the points, so it must be trimmed as well or it
                // would grow with the run.
                g->data()->removeBefore(end - kSpanSeconds);
            }
            for (QCPAxisRect* r : rects) {
                r->axis(QCPAxis::atBottom)->setRange(end - kSpanSeconds, end);
            }
            // Queued, so the drawing happens once control is back in the event loop, as with the
            // painter's update().
            plot->replot(QCustomPlot::rpQueuedReplot);
        };
    } else if (kind == "charts") {
        std::array<QChart*, 4> charts{};
        std::array<QLineSeries*, kChannels> series{};
        for (std::size_t i = 0; i < charts.size(); ++i) {
            charts[i] = new QChart;
            charts[i]->legend()->hide();
            // The view takes ownership of the chart, and the window of the view.
            auto* view = new QChartView(charts[i]);
            column->addWidget(view);
        }
        const std::array<std::pair<double, double>, 4> ranges{
            {{0, 360}, {-3, 4}, {-0.3, 0.5}, {23, 27}}};
        for (int c = 0; c < kChannels; ++c) {
            auto* s = new QLineSeries;
            QList<QPointF> points;
            for (const Sample& f : frames.kept) {
                points.append(QPointF(f.t, f.v[static_cast<std::size_t>(c)]));
            }
            // Sets the whole span in one go instead of point by point, so the series announces one
            // change and not thousands.
            s->replace(points);
            charts[static_cast<std::size_t>(kPlotOf[static_cast<std::size_t>(c)])]->addSeries(s);
            series[static_cast<std::size_t>(c)] = s;
        }
        for (std::size_t i = 0; i < charts.size(); ++i) {
            // Must follow the adding of the series: the axes are made for those already on the
            // chart, and the next line takes the first vertical one.
            charts[i]->createDefaultAxes();
            charts[i]->axes(Qt::Vertical).first()->setRange(ranges[i].first, ranges[i].second);
        }
        update = [charts, series, &frames](const std::vector<Sample>& fresh) {
            const double end = frames.newest();
            for (int c = 0; c < kChannels; ++c) {
                QLineSeries* s = series[static_cast<std::size_t>(c)];
                for (const Sample& f : fresh) {
                    s->append(f.t, f.v[static_cast<std::size_t>(c)]);
                }
                int old = 0;
                // Points are in order of time, so the expired ones are all at the front; they are
                // counted first and then removed by a single call.
                while (old < s->count() && s->at(old).x() < end - kSpanSeconds) {
                    ++old;
                }
                if (old > 0) {
                    s->removePoints(0, old);
                }
            }
            for (QChart* chart : charts) {
                chart->axes(Qt::Horizontal).first()->setRange(end - kSpanSeconds, end);
            }
        };
    } else {
        std::fprintf(stderr, "unknown plot %s\n", kind.c_str());
        // Leaves before the window is shown or the timer started.
        return 2;
    }
    window.resize(800, 600);
    window.show();

    QTimer timer;
    // 1000 / 25 is a whole 40 ms, so the integer division loses nothing.
    timer.setInterval(1000 / kDrawsPerSecond);
    int draws = 0;
    double startCpu = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // `draw` carries on from the 1500 of the filled span, while `draws` counts from 0 for the
        // timing. Frames advance by draws and not by the clock, so a late tick does not bring a
        // larger batch.
        update(frames.advanceTo(++draw));
        ++draws;
        if (draws == kDrawsPerSecond) { // from 1 s on: the first paints and font loading left out
            startCpu = cpuSeconds();
        }
        // With the default 10 seconds this is draw 275, 250 after the start of the measurement.
        // Half a second of CPU time over those 10 seconds prints as 5 %.
        if (draws == kDrawsPerSecond * (1 + seconds)) {
            const double used = cpuSeconds() - startCpu;
            std::printf("%s %d draws %.3f s CPU %.2f %% of one core\n", kind.c_str(),
                        seconds * kDrawsPerSecond, used, 100 * used / seconds);
            app.quit();
        }
    });
    timer.start();
    return app.exec();
}
