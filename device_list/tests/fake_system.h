#pragma once

#include "link/serial_devices.h"
#include "test_folder.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace compass::testing {

namespace fs = std::filesystem;

// A machine's /dev and /sys in a folder: two FTDI adapters, a USB modem
// without a serial number, a built-in UART, a reserved ttyS without one, a
// virtual terminal, and a ports folder whose com3 leads to a
// pseudo-terminal, com5 to the second adapter and com7 to nothing.
class FakeSystem {
public:
    FakeSystem() {
        fs::create_directories(dev() / "serial" / "by-id");
        fs::create_directories(dev() / "pts");
        fs::create_directories(ports());
        fs::create_directories(sys() / "class" / "tty");
        for (const char* node : {"ttyUSB0", "ttyUSB1", "ttyACM0", "ttyS0", "ttyS1", "tty0"}) {
            touch(dev() / node);
        }
        touch(dev() / "pts" / "3");
        fs::create_symlink("../../ttyUSB0", dev() / "serial" / "by-id" / kById0);
        usbAdapter("ttyUSB0", "usb1/1-1", {"0403", "6001", "FTDI", "FT232R USB UART", "A10KZP3Q"});
        usbAdapter("ttyUSB1", "usb1/1-2", {"0403", "6015", "FTDI", "FT230X Basic UART", "D30B"});
        usbAdapter("ttyACM0", "usb2/2-1", {"2341", "0043", "", "", ""});
        uart("ttyS0", "4");
        uart("ttyS1", "0");
        fs::create_directories(sys() / "class" / "tty" / "tty0"); // no device behind it
        fs::create_symlink(dev() / "pts" / "3", ports() / "com3");
        fs::create_symlink(dev() / "ttyUSB1", ports() / "com5");
        fs::create_symlink(dev() / "ttyUSB9", ports() / "com7");
        touch(ports() / "com03"); // not a name the numbering reads
    }

    fs::path dev() const { return root_ / "dev"; }
    fs::path sys() const { return root_ / "sys"; }
    fs::path ports() const { return root_ / "ports"; }
    SystemFolders folders() const { return {dev(), sys()}; }

    // Pulls an adapter out: its node and its tty go.
    void unplug(const std::string& name) {
        fs::remove(dev() / name);
        fs::remove(sys() / "class" / "tty" / name);
    }

    static constexpr const char* kById0 = "usb-FTDI_FT232R_USB_UART_A10KZP3Q-if00-port0";

private:
    struct Usb {
        const char* vendor;
        const char* product;
        const char* manufacturer;
        const char* productName;
        const char* serial;
    };
    static void touch(const fs::path& file) { std::ofstream(file).put('\0'); }
    static void write(const fs::path& file, const std::string& text) {
        std::ofstream(file) << text << "\n";
    }
    // As the kernel lays it out: the USB device, its interface, the
    // usb-serial port and its tty, the tty class entry a link to that.
    void usbAdapter(const std::string& name, const std::string& at, const Usb& usb) {
        const fs::path device = sys() / "devices" / "pci0000:00" / at;
        const fs::path port = device / (device.filename().string() + ":1.0") / name;
        fs::create_directories(port / "tty" / name);
        write(device / "idVendor", usb.vendor);
        write(device / "idProduct", usb.product);
        for (const auto& [file, value] :
             {std::pair{"manufacturer", usb.manufacturer}, std::pair{"product", usb.productName},
              std::pair{"serial", usb.serial}}) {
            if (*value != '\0') {
                write(device / file, value);
            }
        }
        fs::create_symlink("../../..", port / "tty" / name / "device");
        fs::create_symlink(port / "tty" / name, sys() / "class" / "tty" / name);
    }
    void uart(const std::string& name, const std::string& type) {
        const fs::path platform = sys() / "devices" / "platform" / ("serial8250-" + name);
        const fs::path tty = platform / "tty" / name;
        fs::create_directories(tty);
        write(tty / "type", type);
        fs::create_symlink("../..", tty / "device");
        fs::create_symlink(tty, sys() / "class" / "tty" / name);
    }

    TestFolder folder_;
    fs::path root_ = fs::canonical(folder_.path());
};

} // namespace compass::testing
