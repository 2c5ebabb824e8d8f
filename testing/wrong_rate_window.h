#pragma once

// What both consoles' window tests of a wrong baud rate share: a window on a
// ModuleLine, the line run on its own clock, and the strip read as drawn.

#include "console_core/console_core.h"
#include "event_wait.h"
#include "module_line.h"

#include <QByteArray>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace compass::testing {

inline const std::vector<int> kWrongRateCases{1200, 2400, 4800, 19200, 38400};

inline std::string wrongRateWarning(int baud) {
    return "收到数据但没有完整帧: 请检查波特率 (当前 " + std::to_string(baud) + ") 和模块类型";
}

// What a line of noise sends: bursts of 1 to 40 bytes of anything, the same
// ones every run.
inline std::function<ByteBuffer()> noise() {
    return [random = std::mt19937(25)]() mutable {
        ByteBuffer burst(std::uniform_int_distribution<std::size_t>(1, 40)(random));
        for (std::uint8_t& byte : burst) {
            byte = static_cast<std::uint8_t>(random());
        }
        return burst;
    };
}

class WrongRateWindow {
public:
    WrongRateWindow(ModuleLine& line, ConsoleCore& console, QWidget& form,
                    std::vector<QWidget*> readouts, QComboBox& baudList)
        : line_(line), console_(console), form_(form), readouts_(std::move(readouts)),
          baudList_(baudList) {
        console_.setLineClock([this] { return line_.now(); });
    }

    // The strip's label of that name as drawn; empty while hidden.
    std::string strip(const char* piece) const {
        const auto* label = form_.findChild<QLabel*>(piece);
        return label && label->isVisible() ? label->text().toStdString() : "";
    }
    QPushButton& baudSearchButton() const {
        return *form_.findChild<QPushButton*>("HealthBaudSearch");
    }
    bool readoutsGreyed() const {
        bool greyed = true;
        for (const QWidget* readout : readouts_) {
            greyed = greyed && !readout->isEnabled();
        }
        return greyed;
    }
    bool noticeRed() const {
        return form_.findChild<QLabel*>("HealthNotice")->palette().color(QPalette::WindowText) ==
               QColor(255, 0, 0);
    }
    std::string baudListText() const { return baudList_.currentText().toStdString(); }

    // The line runs for `span` in steps of 50 ms with the console's clock
    // ticking; `each` looks after every step, and once a simulated second
    // the window has drawn first (`drawn`).
    void run(LineClock::duration span, const std::function<void(bool drawn)>& each = {}) {
        constexpr LineClock::duration kStep = std::chrono::milliseconds(50);
        int steps = 0;
        for (LineClock::duration done{}; done < span; done += kStep) {
            line_.advance(kStep);
            console_.clockTick();
            const bool draw = ++steps % 20 == 0;
            if (draw) {
                // Longer than the window's repaint interval.
                pumpEventsFor(std::chrono::milliseconds(60));
            }
            if (each) {
                each(draw);
            }
        }
    }
    // The window draws what the console has now.
    void draw() { pumpEventsFor(std::chrono::milliseconds(60)); }

    // The line runs until the search ends (15 s at most).
    void finishSearch() {
        for (int i = 0; i < 300 && console_.detectingBaud(); ++i) {
            line_.advance(std::chrono::milliseconds(50));
            console_.clockTick();
        }
        draw();
    }

private:
    ModuleLine& line_;
    ConsoleCore& console_;
    QWidget& form_;
    std::vector<QWidget*> readouts_;
    QComboBox& baudList_;
};

} // namespace compass::testing

