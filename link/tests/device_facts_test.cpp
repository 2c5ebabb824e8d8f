// What tells an adapter from another one, on a stand-in for /dev/serial/by-id
// and /sys/class/tty, and who else holds a pseudo-terminal, on real ones.
#include "link/device_facts.h"
#include "pseudo_terminal.h"
#include "test_folder.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace compass {
namespace {

namespace fs = std::filesystem;

// Builds a small dev and sys tree in a temporary folder and reads facts back from it with the
// functions under test, so no adapter has to be plugged in. Tests change the tree between calls to
// facts(), which looks at it afresh each time.
class DeviceFactsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dev / "serial" / "by-id");
        // Two USB adapters and a built-in port, as sysfs lays them out.
        usbTty("ttyUSB0", "1-1", "A50285BI");
        usbTty("ttyUSB1", "1-2", "FT99ZZ");
        // No folder above this port holds a serial file, so it has nothing to be known by.
        const fs::path builtIn = sys / "devices" / "platform" / "serial8250" / "tty" / "ttyS0";
        fs::create_directories(builtIn);
        fs::create_directories(sys / "class" / "tty");
        fs::create_directory_symlink(builtIn, sys / "class" / "tty" / "ttyS0");
        fs::create_directory_symlink(sys / "devices" / "platform" / "serial8250",
                                     builtIn / "device");
        // Plain files do for nodes here, as only their paths are looked up. pts7 gets no entry
        // under class/tty, unlike the other three.
        for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyS0", "pts7"}) {
            std::ofstream(dev / name).put('\n');
        }
    }

    // For ttyUSB0 on 1-1, class/tty/ttyUSB0 leads to a folder whose device link points at
    // 1-1/1-1:1.0/ttyUSB0; the serial file lies two folders above that, in 1-1.
    void usbTty(const char* name, const char* usbDevice, const char* serial) {
        const fs::path device = sys / "devices" / "usb1" / usbDevice;
        const fs::path port = device / (std::string(usbDevice) + ":1.0") / name;
        fs::create_directories(port / "tty" / name);
        // The line ends with a newline, as in sysfs, while the tests expect the serial number
        // without it.
        std::ofstream(device / "serial") << serial << "\n";
        std::ofstream(device / "idVendor") << "0403\n";
        fs::create_directories(sys / "class" / "tty");
        fs::create_directory_symlink(port / "tty" / name, sys / "class" / "tty" / name);
        fs::create_directory_symlink(port, port / "tty" / name / "device");
    }

    // The target is kept as written and is relative to by-id, so ../../ttyUSB1 means dev/ttyUSB1.
    // It need not exist, which lets a test make a dangling link.
    void byId(const char* name, const char* target) {
        fs::create_directory_symlink(target, dev / "serial" / "by-id" / name);
    }

    // What the system would say of the node, its number given.
    DeviceFacts facts(const char* name, DeviceNumber number = {188, 0}) const {
        // Throws if the node is missing, so a test must have made it first. The number comes from
        // the caller because a plain file has no device number.
        const fs::path device = fs::canonical(dev / name);
        return DeviceFacts{true, number, byIdNamesOf(device, dev / "serial" / "by-id"),
                           usbSerialOf(device, sys / "class" / "tty")};
    }

    // Must stay ahead of dev and sys: members are initialised in the order they are declared, and
    // both take their path from it.
    testing::TestFolder folder;
    const fs::path dev = fs::canonical(folder.path()) / "dev";
    const fs::path sys = fs::canonical(folder.path()) / "sys";
};

