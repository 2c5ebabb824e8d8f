// What drawing the calibration view's points costs with each plotting
// library, beside the bare QPainter floor: three plots of 5000 points redrawn 10 times a second,
// the points moving on as at 85 frames a second, in a shown window. Prints the process's CPU time
// over the run as a share of one core.
//
//   plotting_library_bench painter|qcustomplot|charts [seconds]
#include "plot_bench_support.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QPainter>
#include <QScatterSeries>
#include <QTimer>
#include <QValueAxis>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <qcustomplot.h>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace compass::bench;

// Each known kind builds three plots and leaves in `draw` what one redraw takes; the timer then
// runs the same loop for whichever was chosen. An unknown kind ends with 2 before a window is
// shown.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::string kind = argc > 1 ? argv[1] : "painter";
    const int seconds = argc > 2 ? std::stoi(argv[2]) : 10;

    // Declared before the window, so it outlives the plots that read from it.
    Points points;
    // Nine points come per call and the oldest go beyond 5000, so after 556 calls the size is
    // exactly kPoints and the loop ends.
    while (points.xy.size() < kPoints) {
        points.advance();
    }
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    std::function<void()> draw;

    if (kind == "painter") {
        std::vector<QWidget*> plots;
        for (auto* series : {&points.xy, &points.xz, &points.yz}) {
            auto* plot = new PainterPlot(*series);
            row->addWidget(plot);
            plots.push_back(plot);
        }
        // The list is captured by copy, since it ends with this branch. update() just queues a
        // paint, so the cost shows in the process's CPU time and not in the length of this call.
        draw = [plots] {
            for (QWidget* p : plots) {
                p->update();
            }
        };
    } else if (kind == "qcustomplot") {
        std::vector<std::pair<QCustomPlot*, const std::vector<QPointF>*>> plots;
        for (auto* series : {&points.xy, &points.xz, &points.yz}) {
            auto* plot = new QCustomPlot;
            plot->addGraph();
            plot->graph(0)->setLineStyle(QCPGraph::lsNone);
            plot->graph(0)->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDot));
            auto* circle = new QCPItemEllipse(plot);
            // The box of the circle the readings turn on: centre (0.1, -0.05) and radius 0.3 give
            // -0.2 to 0.4 across and -0.35 to 0.25 up.
            circle->topLeft->setCoords(-0.2, 0.25);
            circle->bottomRight->setCoords(0.4, -0.35);
            plot->xAxis->setRange(-0.6, 0.6);
            plot->yAxis->setRange(-0.6, 0.6);
            row->addWidget(plot);
            plots.emplace_back(plot, series);
        }
        draw = [plots] {
            for (auto [plot, series] : plots) {
                // A curve, not a graph: the points are in the order they came, not by x.
                QVector<double> x, y;
                x.reserve(static_cast<qsizetype>(series->size()));
                y.reserve(static_cast<qsizetype>(series->size()));
                for (const QPointF& p : *series) {
                    x.push_back(p.x());
                    y.push_back(p.y());
                }
                plot->graph(0)->setData(x, y);
                plot->yAxis->setScaleRatio(plot->xAxis, 1.0);
                // Queued, so the drawing happens in the event loop, as it does after update() in
                // the painter's branch.
                plot->replot(QCustomPlot::rpQueuedReplot);
            }
        };
    } else if (kind == "charts") {
        std::vector<std::pair<QScatterSeries*, const std::vector<QPointF>*>> plots;
        for (auto* series : {&points.xy, &points.xz, &points.yz}) {
            auto* chart = new QChart;
            auto* scatter = new QScatterSeries;
            scatter->setMarkerSize(2);
            scatter->setPen(Qt::NoPen);
            chart->addSeries(scatter);
            // Axes are made for the series already in the chart, so this comes after addSeries and
            // before the ranges are set.
            chart->createDefaultAxes();
            chart->axes(Qt::Horizontal).first()->setRange(-0.6, 0.6);
            chart->axes(Qt::Vertical).first()->setRange(-0.6, 0.6);
            chart->legend()->hide();
            auto* view = new QChartView(chart);
            row->addWidget(view);
            plots.emplace_back(scatter, series);
        }
        draw = [plots] {
            for (auto [scatter, series] : plots) {
                QList<QPointF> list(series->begin(), series->end());
                // One call for the whole list, so the chart is told of one change and not of 5000.
                scatter->replace(list);
            }
        };
    } else {
        std::fprintf(stderr, "unknown plot %s\n", kind.c_str());
        return 2;
    }
    window.resize(900, 320);
    window.show();

    QTimer timer;
    timer.setInterval(100);
    int draws = 0;
    double startCpu = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        points.advance();
        draw();
        ++draws;
        if (draws == 10) { // from 1 s on: the first paints and font loading left out
            startCpu = cpuSeconds();
        }
        // With the default 10 seconds the run ends at draw 110, after 100 measured draws.
        if (draws == 10 + seconds * 10) {
            const double used = cpuSeconds() - startCpu;
            // Half a second of CPU over 10 seconds prints as 5 %; several busy threads can take it
            // past 100.
            std::printf("%s %d draws %.3f s CPU %.2f %% of one core\n", kind.c_str(), seconds * 10,
                        used, 100 * used / seconds);
            app.quit();
        }
    });
    timer.start();
    return app.exec();
}
