#pragma once

#include "device_list/device_list.h"

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QTableWidget;

namespace compass {

// "串口列表": the serial devices present, in a window of its own beside the
// main window and never over it. While it shows it reads them again every
// second, so that it follows adapters plugged in and pulled out and the
// port opened. Double-click or Enter on a row hands its number to `pick`,
// which types it into the port box.
class DeviceListWindow : public QWidget {
public:
    static constexpr int kRefreshMs = 1000;

    DeviceListWindow(DeviceList& list, QWidget& mainWindow,
                     std::function<std::optional<std::int16_t>()> openNumber,
                     std::function<void(const std::string&)> pick);

    void toggle();
    // Reads the devices again and shows them when they changed.
    void refresh();
    // A row chosen: its number to the port box.
    void pickRow(int row);

    QTableWidget* table() const { return table_; }

private:
    void fill();

    DeviceList& list_;
    QWidget& main_;
    std::function<std::optional<std::int16_t>()> openNumber_;
    std::function<void(const std::string&)> pick_;
    QTableWidget* table_ = nullptr;
    QLabel* hint_ = nullptr;
    QTimer timer_;
};

} // namespace compass
