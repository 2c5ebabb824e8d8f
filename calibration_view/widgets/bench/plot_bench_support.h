/*
 * Supplies a synthetic load for benchmarks and the means to measure it. Points turns a running
 * number into readings on a circle and keeps the latest 5000 as three plane series; PainterPlot
 * draws one such series in full at each paint; the difference of two cpuSeconds calls gives the
 * cost of a run. A caller advances the points, then asks the plots to update.
 */
#pragma once

// What the plotting benchmarks share: the field points moving on as at 85
// frames a second, the process's CPU time, and the floor: a bare QPainter
// plot that draws every point at every draw.
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <sys/resource.h>
#include <vector>

namespace compass::bench {

inline constexpr int kPoints = 5000;
// 8.5 frames fall to a draw, rounded up to whole ones.
inline constexpr int kFramesPerDraw = 9; // 85 frames a second, 10 draws

struct Points {
    std::vector<QPointF> xy, xz, yz;
    int next = 0;

    // One frame's reading at the module's turn.
    static void reading(int n, double& x, double& y, double& z) {
        const double a = n * 2 * std::numbers::pi / 2000;
        x = 0.1 + 0.3 * std::cos(a);
        y = -0.05 + 0.3 * std::sin(a);
        z = 0.4 + 0.02 * std::sin(a * 3);
    }

    void advance() {
        for (int f = 0; f < kFramesPerDraw; ++f) {
            double x = 0, y = 0, z = 0;
            reading(next, x, y, z);
            if (xy.size() >= kPoints) {
                xy.erase(xy.begin());
                xz.erase(xz.begin());
                yz.erase(yz.begin());
            }
            xy.emplace_back(x, y);
            xz.emplace_back(x, z);
            yz.emplace_back(y, z);
            ++next;
        }
    }
};

// User and system time of the whole process, threads included, since it began.
inline double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class PainterPlot : public QWidget {
public:
    explicit PainterPlot(const std::vector<QPointF>& points) : points_(points) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        // One field unit spans the shorter side, so the plot shows -0.5 to 0.5 along it.
        const double scale = std::min(width(), height()) / 1.0;
        painter.translate(width() / 2.0, height() / 2.0);
        painter.setPen(QPen(Qt::darkGray, 0));
        painter.drawLine(QPointF(-width() / 2.0, 0), QPointF(width() / 2.0, 0));
        painter.drawLine(QPointF(0, -height() / 2.0), QPointF(0, height() / 2.0));
        scaled_.resize(points_.size());
        for (std::size_t i = 0; i < points_.size(); ++i) {
            // Pixels count downwards, hence the minus; the circle's centre at y = -0.05 is drawn
            // at +0.05 below for the same reason.
            scaled_[i] = QPointF(points_[i].x() * scale, -points_[i].y() * scale);
        }
        painter.setPen(QPen(Qt::blue, 2));
        painter.drawPoints(scaled_.data(), static_cast<int>(scaled_.size()));
        painter.setPen(QPen(Qt::red, 1));
        painter.drawEllipse(QPointF(0.1 * scale, 0.05 * scale), 0.3 * scale, 0.3 * scale);
    }

private:
    // Held by reference: the series must outlive the plot.
    const std::vector<QPointF>& points_;
    std::vector<QPointF> scaled_;
};

} // namespace compass::bench
