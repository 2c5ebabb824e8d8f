#pragma once

#include "console_common/file_dialogs.h"
#include "traffic_view/traffic_log.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <deque>

class QLabel;
class QListView;
class QPushButton;

namespace compass {

// The log's shown lines as a list model, one row a line; a sync passes on
// only the rows that went and came since the last one. Between two syncs
// each row keeps the line it had, also one the log has let go meanwhile: a
// row is never empty, nor another line than the one it showed.
class TrafficModel final : public QAbstractListModel {
public:
    explicit TrafficModel(const TrafficLog& log, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void sync();
    // The line of a row; null past the rows.
    const TrafficLine* lineAt(int row) const;

private:
    const TrafficLog& log_;
    std::deque<SharedTrafficLine> rows_;
    std::uint64_t first_ = 0; // the log's number of rows_.front()
    bool paused_ = false;
};

// "数据视图": the traffic view's own window, beside the main window and never
// over it, opened and closed by F4 in either window (and by its close box).
// It draws what came at most twice a second, and only while shown; the
// log is filled whether it shows or not.
class TrafficWindow : public QWidget {
public:
    static constexpr int kDrawIntervalMs = 500;

    TrafficWindow(TrafficLog& log, QWidget& mainWindow, FileDialogs* dialogs);

    void setFileDialogs(FileDialogs* dialogs) { dialogs_ = dialogs; }

    void toggle();
    // Draws what came, now or when the draw interval is over.
    void follow();

    // The handlers of the buttons.
    void pauseOrGoOn();
    void copySelected();
    void save();

    QListView* list() const { return list_; }
    QLabel* status() const { return status_; }

private:
    void draw();
    void place();
    void showStatus();

    TrafficLog& log_;
    QWidget& main_;
    FileDialogs* dialogs_;
    TrafficModel model_;
    QListView* list_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* pause_ = nullptr;
    QString saveNote_;
    std::uint64_t drawnRevision_ = ~std::uint64_t{0};
    QElapsedTimer sinceDraw_;
    QTimer waiting_;
};

} // namespace compass