TEST_F(DeviceFactsTest, AnAdapterIsKnownByItsByIdNameAndItsSerialNumber) {
    byId("usb-FTDI_FT232R_USB_UART_FT99ZZ-if00-port0", "../../ttyUSB1");
    // A link that leads nowhere must neither stop the lookup nor lend its name to a device.
    byId("usb-gone", "../../nothing-here");
    EXPECT_EQ(identityOf(facts("ttyUSB1")),
              (DeviceIdentity{"usb-FTDI_FT232R_USB_UART_FT99ZZ-if00-port0", "FT99ZZ"}));
    EXPECT_EQ(identityOf(facts("ttyUSB0")), (DeviceIdentity{"", "A50285BI"}))
        << "no by-id link of its own";
    EXPECT_EQ(identityOf(facts("ttyS0", {4, 64})), DeviceIdentity{}) << "a built-in port";
    EXPECT_EQ(identityOf(facts("pts7", {136, 7})), DeviceIdentity{}) << "not in sysfs at all";
    // Folders that do not exist give empty answers, not an exception.
    EXPECT_TRUE(byIdNamesOf(dev / "ttyUSB0", dev / "missing").empty());
    EXPECT_EQ(usbSerialOf(dev / "ttyUSB0", sys / "missing"), "");
}

// Adapter A pulled out, adapter B plugged in as ttyUSB0 while A's by-id link
// was left behind pointing at it: B is not A.
TEST_F(DeviceFactsTest, AStaleByIdLinkDoesNotMakeAnotherAdapterTheLostOne) {
    const char* kLinkOfA = "usb-FTDI_FT232R_USB_UART_AAAA-if00-port0";
    // usbTty() creates its links anew and would throw on one that exists, so the old class link
    // has to go before the next adapter takes the name.
    fs::remove_all(sys / "devices" / "usb1" / "1-1");
    fs::remove(sys / "class" / "tty" / "ttyUSB0");
    usbTty("ttyUSB0", "1-1", "AAAA");
    byId(kLinkOfA, "../../ttyUSB0");
    const KeptDevice a = keepDevice("/dev/ttyUSB0", facts("ttyUSB0"));
    EXPECT_EQ(a.identity, (DeviceIdentity{kLinkOfA, "AAAA"}));

    fs::remove_all(sys / "devices" / "usb1" / "1-1");
    fs::remove(sys / "class" / "tty" / "ttyUSB0");
    usbTty("ttyUSB0", "1-1", "BBBB");
    const DeviceFacts b = facts("ttyUSB0");
    // The facts still list the link by its target; it is identityOf() that leaves it out, since
    // the name carries AAAA while the device's serial number is BBBB.
    ASSERT_EQ(b.byIdNames, std::vector<std::string>{kLinkOfA}) << "the stale link is there";
    EXPECT_EQ(identityOf(b), (DeviceIdentity{"", "BBBB"})) << "and does not count";
    // Path and device number are the same as A's, so only the serial number can tell the two
    // apart.
    EXPECT_EQ(judgeReturn(a, "/dev/ttyUSB0", b, {}), Return::Another);
    EXPECT_EQ(judgeReturn(a, "/dev/ttyUSB0", facts("ttyUSB0"), {}), Return::Another);

    fs::remove_all(sys / "devices" / "usb1" / "1-1");
    fs::remove(sys / "class" / "tty" / "ttyUSB0");
    usbTty("ttyUSB0", "1-1", "AAAA");
    EXPECT_EQ(judgeReturn(a, "/dev/ttyUSB0", facts("ttyUSB0"), {}), Return::Same) << "A is back";
}

TEST(DeviceKindTest, TheSystemsOwnTerminalsAreNeverAPort) {
    struct Row {
        DeviceNumber number;
        DeviceKind kind;
    };
    // Several rows sit on boundaries: under major 4, minor 63 is the last virtual console and 64
    // the first serial line, and majors 136 to 143 are the range of pseudo-terminal slaves. Majors
    // 2 and 3 are the older masters and slaves.
    const Row rows[] = {
        {{5, 0}, DeviceKind::ControllingTerminal},  {{5, 1}, DeviceKind::SystemConsole},
        {{5, 2}, DeviceKind::PseudoTerminalMaster}, {{2, 3}, DeviceKind::PseudoTerminalMaster},
        {{4, 0}, DeviceKind::VirtualConsole},       {{4, 63}, DeviceKind::VirtualConsole},
        {{4, 64}, DeviceKind::SerialLine},          {{188, 0}, DeviceKind::SerialLine},
        {{166, 1}, DeviceKind::SerialLine},         {{136, 0}, DeviceKind::PseudoTerminal},
        {{143, 255}, DeviceKind::PseudoTerminal},   {{3, 1}, DeviceKind::PseudoTerminal},
    };
    for (const Row& row : rows) {
        // The slave of a pseudo-terminal may serve as a port, as a serial line may; the other four
        // kinds may not.
        const bool never =
            row.kind != DeviceKind::SerialLine && row.kind != DeviceKind::PseudoTerminal;
        EXPECT_EQ(deviceKind(row.number), row.kind) << row.number.major << ":" << row.number.minor;
        EXPECT_EQ(neverAPort(deviceKind(row.number)), never)
            << row.number.major << ":" << row.number.minor;
    }
}

