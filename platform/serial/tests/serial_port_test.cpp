/*
 * Drives SerialPort, and PortPanel on top of it, against pseudo-terminals instead of real serial
 * hardware. The fixture owns a temporary folder with comN links, which a test points at a
 * terminal's slave side, and an initially empty device folder for the numbering rule. A test talks
 * to the port from the terminal's far end, and reads come back through the event loop, so it has
 * to pump events before it looks at a ReadLog. Where somebody else must hold a device, another
 * holder is started and is known to have it before the port tries.
 */
#include "event_wait.h"
#include "link/port_panel.h"
#include "platform/serial/serial_port.h"
#include "port_holder.h"
#include "pseudo_terminal.h"
#include "test_folder.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace compass {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::PortHolder;
using testing::PseudoTerminal;
using testing::pumpEvents;

// Ports named in a folder of the test's own, with no device folder behind
// them, so nothing of this machine's serial ports takes part.
class SerialPortTest : public ::testing::Test {
protected:
    fs::path ports() const { return folder_.path() / "ports"; }
    fs::path emptyDevices() const { return folder_.path() / "dev"; }
    PortResolver resolver() const { return PortResolver(ports(), emptyDevices()); }

    // The target need not exist, so a dangling link can play an unplugged device. create_symlink
    // throws if comN is already there, so a test that repoints a number removes the old link
    // first.
    void link(int number, const fs::path& target) {
        fs::create_symlink(target, ports() / ("com" + std::to_string(number)));
    }

    // create_directory makes one level only, which is enough because folder_ is constructed before
    // SetUp runs. Both folders must exist before link or a resolver uses them.
    void SetUp() override {
        fs::create_directory(ports());
        fs::create_directory(emptyDevices());
    }

    // A fixture member, so it outlives the ports and panels that are local to a test body.
    testing::TestFolder folder_;
};

// Every read a port hands over, on the event loop.
struct ReadLog {
    // The handler keeps this pointer, so the log must stay in place for as long as the port can
    // deliver reads.
    explicit ReadLog(SerialPort& port) {
        port.setReadHandler([this](LineRead read) { reads.push_back(std::move(read.bytes)); });
    }
    // One entry for each LineRead, so comparing the whole vector checks where the reads were cut
    // as well as their bytes.
    std::vector<ByteBuffer> reads;
};

// Values wrap at 256: 25 bytes from 0xF0 run F0 to FF and then 00 to 08.
ByteBuffer countingBytes(std::size_t count, std::uint8_t first = 0) {
    ByteBuffer bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(first + i);
    }
    return bytes;
}

TEST_F(SerialPortTest, OpensReadsWritesAndCloses) {
    PseudoTerminal line;
    link(1, line.slave());
    SerialPort port(resolver());
    ReadLog log(port);

    ASSERT_TRUE(port.open(1).ok());
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.openDevice(), fs::path(line.slave()));
    EXPECT_FALSE(port.lowLatency()) << "a pseudo-terminal has no low-latency mode";

    // This frame holds control bytes such as 03 and 04, which a terminal left in line-editing mode
    // would act on instead of passing through.
    const ByteBuffer frame = countingBytes(25, 0xF0);
    line.send(frame);
    ASSERT_TRUE(pumpEvents([&] { return !log.reads.empty(); }));
    EXPECT_EQ(log.reads, std::vector<ByteBuffer>{frame});

    const ByteBuffer command = {0xAA, 0xAA, 0x04, 0x01, 0xA2, 0xA7};
    ASSERT_TRUE(port.write(command));
    EXPECT_EQ(line.receive(2s), command);

    port.close();
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(port.openDevice().empty());
    line.send({1, 2, 3});
    // There is no event to wait for here, so a stray read gets 50 ms to show up before the count
    // is checked.
    testing::pumpEventsFor(50ms);
    EXPECT_EQ(log.reads.size(), 1u) << "a closed port reads nothing";
    EXPECT_FALSE(port.write(command));
}

