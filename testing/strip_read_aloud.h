#pragma once

#include "atspi_reader.h"
#include "console_core/health_strip.h"
#include "console_core/widgets/health_strip_bar.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace compass::testing {

// The health strip in each of its states, one after another as a line and
// the console's parts lead it through them, with a text each must show and
// the button it offers, if any.
struct StripState {
    std::string name;
    HealthStrip strip;
    std::string shows;
    std::string offers = {}; // a button it shows
};

inline std::vector<StripState> stripStates() {
    using namespace std::chrono_literals;
    namespace t = health_text;
    const LineClock::time_point t0 = LineClock::time_point{} + 1000s;
    std::vector<StripState> states;
    HealthStrip strip;

    strip.portChanged({PortEvent::Opened, 9600, t0});
    strip.tick(t0 + 2500ms);
    states.push_back({"Silent", strip, std::string(t::kSilent)});

    const CommonReading reading{};
    CommonReading noModuleSends{};
    noModuleSends.headingHundredths = 36000;
    const int own = 0;
    const std::array<std::uint8_t, 1> bytes{};
    for (int i = 0; i < 40; ++i) {
        strip.accepted(
            AcceptedReading(t0 + 2600ms + i * 50ms, i == 20 ? noModuleSends : reading, own, bytes));
    }
    strip.tick(t0 + 4600ms);
    strip.recordWritten({"QM7160记录数据.txt", 80});
    states.push_back(
        {"FramesAndRecord", strip,
         std::string(t::kRecordPrefix) + "QM7160记录数据.txt  80" + std::string(t::kRecordUnit)});
    states.push_back({"NoModuleSendsThat", strip, std::string(t::kImplausiblePrefix) + "1"});

    strip.showNotice(std::string(t::kReconnected));
    states.push_back({"Notice", strip, std::string(t::kReconnected)});

    strip.portChanged({PortEvent::RateChanged, 38400, t0 + 5s});
    for (int i = 0; i < 30; ++i) {
        strip.rejected({Rejection::Kind::Length, 7, t0 + 5s + i * 100ms, {}});
    }
    strip.tick(t0 + 8s);
    states.push_back({"WrongRate", strip,
                      std::string(t::kNoFrameBefore) + "38400" + std::string(t::kNoFrameAfter),
                      std::string(t::kDetectBaud)});

    strip.setBaudSearchRunning(true);
    const std::string detecting =
        std::string(t::kDetectingBefore) + "4800" + std::string(t::kDetectingAfter);
    strip.showPortNotice(detecting, NoticeTone::Normal, t0 + 8s);
    states.push_back({"DetectingTheRate", strip, detecting, std::string(t::kDetectBaud)});

    strip.setBaudSearchRunning(false);
    strip.showPortNotice(std::string(t::kBaudNotFound), NoticeTone::Alert, t0 + 9s);
    states.push_back({"RateNotFound", strip, std::string(t::kBaudNotFound)});

    const std::string alert = "角度补偿未完成: 标定文件读取失败";
    strip.showNotice(alert, NoticeTone::Alert, NoticeLife::FactoryStep);
    states.push_back({"AlertNotice", strip, alert});
    return states;
}

// The shown texts of `strip` (the window's strip widget) that a screen reader
// does not hear on their own: each must be read by a piece of the strip, by
// that piece's name or its description, beside the strip's own name; each
// shown button of the strip by its caption.
inline std::vector<std::string> unheardStripTexts(const QWidget& strip,
                                                  const AtSpiReader::Node& program) {
    const AtSpiReader::Node* heard = program.find(strip.accessibleName());
    if (heard == nullptr) {
        return {"no " + strip.accessibleName().toStdString() + " on the bus"};
    }
    std::vector<std::string> unheard;
    for (const QLabel* label : strip.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->isHidden()) {
            continue;
        }
        bool read = false;
        for (const AtSpiReader::Node& piece : heard->children) {
            read = read || piece.name == label->text() || piece.description == label->text();
        }
        if (!read) {
            unheard.push_back(label->text().toStdString());
        }
    }
    for (const QPushButton* button : strip.findChildren<QPushButton*>()) {
        if (button->isVisibleTo(&strip) && heard->find(button->text()) == nullptr) {
            unheard.push_back(button->text().toStdString());
        }
    }
    return unheard;
}

// Leads the window's strip through each state and says what a screen reader
// on it would miss: a text no piece reads, or the strip's own description
// without the state's text.
inline std::vector<std::string> unheardStripStates(HealthStripBar& bar, const AtSpiReader& reader) {
    std::vector<std::string> unheard;
    for (const StripState& state : stripStates()) {
        bar.apply(state.strip);
        QCoreApplication::processEvents();
        const AtSpiReader::Node program = reader.read();
        for (const std::string& text : unheardStripTexts(bar, program)) {
            unheard.push_back(state.name + ": nothing reads \"" + text + "\"");
        }
        const AtSpiReader::Node* heard = program.find(bar.accessibleName());
        if (heard != nullptr &&
            heard->description.indexOf(QString::fromStdString(state.shows)) == -1) {
            unheard.push_back(state.name + ": the strip says \"" +
                              heard->description.toStdString() + "\"");
        }
        if (heard != nullptr && !state.offers.empty() &&
            heard->find(QString::fromStdString(state.offers)) == nullptr) {
            unheard.push_back(state.name + ": no button \"" + state.offers + "\"");
        }
    }
    return unheard;
}

} // namespace compass::testing
