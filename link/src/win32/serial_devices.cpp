#include "link/serial_devices.h"

// Windows names its serial ports itself: the devices are its list of COM
// ports, and no folder is read.
namespace compass {

std::vector<SystemSerialDevice> systemSerialDevices(const SystemFolders& /*folders*/) {
    std::vector<SystemSerialDevice> devices;
    for (const platform::ComPort& port : platform::comPorts()) {
        devices.push_back(comPortDevice(port));
    }
    return devices;
}

} // namespace compass
