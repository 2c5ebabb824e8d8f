/*
 * Joins a console's traffic log, its window and the device list, and keeps the log registered as a
 * sink from construction to destruction.
 */
#include "traffic_view/widgets/line_views.h"

#include "link/port_resolver.h"

#include <QLineEdit>

namespace compass {

LineViews::LineViews(ConsoleCore& console, QWidget& mainWindow, QLineEdit& portBox)
    : console_(console), traffic_(std::make_unique<TrafficWindow>(log_, mainWindow, nullptr)),
      deviceList_(PortResolver::defaultPortsFolder()) {
    console_.addSink(log_);
    devices_ = std::make_unique<DeviceListWindow>(
        deviceList_, mainWindow, [this] { return console_.openPortNumber(); },
        [&portBox](const std::string& number) {
            // As typed: the box's change goes to the port row.
            portBox.setText(QString::fromStdString(number));
        });
}

LineViews::~LineViews() {
    // Runs before the members are destroyed, so log_ is still whole when it is unregistered.
    console_.removeSink(log_);
}

} // namespace compass
