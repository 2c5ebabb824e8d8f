// The simulator's module at another rate than the window's, on a line run on
// its own clock: what the strip says for half a minute at each wrong rate,
// and "检测波特率". The legacy frame has no checksum: every read of its
// length decodes.
#include "../drive_c_folder.h"
#include "compass20/window/console20_window.h"
#include "protocol20/legacy_protocol.h"
#include "sim/module.h"
#include "wrong_rate_window.h"

#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace compass::testing {

using namespace compass::compass20;
namespace {

struct Window20 {
    static std::chrono::milliseconds every(int baud) {
        return frameInterval(baud, kLegacyFrameLength, 20);
    }
    static std::function<ByteBuffer()> module(int baud) {
        const double fps = 1000.0 / static_cast<double>(every(baud).count());
        return [m = std::make_shared<sim::Module20>(fps, fps, 90)] { return m->nextFrame(); };
    }

    Window20(int moduleBaud, std::function<ByteBuffer()> burst, std::chrono::milliseconds each,
             int consoleBaud)
        : line(std::move(burst), moduleBaud, each),
          console(line, Console20Folders{root.path(), root.path() / "Program Files"},
                  [] { return LocalDateTime{2009, 5, 12, 14, 5, 0}; }),
          form(console), window(line, console, form, readouts(), baudList()) {
        form.start();
        form.show();
        baudList().setEditText(QString::number(consoleBaud));
        form.control<QPushButton>(Control::PortButton)->click();
    }

    QComboBox& baudList() { return *form.control<QComboBox>(Control::BaudList); }
    std::vector<QWidget*> readouts() {
        std::vector<QWidget*> all;
        for (const Control c : {Control::HeadingLine, Control::TiltP, Control::TiltR,
                                Control::Temperature, Control::FieldX, Control::EchoLine}) {
            all.push_back(form.control(c));
        }
        return all;
    }

    DriveCFolder root;
    ModuleLine line;
    Console20 console;
    Console20Window form;
    WrongRateWindow window;
};

// Whole frames through the mismatch come out at other lengths; a read of the
// frame's length (a frame split or joined on a busy line) is the next case.
TEST(WrongRate20, TheWarningStaysForHalfAMinuteAtEveryWrongRate) {
    warningStaysAtEveryWrongRate<Window20>();
}

TEST(WrongRate20, ImplausibleFramesAreCountedNotTrusted) {
    ModuleSample garbage;
    garbage.headingHundredths = 63490; // "634.9"
    garbage.tiltX = -1928;
    garbage.tiltY = 30967;
    implausibleFramesAreNotTrusted<Window20>(encodeLegacyFrame(garbage),
                                             "wrong-rate-compass20.png");
}

TEST(WrongRate20, DetectionFindsTheModulesRateFromEachWrongOne) {
    const struct {
        int module, console;
    } cases[] = {{19200, 1200},  {19200, 2400}, {19200, 4800}, {19200, 9600},
                 {19200, 38400}, {1200, 9600},  {38400, 2400}};
    for (const auto& c : cases) {
        detectionFindsTheModulesRate<Window20>(c.module, c.console);
    }
}

TEST(WrongRate20, DetectionOnALineOfNoiseFindsNone) {
    detectionOnNoiseFindsNone<Window20>();
}

TEST(WrongRate20, AModuleThatSendsNothingIsNotSearched) {
    nothingSentOffersNoSearch<Window20>();
}

TEST(WrongRate20, ADeviceThatTookThePortsNameIsNotSearched) {
    const auto w = simulatorAt<Window20>(1200, 9600);
    aDeviceThatTookTheNameIsNotSearched(*w);
}

TEST(WrongRate20, TheButtonAgainOrThePortButtonStopsTheSearch) {
    const auto w = simulatorAt<Window20>(1200, 9600);
    aClickStopsTheSearch(*w->form.control<QPushButton>(Control::PortButton), *w);
}

} // namespace
} // namespace compass::testing
