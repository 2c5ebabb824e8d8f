// What an ordinary user may not do: change the drive-C folder, read the ports
// folder.
#include "fault_fixture.h"
#include "platform/utf8_path.h"

#include <fcntl.h>
#include <fstream>
#include <linux/fs.h>
#include <set>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace compass::faults {
namespace {

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A folder whose entries cannot be made, removed or renamed, while the files
// in it stay writable: read-only for an ordinary user; for the superuser, who
// may change any folder, immutable where the file system allows it.
class UnchangeableFolder {
public:
    explicit UnchangeableFolder(const fs::path& folder) : folder_(folder) {
        if (::geteuid() != 0) {
            made_ = ::chmod(folder.c_str(), 0555) == 0;
            return;
        }
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        made_ = fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0 &&
                ::ioctl(fd_, FS_IOC_SETFLAGS, &(flags |= FS_IMMUTABLE_FL)) == 0;
    }
    ~UnchangeableFolder() {
        if (fd_ >= 0) {
            int flags = 0;
            if (::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
            }
            ::close(fd_);
        } else {
            ::chmod(folder_.c_str(), 0755);
        }
    }
    UnchangeableFolder(const UnchangeableFolder&) = delete;
    UnchangeableFolder& operator=(const UnchangeableFolder&) = delete;
    bool made() const { return made_; }

private:
    fs::path folder_;
    int fd_ = -1;
    bool made_ = false;
};

// A leftover data-record file the user may write, in a folder the user may
// not change: it cannot be moved aside, so the run writes nothing into it,
// says so, and leaves it as it was at the exit.
TEST_P(EachConsole, LeftoverThatCannotBeMovedAside) {
    const Program program = GetParam();
    TestFolder folder;
    const fs::path leftover = folder.driveC() / platform::pathFromUtf8("罗盘数据记录.txt");
    const std::string oldRun = "1       old run\r\n";
    std::ofstream(leftover, std::ios::binary) << oldRun;
    const auto before = namesIn(folder.driveC());
    Simulator sim(program, folder, fullRate(program));
    {
        const UnchangeableFolder unchangeable(folder.driveC());
        if (!unchangeable.made()) {
            GTEST_SKIP() << "this file system cannot hold a folder unchanged for the superuser";
        }
        Console console(program, folder);
        const WindowControl label = facts(program).failureLabel;
        EXPECT_EQ(console.label(label), kRecordWriteFailed);
        startStreaming(console);
        ASSERT_TRUE(console.waitForFrames(30)) << console.process().errorOutput();
        console.click(kKeepRecord); // keep: the rename at exit must leave it too
        console.click(kExitButton);
        const auto status = console.process().waitExit(20s);
        ASSERT_TRUE(status) << console.process().errorOutput();
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
        expectModestMemory(console);
    }
    EXPECT_EQ(testing::readBytes(leftover), oldRun);
    EXPECT_EQ(namesIn(folder.driveC()), before);
}

// The ports folder the user may not read, a module's line behind com1: the
// click says so, and the number does not fall through to /dev/ttyUSB0 (which
// would say "串口不存在" here, or open another module on a bench).
// The superuser reads every folder, so the console then runs as nobody.
TEST_P(EachConsole, UnreadablePortsFolder) {
    const Program program = GetParam();
    TestFolder folder;
    Simulator sim(program, folder, fullRate(program));
    // No rights at all, so that the owner may not read it either.
    ASSERT_EQ(::chmod(folder.ports().c_str(), 0), 0);
    Console console(program, folder, {{}, {}, true});
    console.type(kPortNumber, "1");
    console.click(kPortButton);
    EXPECT_EQ(console.label(kPortLine), "串口无访问权限");
    EXPECT_NE(console.caption(kPortButton), kClosePort);
    EXPECT_EQ(console.close(), std::optional<int>(0));
    expectModestMemory(console);
    ::chmod(folder.ports().c_str(), 0755);
}

} // namespace
} // namespace compass::faults
