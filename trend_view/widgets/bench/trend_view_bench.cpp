// What the trend view adds at 85 frames a second: frames of the addressed
// protocol fed into its state as the console's stream does, its window open
// or closed, after ten minutes of frames held. Prints the process's CPU time
// as a share of one core and its peak memory, and its memory once a minute;
// run beside the floor (compass-bare-reader on the same line rate) in the
// same minute.
//
//   trend_view_bench open|closed [seconds]
#include "plot_bench_support.h"
#include "protocol25/description.h"
#include "trend_view/widgets/trend_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

using namespace compass;
using namespace compass::bench;

namespace {

constexpr double kFramesPerSecond = 85;

// What the process holds in memory now.
double residentMegabytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    long pages = 0;
    long resident = 0;
    if (statm != nullptr) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

void feed(TrendView& view, long long n, TrendClock::time_point at) {
    const double t = static_cast<double>(n) / kFramesPerSecond;
    ModuleSample s;
    s.headingHundredths = static_cast<std::uint16_t>(std::fmod(t * 300, 36000));
    s.tiltX = static_cast<std::int16_t>(std::lround(40 * std::sin(t / 5)));
    s.tiltY = static_cast<std::int16_t>(std::lround(30 * std::cos(t / 7)));
    s.fieldX = static_cast<std::int16_t>(std::lround(2600 * std::cos(t / 20)));
    s.fieldY = static_cast<std::int16_t>(std::lround(2600 * std::sin(t / 20)));
    s.fieldZ = static_cast<std::int16_t>(5243 + n % 5);
    s.temperature = 25;
    const ByteBuffer bytes = addressedProtocol().encode(s);
    const auto decoded = std::get<DecodedFrame>(acceptRead(addressedProtocol(), bytes));
    view.accepted(AcceptedReading(at, decoded.common, decoded.common, bytes));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::string kind = argc > 1 ? argv[1] : "open";
    const int seconds = argc > 2 ? std::stoi(argv[2]) : 10;
    if (kind != "open" && kind != "closed") {
        std::fprintf(stderr, "usage: trend_view_bench open|closed [seconds]\n");
        return 2;
    }
    QWidget main;
    main.resize(400, 300);
    main.show();
    TrendView view(addressedProtocol(), "X 轴角度", "Y 轴角度");
    TrendWindow window(view, main, std::nullopt);
    // Ten minutes held, as after a while at the bench.
    const auto start = TrendClock::now();
    const auto held = static_cast<long long>(600 * kFramesPerSecond);
    for (long long n = 0; n < held; ++n) {
        feed(view, n,
             start - std::chrono::milliseconds(static_cast<long long>(
                         static_cast<double>(held - n) * 1000 / kFramesPerSecond)));
    }
    view.setOpen(kind == "open");
    window.follow();

    QElapsedTimer clock;
    clock.start();
    long long fed = 0;
    double startCpu = -1;
    int minutes = 0;
    QTimer frames;
    frames.setTimerType(Qt::PreciseTimer);
    frames.setInterval(12);
    QObject::connect(&frames, &QTimer::timeout, [&] {
        const double elapsed = static_cast<double>(clock.elapsed()) / 1000;
        for (const auto due = static_cast<long long>(elapsed * kFramesPerSecond); fed < due;
             ++fed) {
            feed(view, held + fed, TrendClock::now());
        }
        window.follow();
        if (static_cast<int>(elapsed) / 60 > minutes) {
            minutes = static_cast<int>(elapsed) / 60;
            std::printf("%-6s after %d min: %.1f MB\n", kind.c_str(), minutes, residentMegabytes());
            std::fflush(stdout);
        }
        // From 1 s on: the first paints and the fonts' loading left out.
        if (startCpu < 0 && elapsed >= 1) {
            startCpu = cpuSeconds();
        }
        if (elapsed >= 1 + seconds) {
            const double used = cpuSeconds() - startCpu;
            std::printf("%-6s %.2f %% of one core, peak %.1f MB, %zu frames held\n", kind.c_str(),
                        100 * used / (elapsed - 1), peakMegabytes(), view.samples().size());
            app.quit();
        }
    });
    frames.start();
    return app.exec();
}