// A child that holds the slave of `line` as `how` says until it is killed;
// returns once it holds it.
enum class Hold { SlaveOnly, AsItsControllingTerminal, MasterOnly };

// The child writes one byte down a pipe when it is in place, and the parent blocks until it comes,
// so the caller does not look too early. Gives the child's pid, which the caller has to kill and
// reap, or -1 if the pipe or the fork failed.
pid_t holdInChild(const testing::PseudoTerminal& line, Hold how) {
    int ready[2];
    if (::pipe(ready) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        if (how == Hold::MasterOnly) {
            [[maybe_unused]] const ssize_t told = ::write(ready[1], "x", 1); // master inherited
            ::pause();
            ::_exit(0);
        }
        ::close(line.master());
        // TIOCSCTTY below needs a session leader without a controlling terminal, and setsid()
        // makes the child one.
        if (how == Hold::AsItsControllingTerminal) {
            ::setsid();
        }
        // O_NOCTTY keeps the open from taking the terminal by itself, so the ioctl alone makes the
        // difference between the two ways of holding the slave.
        const int fd = ::open(line.slave().c_str(), O_RDWR | O_NOCTTY);
        if (how == Hold::AsItsControllingTerminal) {
            ::ioctl(fd, TIOCSCTTY, 0);
        }
        [[maybe_unused]] const ssize_t told = ::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    // The parent's write end is closed by now, so if the fork failed or the child died early, this
    // read ends with nothing instead of blocking for good.
    [[maybe_unused]] const ssize_t heard = ::read(ready[0], &byte, 1);
    ::close(ready[0]);
    return child;
}

TEST(TerminalUseTest, ShellsAndOtherHoldersOfAPseudoTerminalAreFound) {
    struct Row {
        const char* name;
        std::optional<Hold> other;
        TerminalUse expected;
    };
    // Whoever holds the master is the far end of the line, not another user of it, so that row
    // expects the same as nobody at all. A shell's session counts on both points, as it also has
    // the slave open.
    const Row rows[] = {
        {"nobody else", std::nullopt, {false, false}},
        {"the master's holder alone", Hold::MasterOnly, {false, false}},
        {"another program", Hold::SlaveOnly, {false, true}},
        {"a shell's session", Hold::AsItsControllingTerminal, {true, true}},
    };
    for (const Row& row : rows) {
        testing::PseudoTerminal line;
        // 0 stands for no child: it passes the check below and is kept from kill(), where 0 would
        // mean the test's whole process group.
        const pid_t child = row.other ? holdInChild(line, *row.other) : 0;
        ASSERT_GE(child, 0);
        const int fd = ::open(line.slave().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0) << row.name;
        // The test's own descriptor is open at this point and must not count as another holder, as
        // the first row shows.
        const TerminalUse use = terminalUse(fd);
        EXPECT_EQ(use.controlsASession, row.expected.controlsASession) << row.name;
        EXPECT_EQ(use.heldByOthers, row.expected.heldByOthers) << row.name;
        ::close(fd);
        // The child sleeps in pause() until killed; waiting for it as well makes sure it has let
        // go of the terminal and leaves no zombie behind.
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
}

} // namespace
} // namespace compass
