// The simulator's module at another rate than the window's, on a line run on
// its own clock: what the strip says for half a minute at each wrong rate,
// and "检测波特率".
#include "compass25/window/console25_window.h"
#include "protocol25/telemetry.h"
#include "sim/module.h"
#include "test_folder.h"
#include "wrong_rate_window.h"

#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace compass::testing {

using namespace compass::compass25;
namespace {

// Puts the compass25 console and its window on a line that a test feeds with frames, in the shape
// the shared wrong-rate checks take as their template argument. The static functions give the pace
// and the source of the frames; the constructor joins them to the line, opens the window and
// presses the port button, so a test starts after that click.
struct Window25 {
    static std::chrono::milliseconds every(int baud) {
        return frameInterval(baud, kTelemetryFrameLength, 20);
    }
    static std::function<ByteBuffer()> module(int baud) {
        // The interval in milliseconds turned back into a rate, so the module's own pace matches
        // the line's: 50 ms gives 20 frames a second.
        const double fps = 1000.0 / static_cast<double>(every(baud).count());
        // std::function needs a callable it can copy; the shared pointer lets the copies draw from
        // one module, whose frames then run on.
        return [m = std::make_shared<sim::Module25>(1, fps, fps, 90)] { return m->nextFrame(); };
    }

    Window25(int moduleBaud, std::function<ByteBuffer()> burst, std::chrono::milliseconds each,
             int consoleBaud)
        : line(std::move(burst), moduleBaud, each),
          console(line, folder.path(), [] { return LocalDateTime{2012, 5, 3, 14, 7, 9}; }),
          form(console), window(line, console, form, readouts(), baudList()) {
        form.start();
        form.show();
        // The rate goes in before the click, so that the press finds it there.
        baudList().setEditText(QString::number(consoleBaud));
        form.control<QPushButton>(Control::PortButton)->click();
    }

    QComboBox& baudList() { return *form.control<QComboBox>(Control::BaudList); }
    std::vector<QWidget*> readouts() {
        std::vector<QWidget*> all{form.findChild<QWidget*>("Picture1")};
        for (const Control c :
             {Control::HeadingLine, Control::TiltY, Control::TiltX, Control::Temperature,
              Control::FieldX, Control::FieldY, Control::FieldZ, Control::EchoLine}) {
            all.push_back(form.control(c));
        }
        return all;
    }

    // Built in this order and destroyed in reverse: the line outlives the console that holds it,
    // the console outlives its form, and the form must exist before readouts() and baudList() are
    // called for the last member.
    TestFolder folder;
    ModuleLine line;
    Console25 console;
    Console25Window form;
    WrongRateWindow window;
};

// A read of the frame's length passes the checksum once in 256: in half a
// minute at 20 frames a second, seldom any.
TEST(WrongRate25, TheWarningStaysForHalfAMinuteAtEveryWrongRate) {
    warningStaysAtEveryWrongRate<Window25>();
}

TEST(WrongRate25, ImplausibleFramesAreCountedNotTrusted) {
    ModuleSample garbage;
    // A full circle is 36000 hundredths, so only the value gives this heading away.
    garbage.headingHundredths = 63490; // "634.9", with a good checksum
    garbage.tiltX = -1928;
    implausibleFramesAreNotTrusted<Window25>(encodeTelemetryFrame(garbage),
                                             "wrong-rate-compass25.png");
}

TEST(WrongRate25, DetectionFindsTheModulesRateFromEachWrongOne) {
    const struct {
        int module, console;
    } cases[] = {{19200, 1200},  {19200, 2400}, {19200, 4800}, {19200, 9600},
                 {19200, 38400}, {1200, 9600},  {38400, 2400}};
    for (const auto& c : cases) {
        detectionFindsTheModulesRate<Window25>(c.module, c.console);
    }
}

TEST(WrongRate25, DetectionOnALineOfNoiseFindsNone) {
    detectionOnNoiseFindsNone<Window25>();
}

TEST(WrongRate25, AModuleThatSendsNothingIsNotSearched) {
    nothingSentOffersNoSearch<Window25>();
}

TEST(WrongRate25, ADeviceThatTookThePortsNameIsNotSearched) {
    const auto w = simulatorAt<Window25>(1200, 9600);
    aDeviceThatTookTheNameIsNotSearched(*w);
}

TEST(WrongRate25, TheButtonAgainOrThePortButtonStopsTheSearch) {
    const auto w = simulatorAt<Window25>(1200, 9600);
    aClickStopsTheSearch(*w->form.control<QPushButton>(Control::PortButton), *w);
}

} // namespace
} // namespace compass::testing
