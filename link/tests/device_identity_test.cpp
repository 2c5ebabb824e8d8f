// What tells an adapter from another one, on a stand-in for /dev/serial/by-id
// and /sys/class/tty.
#include "link/device_identity.h"
#include "test_folder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace compass {
namespace {

namespace fs = std::filesystem;

// Builds a small /dev and sysfs tree anew for every test, since SetUp runs before each one. The
// tests then differ only in the by-id links they add and the name they look up.
class DeviceIdentityTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dev / "serial" / "by-id");
        // Two USB adapters and a built-in port, as sysfs lays them out.
        usbTty("ttyUSB0", "1-1", "A50285BI");
        usbTty("ttyUSB1", "1-2", "FT99ZZ");
        const fs::path builtIn = sys / "devices" / "platform" / "serial8250" / "tty" / "ttyS0";
        fs::create_directories(builtIn);
        fs::create_directories(sys / "class" / "tty");
        fs::create_directory_symlink(builtIn, sys / "class" / "tty" / "ttyS0");
        // The built-in port has a device link too, but no serial, idVendor or idProduct file is
        // laid above it, so nothing there can yield an identity.
        fs::create_directory_symlink(sys / "devices" / "platform" / "serial8250",
                                     builtIn / "device");
        // Plain files stand in for device nodes. They must exist because fs::canonical throws on a
        // missing path; pts7 gets a node but no sysfs entry.
        for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyS0", "pts7"}) {
            std::ofstream(dev / name).put('\n');
        }
    }

    void usbTty(const char* name, const char* usbDevice, const char* serial) {
        const fs::path device = sys / "devices" / "usb1" / usbDevice;
        // The attribute files sit two levels above the port folder: 1-1/1-1:1.0/ttyUSB0 has its
        // serial number in 1-1/serial.
        const fs::path port = device / (std::string(usbDevice) + ":1.0") / name;
        fs::create_directories(port / "tty" / name);
        // The line break must not reach the identity: "A50285BI\n" is expected back as
        // usb:0403:6001:A50285BI.
        std::ofstream(device / "serial") << serial << "\n";
        std::ofstream(device / "idVendor") << "0403\n";
        std::ofstream(device / "idProduct") << "6001\n";
        fs::create_directories(sys / "class" / "tty");
        fs::create_directory_symlink(port / "tty" / name, sys / "class" / "tty" / name);
        fs::create_directory_symlink(port, port / "tty" / name / "device");
    }

    std::string identity(const char* name) const {
        return deviceIdentity(fs::canonical(dev / name), dev / "serial" / "by-id",
                              sys / "class" / "tty");
    }

    testing::TestFolder folder;
    // Declared after folder, which must be constructed first. Made canonical so that a symlink in
    // the temporary path cannot make equal paths differ.
    const fs::path dev = fs::canonical(folder.path()) / "dev";
    const fs::path sys = fs::canonical(folder.path()) / "sys";
};

TEST_F(DeviceIdentityTest, UsbAdaptersByTheirSerialNumber) {
    EXPECT_EQ(identity("ttyUSB0"), "usb:0403:6001:A50285BI");
    EXPECT_EQ(identity("ttyUSB1"), "usb:0403:6001:FT99ZZ");
}

TEST_F(DeviceIdentityTest, TheByIdNameComesFirst) {
    fs::create_directory_symlink("../../ttyUSB1",
                                 dev / "serial" / "by-id" / "usb-FTDI_FT232R_FT99ZZ-if00-port0");
    // A dangling link, as for an unplugged adapter, must not stop the lookup.
    fs::create_directory_symlink("../../nothing-here", dev / "serial" / "by-id" / "usb-gone");
    EXPECT_EQ(identity("ttyUSB1"), "by-id:usb-FTDI_FT232R_FT99ZZ-if00-port0");
    EXPECT_EQ(identity("ttyUSB0"), "usb:0403:6001:A50285BI");
}

TEST_F(DeviceIdentityTest, NoIdentityWithoutOneOfItsOwn) {
    EXPECT_EQ(identity("ttyS0"), "") << "a built-in port";
    EXPECT_EQ(identity("pts7"), "") << "not in sysfs at all";
    EXPECT_EQ(deviceIdentity(dev / "ttyUSB0", dev / "missing", sys / "missing"), "");
}

} // namespace
} // namespace compass
