// Names in the drive-C folder that are not what they seem: a link to a file
// elsewhere, a dangling link, a second name of a file elsewhere, a link to an
// endless device, a FIFO. The consoles come up and answer, write nothing
// through any of them, and leave everything outside the folder as it was.
#include "fault_fixture.h"

#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace compass::faults {
namespace {

// Each case plants one such entry in the drive-C folder before the console starts, streams frames
// past it and ends the run by the exit button. What lies outside is then compared with what was
// put there, and the entry with the shape taken before the start. The file's name decides what is
// expected: the frame record must report a failed write, the data record must have moved aside,
// and the others must simply stay.
enum class Kind { Symlink, DanglingSymlink, HardLink, LinkToDevZero, Fifo };

struct HostileCase {
    const char* name;
    Program program;
    const char* file;
    Kind kind;
};

using testing::readBytes;

// The entry's type and, for a link, where it leads.
std::string shape(const fs::path& entry) {
    // lstat looks at the name itself, so a dangling link still has a shape, and a FIFO is examined
    // without an open that could block.
    struct stat info {};
    if (::lstat(entry.c_str(), &info) != 0) {
        return "missing";
    }
    if (S_ISLNK(info.st_mode)) {
        return "link to " + fs::read_symlink(entry).string();
    }
    // The type bits print in decimal: on Linux a FIFO gives "4096 links 1" and a hard-linked
    // regular file "32768 links 2". Size and content are not part of the shape, so the test reads
    // the outside file separately.
    return std::to_string(info.st_mode & S_IFMT) + " links " + std::to_string(info.st_nlink);
}

class HostileFile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFile, NothingIsWrittenThroughIt) {
    const HostileCase& c = GetParam();
    TestFolder folder;
    const fs::path outsideFolder = folder.path() / "outside";
    fs::create_directories(outsideFolder);
    const fs::path outside = outsideFolder / "other.txt";
    const fs::path missing = outsideFolder / "missing.txt";
    // The temporary stream closes at the end of this statement, so the nine bytes are on disk
    // before anything links to them.
    std::ofstream(outside) << "outside\r\n";
    const fs::path entry = folder.driveC() / c.file;
    switch (c.kind) {
    case Kind::Symlink:
        fs::create_symlink(outside, entry);
        break;
    case Kind::DanglingSymlink:
        // The target is never created here; a console that opened this name for writing with
        // creation would make missing.txt appear outside the folder.
        fs::create_symlink(missing, entry);
        break;
    case Kind::HardLink:
        fs::create_hard_link(outside, entry);
        break;
    case Kind::LinkToDevZero:
        fs::create_symlink("/dev/zero", entry);
        break;
    case Kind::Fifo:
        ASSERT_EQ(::mkfifo(entry.c_str(), 0644), 0);
        break;
    }
    // Taken after the entry is planted and before the console runs, so a hard link already counts
    // 2 here.
    const std::string before = shape(entry);

    Simulator sim(c.program, folder, fullRate(c.program));
    Console console(c.program, folder);
    startStreaming(console);
    ASSERT_TRUE(console.waitForFrames(30)) << console.process().errorOutput();

    const bool dataRecord = std::string_view(c.file) == "罗盘数据记录.txt";
    const bool frameRecord = std::string_view(c.file) == "QM7160记录数据.txt";
    const WindowControl label = facts(c.program).failureLabel;
    // The label is read after 30 frames, so the failure has to be still showing. For the other
    // files the whole run is searched, because a message that came and went would be missed by a
    // look at the end.
    if (frameRecord) {
        EXPECT_EQ(console.label(label), kRecordWriteFailed);
    } else {
        EXPECT_EQ(timesTurnedTo(console, label, kRecordWriteFailed), 0);
    }

    console.click(kExitButton);
    const auto status = console.process().waitExit(20s);
    ASSERT_TRUE(status) << console.process().errorOutput();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    // This needs the ended process from the wait above. It is what catches a console that reads
    // /dev/zero into memory without a cap.
    expectModestMemory(console);

