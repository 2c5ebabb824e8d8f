// What the calibration view adds at 85 frames a second: the readings fed into
// its state as a console's frame handler does, the view's window open or
// closed, beside the floor of a bare QPainter plot that draws all 5000 points
// at each of 10 draws a second. Prints the process's CPU time as a share of
// one core and its peak memory.
//
// With sphere-open and sphere-closed, the view of a soft-iron calibration:
// the module tumbled all round, the ellipsoid fitted and the sphere's
// regions counted and drawn at each draw.
//
//   calibration_view_bench open|closed|sphere-open|sphere-closed|floor [seconds]
#include "calibration_view/widgets/calibration_window.h"
#include "plot_bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

using namespace compass;
using namespace compass::bench;

namespace {

constexpr double kFramesPerSecond = 85;

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::string kind = argc > 1 ? argv[1] : "open";
    const int seconds = argc > 2 ? std::stoi(argv[2]) : 10;
    const bool sphere = kind == "sphere-open" || kind == "sphere-closed";
    if (kind != "open" && kind != "closed" && kind != "floor" && !sphere) {
        std::fprintf(stderr, "usage: calibration_view_bench "
                             "open|closed|sphere-open|sphere-closed|floor [seconds]\n");
        return 2;
    }
    // A tumble over the sphere: a turn every 40 readings, pole to pole in 4000.
    const auto reading = [sphere](int n, double& x, double& y, double& z) {
        if (!sphere) {
            Points::reading(n, x, y, z);
            return;
        }
        const double polar = std::numbers::pi * std::abs(std::fmod(n / 4000.0, 2.0) - 1);
        const double turn = n * 2 * std::numbers::pi / 40;
        x = 0.1 + 0.5 * std::sin(polar) * std::cos(turn);
        y = -0.05 + 0.45 * std::sin(polar) * std::sin(turn);
        z = 0.2 + 0.5 * std::cos(polar);
    };

    // A stand-in for the console's main window, shown beside the view.
    QWidget main;
    main.resize(400, 300);
    main.show();

    CalibrationView view;
    CalibrationWindow window(view, main);
    Points floorPoints;
    QWidget floorWindow;
    std::vector<PainterPlot*> floorPlots;
    if (kind == "floor") {
        while (floorPoints.xy.size() < kPoints) {
            floorPoints.advance();
        }
        auto* row = new QHBoxLayout(&floorWindow);
        for (auto* series : {&floorPoints.xy, &floorPoints.xz, &floorPoints.yz}) {
            floorPlots.push_back(new PainterPlot(*series));
            row->addWidget(floorPlots.back());
        }
        floorWindow.resize(900, 320);
        floorWindow.show();
    } else {
        view.startCalibration(sphere ? CalibrationShape::Sphere : CalibrationShape::Circle);
        // Full from the start, as after a minute of turning.
        for (int n = 0; n < kPoints; ++n) {
            double x = 0, y = 0, z = 0;
            reading(n, x, y, z);
            view.take(ViewClock::now(), x, y, z);
        }
        if (kind == "closed" || kind == "sphere-closed") {
            view.setOpen(false);
        }
        window.follow();
    }

    QElapsedTimer clock;
    clock.start();
    long long fed = 0;
    int next = kPoints;
    double startCpu = -1;
    QTimer frames;
    frames.setTimerType(Qt::PreciseTimer);
    frames.setInterval(kind == "floor" ? 100 : 12);
    QObject::connect(&frames, &QTimer::timeout, [&] {
        const double elapsed = static_cast<double>(clock.elapsed()) / 1000;
        if (kind == "floor") {
            floorPoints.advance();
            for (QWidget* p : floorPlots) {
                p->update();
            }
        } else {
            for (const auto due = static_cast<long long>(elapsed * kFramesPerSecond); fed < due;
                 ++fed) {
                double x = 0, y = 0, z = 0;
                reading(next++, x, y, z);
                view.take(ViewClock::now(), x, y, z);
            }
            window.follow();
        }
        // From 1 s on: the first paints and the fonts' loading left out.
        if (startCpu < 0 && elapsed >= 1) {
            startCpu = cpuSeconds();
        }
        if (elapsed >= 1 + seconds) {
            const double used = cpuSeconds() - startCpu;
            std::printf("%-13s %.2f %% of one core, peak %.1f MB\n", kind.c_str(),
                        100 * used / (elapsed - 1), peakMegabytes());
            app.quit();
        }
    });
    frames.start();
    return app.exec();
}