namespace compass::testing {

// The cases both consoles run. `W` is a console's window on a ModuleLine:
// W(moduleBaud, burst, every, consoleBaud) shows it with the port open at
// consoleBaud; it has `line`, `console` and `window`, and W::module(baud)
// gives the simulator's module of its protocol as bursts, W::every(baud) how
// often they go.
template <typename W> std::unique_ptr<W> simulatorAt(int moduleBaud, int consoleBaud) {
    return std::make_unique<W>(moduleBaud, W::module(moduleBaud), W::every(moduleBaud),
                               consoleBaud);
}

// "正确: 0  错误: 61  可疑: 3" as the console counted its reads.
inline std::string countsOf(const ConsoleCounts& c) {
    std::string text = "正确: " + std::to_string(c.accepted - c.implausible) +
                       "  错误: " + std::to_string(c.wrongLength + c.checksumError);
    if (c.implausible > 0) {
        text += "  可疑: " + std::to_string(c.implausible);
    }
    return text;
}

// The simulator at 9600, the console at each other rate for 30 s: the warning
// and the greyed readouts the whole time after the first 2 s, the counts as
// the reads were.
template <typename W> void warningStaysAtEveryWrongRate() {
    for (const int baud : kWrongRateCases) {
        SCOPED_TRACE("console at " + std::to_string(baud));
        const auto w = simulatorAt<W>(9600, baud);
        WrongRateWindow& window = w->window;
        window.run(std::chrono::seconds(2));
        int missed = 0;
        int missedDrawn = 0;
        int draws = 0;
        window.run(std::chrono::seconds(30), [&](bool drawn) {
            const HealthStrip& strip = w->console.health();
            missed += strip.warning() != wrongRateWarning(baud) || !strip.readoutsStale();
            if (drawn) {
                ++draws;
                missedDrawn += window.strip("HealthWarning") != wrongRateWarning(baud) ||
                               !window.readoutsGreyed() || !window.baudSearchButton().isVisible();
            }
        });
        EXPECT_EQ(missed, 0);
        EXPECT_EQ(missedDrawn, 0) << "of " << draws << " draws";
        const ConsoleCounts& counts = w->console.counts();
        EXPECT_GT(counts.reads, 100u);
        EXPECT_EQ(w->console.health().countsText(), countsOf(counts));
        window.draw();
        EXPECT_EQ(window.strip("HealthCounts"), countsOf(counts));
    }
}

// Frames that pass the length and the checksum but say what no module sends
// (a heading past 360 degrees): shown by the designed window, but counted
// apart, no good frames for the strip.
template <typename W>
void implausibleFramesAreNotTrusted(const ByteBuffer& frame, const char* screenshot) {
    W w(
        9600, [frame] { return frame; }, std::chrono::milliseconds(50), 9600);
    w.window.run(std::chrono::milliseconds(2500));
    w.window.draw();
    const ConsoleCounts& counts = w.console.counts();
    ASSERT_GT(counts.implausible, 40u);
    EXPECT_EQ(counts.implausible, counts.accepted);
    EXPECT_EQ(w.window.strip("HealthCounts"),
              "正确: 0  错误: 0  可疑: " + std::to_string(counts.implausible));
    EXPECT_EQ(w.window.strip("HealthWarning"), wrongRateWarning(9600));
    EXPECT_EQ(w.window.strip("HealthRate"), "");
    EXPECT_TRUE(w.window.readoutsGreyed());
    EXPECT_TRUE(w.window.baudSearchButton().isVisible());
    if (const QByteArray dir = qgetenv("COMPASS_SCREENSHOT_DIR"); !dir.isEmpty()) {
        w.form.grab().save(QString::fromLocal8Bit(dir) + "/" + screenshot);
    }
}

// "检测波特率" from a wrong rate: the module's rate is set as the list's
// choice, the port stays open at it, frames come.
template <typename W> void detectionFindsTheModulesRate(int moduleBaud, int consoleBaud) {
    SCOPED_TRACE("module at " + std::to_string(moduleBaud) + ", console at " +
                 std::to_string(consoleBaud));
    const auto w = simulatorAt<W>(moduleBaud, consoleBaud);
    WrongRateWindow& window = w->window;
    window.run(std::chrono::milliseconds(2500));
    window.draw();
    ASSERT_TRUE(window.baudSearchButton().isVisible());
    window.baudSearchButton().click();
    window.draw();
    EXPECT_EQ(window.strip("HealthNotice"), "正在检测波特率: 38400 …");
    EXPECT_EQ(w->line.settings().baud, 38400);
    window.finishSearch();
    EXPECT_FALSE(w->console.detectingBaud());
    EXPECT_TRUE(w->line.isOpen());
    EXPECT_EQ(w->line.settings().baud, moduleBaud);
    EXPECT_EQ(window.baudListText(), std::to_string(moduleBaud));
    EXPECT_EQ(window.strip("HealthNotice"),
              "波特率为 " + std::to_string(moduleBaud) + ": 收到 3 个完整帧");
    EXPECT_FALSE(window.noticeRed());
    EXPECT_TRUE(w->line.written.empty()) << "the search sends nothing";

    window.run(std::chrono::seconds(2));
    window.draw();
    EXPECT_EQ(window.strip("HealthWarning"), "");
    EXPECT_FALSE(window.readoutsGreyed());
    EXPECT_FALSE(window.baudSearchButton().isVisible());
    // The rate's notice ends within 10 s.
    window.run(std::chrono::seconds(9));
    window.draw();
    EXPECT_EQ(window.strip("HealthNotice"), "");
}

// On a line of noise no rate gives frames: back at the rate it started from,
// after each rate of the list in turn.
template <typename W> void detectionOnNoiseFindsNone() {
    W w(0, noise(), std::chrono::milliseconds(20), 9600);
    w.window.run(std::chrono::milliseconds(2500));
    w.window.draw();
    ASSERT_TRUE(w.window.baudSearchButton().isVisible());
    w.line.settingsApplied.clear();
    w.window.baudSearchButton().click();
    w.window.finishSearch();
    EXPECT_FALSE(w.console.detectingBaud());
    EXPECT_EQ(w.window.strip("HealthNotice"),
              "未找到波特率: 各波特率都没有完整帧, 请检查模块类型和接线");
    EXPECT_TRUE(w.window.noticeRed());
    EXPECT_TRUE(w.line.isOpen());
    std::vector<int> rates;
    for (const LineSettings& s : w.line.settingsApplied) {
        rates.push_back(s.baud);
    }
    EXPECT_EQ(rates, (std::vector<int>{38400, 19200, 9600, 4800, 2400, 1200, 9600}));
    EXPECT_EQ(w.window.baudListText(), "9600");
}

// A module that sends nothing has no rate to find: the silent warning stays,
// and no search is offered.
template <typename W> void nothingSentOffersNoSearch() {
    W w(
        9600, [] { return ByteBuffer{}; }, std::chrono::milliseconds(50), 9600);
    w.window.run(std::chrono::seconds(3));
    w.window.draw();
    EXPECT_EQ(w.window.strip("HealthWarning"), "2 秒未收到数据: 请检查串口号、接线和模块电源");
    EXPECT_FALSE(w.window.baudSearchButton().isVisible());
}

// The button again, or the port button, stops a search at the rate it started from.
template <typename W> void aClickStopsTheSearch(QPushButton& portButton, W& w) {
    w.window.run(std::chrono::milliseconds(2500));
    w.window.draw();
    w.window.baudSearchButton().click();
    w.window.run(std::chrono::seconds(2)); // listening at 19200 by now
    w.window.draw();
    ASSERT_TRUE(w.console.detectingBaud());
    EXPECT_EQ(w.window.strip("HealthNotice"), "正在检测波特率: 19200 …");
    ASSERT_TRUE(w.window.baudSearchButton().isVisible());
    w.window.baudSearchButton().click();
    w.window.draw();
    EXPECT_FALSE(w.console.detectingBaud());
    EXPECT_TRUE(w.line.isOpen());
    EXPECT_EQ(w.line.settings().baud, 9600);
    EXPECT_EQ(w.window.strip("HealthNotice"), "");

    w.window.run(std::chrono::milliseconds(2500));
    w.window.draw();
    w.window.baudSearchButton().click();
    w.window.run(std::chrono::milliseconds(500));
    ASSERT_TRUE(w.console.detectingBaud());
    portButton.click();
    w.window.draw();
    EXPECT_FALSE(w.console.detectingBaud());
    EXPECT_FALSE(w.line.isOpen());
    EXPECT_EQ(w.line.settings().baud, 9600);
    EXPECT_EQ(w.window.baudListText(), "9600");
    EXPECT_FALSE(w.window.baudSearchButton().isVisible());
}

// Another device under the port's name between two rates of the search is
// not opened: the search ends at the rate it started from, the port waits
// for its own device as after a loss, and opens that once it is back.
template <typename W> void aDeviceThatTookTheNameIsNotSearched(W& w) {
    w.window.run(std::chrono::milliseconds(2500));
    w.window.draw();
    w.window.baudSearchButton().click();
    w.window.run(std::chrono::milliseconds(500));
    ASSERT_TRUE(w.console.detectingBaud());
    ASSERT_EQ(w.line.settings().baud, 38400);
    const int reopens = w.line.reopens;
    w.line.underTheName = FakeLink::Under::Another;
    w.window.run(std::chrono::milliseconds(1500)); // the next rate is due
    w.window.draw();
    EXPECT_EQ(w.line.reopens, reopens + 1);
    EXPECT_FALSE(w.console.detectingBaud());
    EXPECT_FALSE(w.line.isOpen());
    EXPECT_EQ(w.line.settings().baud, 9600);
    EXPECT_EQ(w.window.strip("HealthNotice"), "另一个设备占用了串口名: 未打开");
    EXPECT_TRUE(w.window.noticeRed());
    EXPECT_EQ(w.console.portCaption(), "打开串口");
    EXPECT_EQ(w.console.portLine(), "串口不存在");

    w.window.run(std::chrono::seconds(3));
    EXPECT_FALSE(w.line.isOpen()) << "looked for again, still not opened";
    EXPECT_GT(w.line.reopens, reopens + 1);
    w.line.underTheName = FakeLink::Under::Same;
    w.window.run(std::chrono::milliseconds(1500));
    w.window.draw();
    EXPECT_TRUE(w.line.isOpen());
    EXPECT_EQ(w.line.settings().baud, 9600);
    EXPECT_EQ(w.window.strip("HealthNotice"), "串口已重新连接");
    EXPECT_EQ(w.console.portCaption(), "关闭串口");
}

} // namespace compass::testing
