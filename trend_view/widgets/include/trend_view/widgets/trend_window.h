#pragma once

#include "console_common/file_dialogs.h"
#include "console_common/widgets/qt_file_dialogs.h"
#include "logger/log_row.h"
#include "trend_view/plot_columns.h"
#include "trend_view/trend_view.h"

#include <QTimer>
#include <QWidget>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

class QCheckBox;
class QComboBox;
class QCPAxisRect;
class QCPGraph;
class QCustomPlot;
class QLabel;
class QPushButton;

namespace compass {

class FigureLines;

// Asks where a file goes: a title and a filter in the design's form
// ("PNG 图片(*.png)|*.png"); empty on a cancel.
using SaveFileChooser = std::function<std::optional<std::filesystem::path>(
    std::string_view title, std::string_view filter)>;

// "曲线视图": the trend view's own window, beside the main window and never
// over it. Four plots share the time axis (heading, the tilts, the fields,
// the temperature; a plot whose channels are all hidden gives its room to
// the others), with the figures of the span shown under them. Opened and
// closed by F3 in either window and by its button in the strip; drawn when
// the view's state says so, at most 25 times a second. Paused, the plots
// zoom by the mouse wheel and move by a drag, and the figures follow.
class TrendWindow : public QWidget {
public:
    // `startFolder` is where the file dialogs open: the drive-C folder.
    TrendWindow(TrendView& view, QWidget& mainWindow,
                std::optional<std::filesystem::path> startFolder);

    // Shows or hides the window as the state says and draws what came, now
    // or when the draw interval is over.
    void follow();
    // Opens it when closed, closes it when open: F3 and its strip button.
    void toggle();

    // The file dialogs "保存图片" and "导出数据" ask: the console's own, or
    // until one is set, the same dialogs in the start folder. Either asks
    // before it replaces an existing file.
    void setSaveFileChooser(SaveFileChooser chooser) { chooseFile_ = std::move(chooser); }
    void setFileDialogs(FileDialogs& dialogs) {
        chooseFile_ = [&dialogs](std::string_view title, std::string_view filter) {
            return dialogs.chooseSaveFileAskingToReplace(title, filter);
        };
    }
    // The host's time of the frames' arrivals, for the export's rows.
    void setArrivalClock(const logger::ArrivalClock& clock) { arrivalClock_ = clock; }

    // "保存图片" and "导出数据": what they wrote, or why they did not.
    void savePicture();
    void exportData();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void draw();
    void buildPlots();
    // The plots of the channels shown, top to bottom.
    void arrangePlots();
    void feedGraphs();
    // Paused: every frame held, for the zoom.
    void feedEveryFrame();
    void showFigures();
    void showFigures(const std::array<ChannelStatistics, kTrendChannels>& figures);
    void fitValueAxes(const std::array<ChannelStatistics, kTrendChannels>& figures);
    void followPause();
    void takeRange(double from, double to);

    TrendView& view_;
    QWidget& main_;
    QtFileDialogs ownDialogs_;
    SaveFileChooser chooseFile_;
    logger::ArrivalClock arrivalClock_ = logger::ArrivalClock::now();

    std::array<QCheckBox*, kTrendChannels> shownBoxes_{};
    QComboBox* spanList_ = nullptr;
    QPushButton* pauseButton_ = nullptr;
    QCustomPlot* plot_ = nullptr;
    std::array<QCPAxisRect*, 4> plots_{}; // by TrendAxis
    std::array<QCPGraph*, kTrendChannels> graphs_{};
    std::array<QLabel*, kTrendChannels> figures_{};
    FigureLines* figureLines_ = nullptr;
    QLabel* saved_ = nullptr;
    std::uint64_t fedTaken_ = 0;
    // Live, the graphs hold each channel's columns of the span (a pixel
    // each); paused, every frame held.
    std::vector<PlotColumns> columns_;
    bool everyFrameFed_ = false;
    bool settingRange_ = false;
    QTimer waiting_;
};

} // namespace compass
