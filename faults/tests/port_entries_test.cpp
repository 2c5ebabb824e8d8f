// A port entry that leads to no serial device: a file, a folder, a FIFO, a
// socket, /dev/null, /dev/zero. The click says "串口不存在", the port box's
// tooltip names what the entry leads to, and the window answers on.
#include "fault_fixture.h"

#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace compass::faults {
namespace {

// Each case makes one kind of target, links com1 in the ports folder to it, and only then starts a
// console, types port 1 and clicks the port button. Target chooses what the switch builds, and the
// table at the end pairs each of its values with Compass25 and with Compass20. A new value
// therefore needs a branch in the switch, or the link's target stays an empty path, and two rows
// in the table.
enum class Target { File, Folder, Fifo, Socket, DevNull, DevZero };

struct EntryCase {
    const char* name;
    Program program;
    Target target;
};

class NoSerialDevice : public ::testing::TestWithParam<EntryCase> {};

TEST_P(NoSerialDevice, ClickSaysThePortIsNotThere) {
    const EntryCase& c = GetParam();
    TestFolder folder;
    const fs::path things = folder.path() / "things";
    fs::create_directories(things);
    fs::path target;
    // Stays -1 in all cases but Socket, which tells the end of the test whether there is a
    // descriptor to close.
    int listener = -1;
    switch (c.target) {
    case Target::File:
        target = things / "file";
        std::ofstream(target) << "not a port\n";
        break;
    case Target::Folder:
        target = things;
        break;
    // Nothing opens the other end, so a plain blocking open of this entry for reading would wait
    // for a writer.
    case Target::Fifo:
        target = things / "fifo";
        ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
        break;
    case Target::Socket: {
        target = things / "socket";
        listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(listener, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Strictly less, because copy() adds no terminator: the zeroed address must keep one zero
        // byte after the path. With Linux's 108 bytes, a path of 107 fits and one of 108 does not.
        ASSERT_LT(target.string().size(), sizeof address.sun_path);
        target.string().copy(address.sun_path, target.string().size());
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(listener, 1), 0);
        break;
    }
    case Target::DevNull:
        target = "/dev/null";
        break;
    case Target::DevZero:
        target = "/dev/zero";
        break;
    }
    fs::create_symlink(target, folder.ports() / "com1");

    Console console(c.program, folder);
    console.type(kPortNumber, "1");
    console.click(kPortButton);
    const WindowControl label = kPortLine;
    EXPECT_EQ(console.label(label), kPortNotFound);
    // The text looked for is the path behind the link, not that of com1 itself.
    EXPECT_NE(console.tooltip(kPortNumber).find(target.string()), std::string::npos)
        << console.tooltip(kPortNumber);
    // A second click on the same entry must not open it either: the button still offers to open
    // the port.
    console.click(kPortButton);
    EXPECT_EQ(console.caption(kPortButton), kOpenPort);
    EXPECT_EQ(console.close(), std::optional<int>(0));
    expectModestMemory(console);
    if (listener >= 0) {
        ::close(listener);
    }
}

const EntryCase kEntries[] = {
    {"File25", Program::Compass25, Target::File},
    {"Folder25", Program::Compass25, Target::Folder},
    {"Fifo25", Program::Compass25, Target::Fifo},
    {"Socket25", Program::Compass25, Target::Socket},
    {"DevNull25", Program::Compass25, Target::DevNull},
    {"DevZero25", Program::Compass25, Target::DevZero},
    {"File20", Program::Compass20, Target::File},
    {"Folder20", Program::Compass20, Target::Folder},
    {"Fifo20", Program::Compass20, Target::Fifo},
    {"Socket20", Program::Compass20, Target::Socket},
    {"DevNull20", Program::Compass20, Target::DevNull},
    {"DevZero20", Program::Compass20, Target::DevZero},
};

// The row's name ends the test's name, as in
// Entries/NoSerialDevice.ClickSaysThePortIsNotThere/File25, so names must be unique and hold only
// characters GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Entries, NoSerialDevice, ::testing::ValuesIn(kEntries),
                         [](const auto& entry) { return std::string(entry.param.name); });

} // namespace
} // namespace compass::faults