// The reads are cut where the bytes came, on the reader's thread: a window
// thread that is busy while three frames arrive (each written at once, 100 ms
// apart) still gets three reads, in order, none run together.
TEST_F(SerialPortTest, ReadsAreCutWhereTheLinePausedHoweverLateTheEventLoop) {
    PseudoTerminal line;
    link(1, line.slave());
    SerialPort port(resolver());
    ReadLog log(port);
    ASSERT_TRUE(port.open(1).ok());

    // The frames run 00 to 18, 40 to 58 and 80 to 86, so a swapped or merged read is plain to see.
    // The first also holds 11 and 13, which software flow control would swallow.
    const std::vector<ByteBuffer> frames = {countingBytes(25), countingBytes(25, 0x40),
                                            countingBytes(7, 0x80)};
    std::thread module([&] {
        for (const ByteBuffer& frame : frames) {
            line.send(frame);
            std::this_thread::sleep_for(100ms);
        }
    });
    module.join(); // this thread runs no events meanwhile
    // Waiting for three reads and then 50 ms more lets a frame that was split in two show up as a
    // fourth read.
    ASSERT_TRUE(pumpEvents([&] { return log.reads.size() >= frames.size(); }));
    testing::pumpEventsFor(50ms);
    EXPECT_EQ(log.reads, frames);
}

// Needs no device at all, and also pins the settings a new port starts with.
TEST_F(SerialPortTest, ClosedPortRefusesWrites) {
    SerialPort port(resolver());
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.write({0xA2}));
    EXPECT_EQ(formatLineSettings(port.settings()), "9600,N,8,1");
}

// An entry that leads to no serial device is no port, whatever it leads to;
// a FIFO nobody writes must not hold the open up.
TEST_F(SerialPortTest, EntriesThatAreNoSerialDeviceAreNotFound) {
    const fs::path things = folder_.path() / "things";
    fs::create_directory(things);
    std::ofstream(things / "file") << "not a port\n";
    ASSERT_EQ(::mkfifo((things / "fifo").c_str(), 0644), 0);
    // Binding creates the socket's file and listening makes it a live one, so the open is refused
    // for what the entry is and not because nobody serves it.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (things / "socket").string();
    // sun_path is a short fixed array. Strictly less leaves room for the final zero, which comes
    // from the zeroed address because string::copy writes none.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);

    // The order fixes the port numbers: the file is com1, the folder com2, the FIFO com3, the
    // socket com4, /dev/null com5 and /dev/zero com6. The noTerminal check below counts on 5 and 6
    // being the devices.
    const fs::path targets[] = {things / "file",   things,      things / "fifo",
                                things / "socket", "/dev/null", "/dev/zero"};
    int number = 1;
    for (const fs::path& target : targets) {
        link(number, target);
        ++number;
    }
    std::ofstream(ports() / "com7") << "a file in the folder itself\n";
    SerialPort port(resolver());
    PortPanel panel(port, PortRowStyle{.clickClearsFailure = false});
    for (int n = 1; n <= 7; ++n) {
        const OpenResult result = port.open(static_cast<std::int16_t>(n));
        EXPECT_EQ(result.failure, PortFailure::NotFound) << n;
        // Only the two devices were opened, and took no line settings.
        EXPECT_EQ(result.noTerminal, n == 5 || n == 6) << n;
        EXPECT_FALSE(port.isOpen()) << n;
        panel.portNumberChanged();
        EXPECT_EQ(panel.click(std::to_string(n)).text, "串口不存在") << n;
    }
    ::close(listener);
}

// The system's own terminals are no module's line, whatever an entry leads to:
// not at a first open, and not when a lost port's link leads to one later.
TEST_F(SerialPortTest, TheSystemsOwnTerminalsAreNeverOpened) {
    PseudoTerminal line;
    link(1, line.slave());
    SerialPort port(resolver());
    ASSERT_TRUE(port.open(1).ok());
    // Taken while the port is open; the reopen calls below need it to tell port 1's device from
    // the system's terminals.
    const KeptDevice kept = *port.openedDevice();
    port.close();
    fs::remove(ports() / "com1");
    // Starts at 2 because com1 is linked anew in each round for the reopen check.
    int number = 2;
    for (const char* own : {"/dev/tty", "/dev/ptmx", "/dev/console", "/dev/tty0", "/dev/tty1"}) {
        // Containers and some machines lack a few of these nodes, and a dangling link would be
        // NotFound for the wrong reason.
        if (!fs::exists(own)) {
            continue;
        }
        link(number, own);
        EXPECT_EQ(port.open(static_cast<std::int16_t>(number)).failure, PortFailure::NotFound)
            << own;
        EXPECT_FALSE(port.isOpen()) << own;
        link(1, own);
        // The entry com1 exists again but leads elsewhere, hence AnotherDevice and not NotFound.
        EXPECT_EQ(port.reopen(1, kept).failure, PortFailure::AnotherDevice) << own;
        EXPECT_FALSE(port.isOpen()) << own;
        // Frees the name, or the next round's link(1, own) would throw.
        fs::remove(ports() / "com1");
        ++number;
    }
}

