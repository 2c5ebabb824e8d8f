#pragma once

#include "console_core/console_core.h"
#include "device_list/device_list.h"
#include "device_list/widgets/device_list_window.h"
#include "traffic_view/traffic_log.h"
#include "traffic_view/widgets/traffic_window.h"

#include <memory>

class QLineEdit;

namespace compass {

// The views of a console's line, alike in both windows: the traffic view
// (F4), a sink of the console's readings from the window's start, and the
// device list, whose pick types a number into `portBox`.
class LineViews {
public:
    LineViews(ConsoleCore& console, QWidget& mainWindow, QLineEdit& portBox);
    ~LineViews();
    LineViews(const LineViews&) = delete;
    LineViews& operator=(const LineViews&) = delete;

    // Where "保存" asks for its file; without dialogs it saves nothing.
    void setFileDialogs(FileDialogs* dialogs) { traffic_->setFileDialogs(dialogs); }
    // Draws what came in a view that shows; the window calls it as it draws.
    void follow() { traffic_->follow(); }

    TrafficLog& trafficLog() { return log_; }
    TrafficWindow& trafficWindow() { return *traffic_; }
    DeviceListWindow& deviceListWindow() { return *devices_; }

private:
    ConsoleCore& console_;
    TrafficLog log_;
    std::unique_ptr<TrafficWindow> traffic_;
    DeviceList deviceList_;
    std::unique_ptr<DeviceListWindow> devices_;
};

} // namespace compass
