/*
 * Fills a window's health strip with the longest texts of several states and reports in words
 * whatever does not fit. Each row of longestStripTexts is an input for unfitStrip, which puts the
 * texts on the strip's own widgets, lets Qt lay them out and then measures them with the helpers
 * of text_fit.h. An empty result means the row fits. The texts stay on the window afterwards, so
 * each call sets or hides every direct label and button of the strip again.
 */
#pragma once

#include "console_core/health_strip.h"
#include "text_fit.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

namespace compass::testing {

// The health strip's texts at their longest, by piece; a piece not named
// shows nothing. A button of the strip's own shows when named (its text
// here is not used).
struct StripTexts {
    // Tells the rows apart for the caller; unfitStrip does not read it.
    const char* name;
    // Keyed by the widget's object name, which unfitStrip looks up in the strip.
    std::map<std::string, std::string> pieces;
};

inline std::vector<StripTexts> longestStripTexts() {
    namespace t = health_text;
    // The largest 64-bit unsigned value, 20 digits, so no such count prints longer.
    const std::string most = "18446744073709551615";
    const std::string counts = std::string(t::kGoodPrefix) + most + std::string(t::kBadPrefix) +
                               most + std::string(t::kImplausiblePrefix) + most;
    std::string name;
    // Nine rounds of four characters make a name of 36 characters, 40 with ".txt".
    for (int i = 0; i < 36 / 4; ++i) {
        name += "罗盘记录";
    }
    const std::string record =
        std::string(t::kRecordPrefix) + name + ".txt  " + most + std::string(t::kRecordUnit);
    const std::string wrongRate =
        std::string(t::kNoFrameBefore) + "38400" + std::string(t::kNoFrameAfter);
    const std::string uploadFailed = "角度补偿未完成: 角度范围与数据行数不符: 从 -89.75 到 "
                                     "89.75 步长 0.25, 文件有 4294967295 行";
    const std::string rate = std::string(t::kRatePrefix) + "1000.0" + std::string(t::kRateUnit);
    const std::string detecting =
        std::string(t::kDetectingBefore) + "38400" + std::string(t::kDetectingAfter);
    const std::string found = std::string(t::kFoundBefore) + "38400" +
                              std::string(t::kFoundMiddle) + "3" + std::string(t::kFoundAfter);
    // No row has both HealthWarning and HealthRate. The last two rows show one piece with every
    // other label hidden.
    return {
        {"SilentLine",
         {{"HealthWarning", std::string(t::kSilent)},
          {"HealthCounts", counts},
          {"HealthNotice", std::string(t::kReconnected)},
          {"HealthRecord", record}}},
        {"WrongRate",
         {{"HealthWarning", wrongRate},
          {"HealthCounts", counts},
          {"HealthNotice", uploadFailed},
          {"HealthRecord", record}}},
        {"FramesComing",
         {{"HealthRate", rate},
          {"HealthCounts", counts},
          {"HealthNotice", uploadFailed},
          {"HealthRecord", record}}},
        {"DetectingTheRate",
         {{"HealthWarning", wrongRate},
          {"HealthCounts", counts},
          {"HealthBaudSearch", ""},
          {"HealthNotice", detecting},
          {"HealthRecord", record}}},
        {"RateNotFound",
         {{"HealthWarning", wrongRate},
          {"HealthCounts", counts},
          {"HealthBaudSearch", ""},
          {"HealthNotice", std::string(t::kBaudNotFound)},
          {"HealthRecord", record}}},
        {"RateFound",
         {{"HealthRate", rate},
          {"HealthCounts", counts},
          {"HealthNotice", found},
          {"HealthRecord", record}}},
        {"WarningAlone", {{"HealthWarning", wrongRate}}},
        {"RecordAlone", {{"HealthRecord", record}}},
    };
}

// Sets the texts on the strip of `window`, as the window would, and says
// what is not whole: a text or a button's caption cut, pieces over each
// other, a strip that is not the window's bottom.
inline std::vector<std::string> unfitStrip(QWidget& window, const StripTexts& texts) {
    std::vector<std::string> found;
    auto* strip = window.findChild<QWidget*>("HealthStrip");
    if (strip == nullptr) {
        return {"no strip"};
    }
    // Labels the row does not name are emptied and hidden, so nothing is left over from an earlier
    // row.
    for (QLabel* label : strip->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        const auto text = texts.pieces.find(label->objectName().toStdString());
        const QString shown =
            text == texts.pieces.end() ? QString() : QString::fromStdString(text->second);
        label->setText(shown);
        label->setVisible(!shown.isEmpty());
    }
    for (QPushButton* button : strip->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        button->setVisible(texts.pieces.contains(button->objectName().toStdString()));
    }
    // Changed texts and visibility only post layout requests; without handling them here, the
    // checks below would measure the old geometry.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    for (const auto& [piece, text] : texts.pieces) {
        auto* shown = strip->findChild<QWidget*>(QString::fromStdString(piece));
        if (shown == nullptr) {
            found.push_back("no " + piece);
        } else if (const auto* label = qobject_cast<QLabel*>(shown)) {
            // This also fails when the tooltip differs from the text. Only the text is set above,
            // so the tooltip has to follow it by itself.
            if (std::string cut = cutText(*label); !cut.empty()) {
                found.push_back(cut);
            }
        } else if (shown->isHidden()) {
            found.push_back(piece + " is hidden");
        }
    }
    // Unlike the loop that shows and hides, this one includes nested buttons. isVisible() needs
    // shown ancestors too, so the window must be shown or no caption is measured.
    for (const QPushButton* button : strip->findChildren<QPushButton*>()) {
        if (button->isVisible()) {
            if (std::string cut = cutCaption(*button); !cut.empty()) {
                found.push_back(cut);
            }
        }
    }
    for (std::string& overlap : overlaps(*strip)) {
        found.push_back(std::move(overlap));
    }
    // QRect::bottom() is the last row inside: a strip 30 high at y 570 in a window 600 high gives
    // 599. The geometry is relative to the strip's parent, so this holds for a strip placed
    // directly in the window.
    if (strip->width() != window.width() || strip->geometry().bottom() != window.height() - 1) {
        found.push_back("the strip is not the window's bottom");
    }
    return found;
}

} // namespace compass::testing