// A child that holds the line's slave open (and not its master), as its
// controlling terminal when asked, until the test ends it; returns once it
// holds it.
pid_t holdTerminal(const PseudoTerminal& line, bool asControllingTerminal) {
    // The pipe carries the child's one-byte report, y once the slave is open and n if it could not
    // be opened. Without it the parent could go on before the line is held.
    int ready[2];
    if (::pipe(ready) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(line.master());
        // Only a session leader that has no terminal yet gains one by opening it, so the child
        // starts its own session first and then opens without O_NOCTTY.
        if (asControllingTerminal) {
            ::setsid();
        }
        const int fd =
            ::open(line.slave().c_str(), O_RDWR | (asControllingTerminal ? 0 : O_NOCTTY));
        [[maybe_unused]] const ssize_t told = ::write(ready[1], fd >= 0 ? "y" : "n", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    // Starts as n, so a child that dies unheard counts as a failure. The parent has closed its own
    // write end by now; otherwise this read would never see the end of the pipe in that case.
    char answer = 'n';
    [[maybe_unused]] const ssize_t heard = ::read(ready[0], &answer, 1);
    ::close(ready[0]);
    // The caller owns the returned pid and has to kill and reap it, since the child pauses until a
    // signal ends it.
    return answer == 'y' ? child : -1;
}

// The port lost its device and waits for it: only the same device through
// the same entry opens, never what the numbering rule names next, another
// terminal under the link, or the same terminal once someone else holds it.
TEST_F(SerialPortTest, OnlyTheSameDeviceThroughTheSameEntryOpensAgain) {
    PseudoTerminal module;
    PseudoTerminal decoy;
    PseudoTerminal another;
    link(1, module.slave());
    // The numbering rule's device for port 1 once the link is gone.
    fs::create_symlink(decoy.slave(), emptyDevices() / "ttyUSB0");
    SerialPort port(resolver());
    ASSERT_TRUE(port.open(1).ok());
    // Records which entry and which device port 1 was; every reopen below is measured against it.
    const KeptDevice kept = *port.openedDevice();
    EXPECT_EQ(kept.entry, (ports() / "com1").string());
    EXPECT_EQ(kept.kind, DeviceKind::PseudoTerminal);
    port.close();

    fs::remove(ports() / "com1");
    // A plain open of port 1 could now fall through to ttyUSB0, but reopen accepts nothing except
    // the kept entry, which is gone.
    EXPECT_EQ(port.reopen(1, kept).failure, PortFailure::NotFound) << "the decoy is not it";
    EXPECT_FALSE(port.isOpen());

    link(1, another.slave());
    // The entry is back under its old name, so it is the device behind it that gives the change
    // away.
    EXPECT_EQ(port.reopen(1, kept).failure, PortFailure::AnotherDevice);
    EXPECT_FALSE(port.isOpen());
    fs::remove(ports() / "com1");

    link(1, module.slave());
    // The first round's holder merely has the terminal open, the second's has it as its
    // controlling terminal. Each holder is killed and reaped before the next step, so its
    // descriptor is closed by then and the last reopen finds the line free.
    for (const bool shell : {false, true}) {
        const pid_t holder = holdTerminal(module, shell);
        ASSERT_GT(holder, 0);
        EXPECT_EQ(port.reopen(1, kept).failure, PortFailure::AnotherDevice)
            << (shell ? "a shell's terminal" : "held by another program");
        EXPECT_FALSE(port.isOpen());
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
    }
    EXPECT_TRUE(port.reopen(1, kept).ok()) << "the same terminal, held by nobody else";
    EXPECT_TRUE(port.isOpen());
}

TEST_F(SerialPortTest, NumbersThatNameNoDeviceAreNotFound) {
    PseudoTerminal line;
    link(1, line.slave());
    link(5, folder_.path() / "unplugged");
    SerialPort port(resolver());
    // Number 2 has no link and 5 has a dangling one. -32768 is the lowest 16-bit value and has no
    // positive counterpart, so it would catch code that negates the number. Port 1 does exist, so
    // a number wrongly mapped to it would open.
    for (int number : {0, -1, -32768, 2, 5}) {
        EXPECT_EQ(port.open(static_cast<std::int16_t>(number)).failure, PortFailure::NotFound)
            << number;
        EXPECT_FALSE(port.isOpen());
    }
}

TEST_F(SerialPortTest, DeviceHeldByAnotherProgramIsInUse) {
    PseudoTerminal line;
    link(1, line.slave());
    link(2, ports() / "com1"); // a second name of the same device
    SerialPort port(resolver());
    {
        // The inner scope ends the holder and with it its claim on the device; waiting for its
        // report makes sure the claim stands before the port tries.
        PortHolder holder(PortHolder::Mode::Hold, 1, ports());
        ASSERT_EQ(holder.report(), "opened");
        EXPECT_EQ(port.open(1).failure, PortFailure::InUse);
        // com2 leads through com1 to the same terminal, so the refusal has to follow the device
        // and not the name it was opened by.
        EXPECT_EQ(port.open(2).failure, PortFailure::InUse);
        EXPECT_FALSE(port.isOpen());
    }
    ASSERT_TRUE(port.open(2).ok()) << "free again once the other program let go";
    // The same check the other way round: this port holds the device through com2 and the prober
    // asks for com1.
    PortHolder prober(PortHolder::Mode::Probe, 1, ports());
    EXPECT_EQ(prober.report(), "failed InUse");
}

TEST_F(SerialPortTest, DeviceTheUserMayNotOpenIsAccessDenied) {
    PseudoTerminal line;
    link(1, line.slave());
    struct stat info {};
    ASSERT_EQ(::stat(line.slave().c_str(), &info), 0);
    const group* owner = ::getgrgid(info.st_gid);
    ASSERT_NE(owner, nullptr);
    // Copied at once, because getgrgid returns storage that a later group lookup may overwrite.
    const std::string groupName = owner->gr_name;

    // The superuser may open anything, so the probe then runs as nobody, which
    // needs to reach the ports folder.
    const bool asNobody = ::geteuid() == 0;
    // As root, mode 0600 leaves the terminal to its owner and shuts nobody out. An ordinary user
    // owns the terminal, so the owner's bits have to go as well, hence mode 0.
    if (asNobody) {
        fs::permissions(folder_.path(), fs::perms::owner_all | fs::perms::group_read |
                                            fs::perms::group_exec | fs::perms::others_read |
                                            fs::perms::others_exec);
        fs::permissions(ports(),
                        fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
        ASSERT_EQ(::chmod(line.slave().c_str(), 0600), 0);
    } else {
        ASSERT_EQ(::chmod(line.slave().c_str(), 0), 0);
    }
    PortHolder prober(PortHolder::Mode::Probe, 1, ports(), asNobody);
    EXPECT_EQ(prober.report(), "failed AccessDenied " + groupName);

    // Only an ordinary user can check this in the test's own process, as root would be let in
    // whatever the mode.
    if (!asNobody) {
        SerialPort port(resolver());
        const OpenResult result = port.open(1);
        EXPECT_EQ(result.failure, PortFailure::AccessDenied);
        EXPECT_EQ(result.deviceGroup, groupName);
    }
}

TEST_F(SerialPortTest, ClickAfterANewNumberMovesThePort) {
    PseudoTerminal first;
    PseudoTerminal second;
    link(1, first.slave());
    link(2, second.slave());
    SerialPort port(resolver());
    ReadLog log(port);
    PortPanel panel(port, PortRowStyle{.clickClearsFailure = true});

    // With clickClearsFailure set, a click that opens the port answers an empty text; without it,
    // as in BaudRuleAppliesWhileOpen, it answers none.
    ASSERT_EQ(panel.click("1").text, "");
    EXPECT_EQ(port.openDevice(), fs::path(first.slave()));
    panel.portNumberChanged();
    EXPECT_EQ(panel.caption(), "打开串口");
    EXPECT_EQ(port.openDevice(), fs::path(first.slave())) << "a new number alone leaves the port";

    EXPECT_EQ(panel.click("2").text, "");
    EXPECT_EQ(panel.caption(), "关闭串口");
    EXPECT_EQ(panel.lamp(), PortLamp::Red);
    EXPECT_EQ(port.openDevice(), fs::path(second.slave()));
    PortHolder prober(PortHolder::Mode::Probe, 1, ports());
    EXPECT_EQ(prober.report(), "opened") << "the first port was let go";

    // Both lines send and the old one goes first, so a reader still attached to it would put 1, 2,
    // 3 in the log.
    first.send({1, 2, 3});
    second.send({4, 5});
    ASSERT_TRUE(pumpEvents([&] { return !log.reads.empty(); }));
    testing::pumpEventsFor(50ms);
    EXPECT_EQ(log.reads, std::vector<ByteBuffer>{(ByteBuffer{4, 5})});
}

TEST_F(SerialPortTest, BaudRuleAppliesWhileOpen) {
    PseudoTerminal line;
    link(1, line.slave());
    SerialPort port(resolver());
    ReadLog log(port);
    PortPanel panel(port, PortRowStyle{.clickClearsFailure = false});
    panel.baudTextChanged("1200");
    ASSERT_EQ(panel.click("1").text, std::nullopt);
    ASSERT_TRUE(port.isOpen());
    EXPECT_EQ(line.slaveSpeed(), B1200) << "the setting chosen while closed holds at open";

    panel.baudTextChanged("19200");
    EXPECT_EQ(formatLineSettings(port.settings()), "19200,N,8,1");
    EXPECT_EQ(line.slaveSpeed(), B19200);
    // 960 and 3840 are what the field holds while 9600 and 38400 are being typed. They are no line
    // speeds, so the line stays at 19200 until the text is one.
    panel.baudTextChanged("960");
    panel.baudTextChanged("3840");
    EXPECT_EQ(line.slaveSpeed(), B19200);
    panel.baudTextChanged("38400");
    EXPECT_EQ(line.slaveSpeed(), B38400);

    EXPECT_TRUE(port.isOpen());
    // Data still arrives after the speed changes, so they were applied to the open line without
    // losing its reader.
    line.send({7, 8, 9});
    ASSERT_TRUE(pumpEvents([&] { return !log.reads.empty(); }));
    EXPECT_EQ(log.reads, std::vector<ByteBuffer>{(ByteBuffer{7, 8, 9})});
}

// User and system time of the whole process, so a reader thread that spins counts too. For example
// 1 s and 250000 µs become 1.25.
double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

TEST_F(SerialPortTest, UnpluggedDeviceClosesThePortAndLeavesTheProgramIdle) {
    PseudoTerminal line;
    link(1, line.slave());
    SerialPort port(resolver());
    ReadLog log(port);
    PortPanel panel(port, PortRowStyle{.clickClearsFailure = true});
    int lost = 0;
    std::string label;
    port.setLostHandler([&] {
        ++lost;
        // Keeps the previous label when the panel has no new text to show.
        label = panel.deviceLost().text.value_or(label);
    });
    ASSERT_EQ(panel.click("1").text, "");
    line.send({1, 2, 3});
    ASSERT_TRUE(pumpEvents([&] { return !log.reads.empty(); }));

    line.hangUp();
    ASSERT_TRUE(pumpEvents([&] { return lost > 0; }));
    EXPECT_FALSE(port.isOpen());
    // The hang-up itself must not be handed over as an empty read.
    EXPECT_EQ(log.reads, std::vector<ByteBuffer>{(ByteBuffer{1, 2, 3})});
    EXPECT_EQ(label, "串口不存在");
    EXPECT_EQ(panel.caption(), "打开串口");
    EXPECT_EQ(panel.lamp(), PortLamp::Off);

    // A port left open on a vanished device keeps a reader at full CPU.
    const double before = cpuSeconds();
    testing::pumpEventsFor(1s);
    // A spinning reader would use about one second of processor time during the one-second wait;
    // 0.25 leaves room for a slow machine.
    EXPECT_LT(cpuSeconds() - before, 0.25) << "busy on the dead device";
    // Checked after the extra second, so a repeated report of the same loss would be counted.
    EXPECT_EQ(lost, 1);
}

TEST_F(SerialPortTest, TooltipNamesTheDeviceTheNumberNamesNow) {
    PseudoTerminal line;
    link(1, line.slave());
    SerialPort port(resolver());
    PortPanel panel(port, PortRowStyle{.clickClearsFailure = true});
    // The port is never opened here: the text comes from resolving the number, and shows both the
    // link and where it leads.
    EXPECT_EQ(panel.portNumberTooltip("1"),
              "串口 1：" + (ports() / "com1").string() + " → " + line.slave());
    EXPECT_EQ(panel.portNumberTooltip("2"), "串口 2：没有对应的设备");
}

} // namespace
} // namespace compass