    EXPECT_EQ(readBytes(outside), "outside\r\n");
    // A hard link that is left alone or renamed keeps the count at 2; one that was deleted or
    // replaced by a copy would drop it to 1.
    EXPECT_EQ(fs::hard_link_count(outside), c.kind == Kind::HardLink ? 2U : 1U);
    EXPECT_FALSE(fs::exists(missing));
    // Only other.txt may be there, so a stray file under any other name fails too.
    EXPECT_EQ(std::distance(fs::directory_iterator(outsideFolder), fs::directory_iterator()), 1);

    if (!dataRecord) {
        EXPECT_EQ(shape(entry), before) << "the entry itself is left as it was";
        return;
    }
    // The leftover went aside unopened under a recovery name; the run had a
    // file of its own, deleted at its exit.
    std::vector<fs::path> recovered;
    for (const auto& e : fs::directory_iterator(folder.driveC())) {
        if (e.path().filename().string().starts_with("罗盘数据记录 恢复 ")) {
            recovered.push_back(e.path());
        }
    }
    ASSERT_EQ(recovered.size(), 1U);
    // An equal shape shows the entry was renamed, not copied: a link still leads to the same
    // target and a hard link still has its second name.
    EXPECT_EQ(shape(recovered.front()), before);
    // symlink_status does not follow the link; plain exists(entry) would also be false for a
    // dangling link still in place, and the check would prove nothing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(entry)));
}

// The first field becomes part of the test's name, so it must be unique and hold only letters and
// digits. The file field has to match the names compared in the test exactly, since it selects the
// expectations.
const HostileCase kCases[] = {
    {"Frame25Symlink", Program::Compass25, "QM7160记录数据.txt", Kind::Symlink},
    {"Frame25Dangling", Program::Compass25, "QM7160记录数据.txt", Kind::DanglingSymlink},
    {"Frame25HardLink", Program::Compass25, "QM7160记录数据.txt", Kind::HardLink},
    {"Frame25DevZero", Program::Compass25, "QM7160记录数据.txt", Kind::LinkToDevZero},
    {"Frame25Fifo", Program::Compass25, "QM7160记录数据.txt", Kind::Fifo},
    {"Factory25Symlink", Program::Compass25, "出厂记录.txt", Kind::Symlink},
    {"Factory25Dangling", Program::Compass25, "出厂记录.txt", Kind::DanglingSymlink},
    {"Factory25HardLink", Program::Compass25, "出厂记录.txt", Kind::HardLink},
    {"Factory25DevZero", Program::Compass25, "出厂记录.txt", Kind::LinkToDevZero},
    {"Factory25Fifo", Program::Compass25, "出厂记录.txt", Kind::Fifo},
    {"Data25Symlink", Program::Compass25, "罗盘数据记录.txt", Kind::Symlink},
    {"Data25Dangling", Program::Compass25, "罗盘数据记录.txt", Kind::DanglingSymlink},
    {"Data25HardLink", Program::Compass25, "罗盘数据记录.txt", Kind::HardLink},
    {"Data25DevZero", Program::Compass25, "罗盘数据记录.txt", Kind::LinkToDevZero},
    {"Data25Fifo", Program::Compass25, "罗盘数据记录.txt", Kind::Fifo},
    {"Data20Symlink", Program::Compass20, "罗盘数据记录.txt", Kind::Symlink},
    {"Data20Dangling", Program::Compass20, "罗盘数据记录.txt", Kind::DanglingSymlink},
    {"Data20HardLink", Program::Compass20, "罗盘数据记录.txt", Kind::HardLink},
    {"Data20DevZero", Program::Compass20, "罗盘数据记录.txt", Kind::LinkToDevZero},
    {"Data20Fifo", Program::Compass20, "罗盘数据记录.txt", Kind::Fifo},
    // The folder's lock file is written too: the holder's line.
    {"Lock25HardLink", Program::Compass25, ".compass.lock", Kind::HardLink},
    {"Lock25Symlink", Program::Compass25, ".compass.lock", Kind::Symlink},
    {"Lock20HardLink", Program::Compass20, ".compass.lock", Kind::HardLink},
    {"Lock20Fifo", Program::Compass20, ".compass.lock", Kind::Fifo},
};

INSTANTIATE_TEST_SUITE_P(Entries, HostileFile, ::testing::ValuesIn(kCases),
                         [](const auto& entry) { return std::string(entry.param.name); });

} // namespace
} // namespace compass::faults
