/*
 * Runs SafeFile::open, appendLine, replaceWholeFile and readWithLimit against the kinds of entry a
 * name can stand for, and checks what is accepted, what is refused and what is left on disk. Each
 * parameterised test gets a fresh folder in which SetUp builds one entry from kEntries, next to a
 * file in another folder that links may lead to. The table's two flags then decide the expected
 * result, and the outside file must keep its bytes whatever happens. Further tests cover devices,
 * a FIFO with both ends open, and sizes around the read limit.
 */
#include "console_common/safe_file.h"
#include "console_common/text_file.h"
#include "console_common/whole_file.h"
#include "platform/utf8_path.h"
#include "test_folder.h"

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace compass {
namespace {

namespace fs = std::filesystem;

using testing::readBytes;

// What stands under the name the program opens. `outside` is a file of
// another folder that the entry may lead to.
struct Entry {
    const char* name;
    std::function<void(const fs::path& entry, const fs::path& outside)> make;
    bool readable; // a regular file, whatever its number of names
    bool writable; // a regular file with this one name
};

// A missing file counts as writable because a write may create it. A hard link can be read but not
// written, since a write would also change the file under its other name. ASSERT_EQ fits in the
// Fifo lambda because it returns void.
const Entry kEntries[] = {
    {"RegularFile", [](const fs::path& e, const fs::path&) { std::ofstream(e) << "own\r\n"; }, true,
     true},
    {"MissingFile", [](const fs::path&, const fs::path&) {}, false, true},
    {"SymlinkToAFile", [](const fs::path& e, const fs::path& o) { fs::create_symlink(o, e); },
     false, false},
    {"DanglingSymlink",
     [](const fs::path& e, const fs::path& o) { fs::create_symlink(o.string() + ".none", e); },
     false, false},
    {"HardLink", [](const fs::path& e, const fs::path& o) { fs::create_hard_link(o, e); }, true,
     false},
    {"SymlinkToDevZero",
     [](const fs::path& e, const fs::path&) { fs::create_symlink("/dev/zero", e); }, false, false},
    {"Fifo", [](const fs::path& e, const fs::path&) { ASSERT_EQ(::mkfifo(e.c_str(), 0644), 0); },
     false, false},
    {"Folder", [](const fs::path& e, const fs::path&) { fs::create_directory(e); }, false, false},
};

class SafeFileTest : public ::testing::TestWithParam<Entry> {
protected:
    // The order matters: the outside file needs its folder, and the hard link needs the outside
    // file to exist before make runs.
    void SetUp() override {
        fs::create_directory(outside.parent_path());
        std::ofstream(outside) << "outside\r\n";
        GetParam().make(entry, outside);
    }
    testing::TestFolder folder;
    // Both paths are built from folder, so folder has to be declared before them.
    fs::path entry = folder.path() / platform::pathFromUtf8("记录.txt");
    fs::path outside = folder.path() / "elsewhere" / "other.txt";
};

// No open waits (a FIFO without a writer or a reader), a refused file is not
// emptied, and nothing reaches a file the entry leads to.
TEST_P(SafeFileTest, OpensOnlyWhatItMay) {
    // Read comes first. For MissingFile it must find nothing, while the writing modes that follow
    // are expected to succeed and may leave a file there.
    for (const SafeFile::Mode mode :
         {SafeFile::Mode::Read, SafeFile::Mode::Append, SafeFile::Mode::Create}) {
        const bool reads = mode == SafeFile::Mode::Read;
        const bool expected = reads ? GetParam().readable : GetParam().writable;
        SafeFile file = SafeFile::open(entry, mode);
        EXPECT_EQ(file.valid(), expected) << static_cast<int>(mode) << " " << file.error();
        EXPECT_EQ(file.error().empty(), expected) << file.error();
        if (file.valid()) {
            // The flag must be gone from the opened descriptor, so that later reads and writes
            // behave as on an ordinary file.
            EXPECT_EQ(::fcntl(file.file().native(), F_GETFL) & O_NONBLOCK, 0)
                << "waits as usual once open";
        }
        // Closing must report success even for a file that was refused and so never opened.
        EXPECT_TRUE(file.close());
        EXPECT_EQ(readBytes(outside), "outside\r\n");
        // Opening a dangling link with creation allowed would make its target, so the target's
        // absence shows that the link was not followed.
        if (!reads && !expected) {
            EXPECT_FALSE(fs::exists(outside.string() + ".none"));
        }
        // symlink_status does not follow links, so a symlink to a regular file is left out. Among
        // the entries, this leaves HardLink in the two writing modes, where a truncation before
        // the refusal would give size 0.
        if (!expected && fs::is_regular_file(fs::symlink_status(entry))) {
            EXPECT_NE(fs::file_size(entry), 0U) << "a refused file is not emptied";
        }
    }
}

// appendLine goes through the same open.
TEST_P(SafeFileTest, AppendLineWritesOnlyWhereItMay) {
    const IoStatus status = appendLine(entry, "line");
    EXPECT_EQ(status.ok(), GetParam().writable) << status.error();
    EXPECT_EQ(readBytes(outside), "outside\r\n");
    if (!GetParam().writable) {
        EXPECT_FALSE(status.error().empty());
    }
}

// A replacing save goes to the same names only, and takes a writable name
// whole; a refused one stays as it was.
TEST_P(SafeFileTest, AReplaceTakesOnlyAWritableName) {
    // The type is looked at without following links, because reading the FIFO would wait for a
    // writer and reading through the link to /dev/zero would not end.
    const bool wasRegular = fs::is_regular_file(fs::symlink_status(entry));
    const std::string before = wasRegular ? readBytes(entry) : std::string();
    const IoStatus status = replaceWholeFile(entry, "new\r\n");
    EXPECT_EQ(status.ok(), GetParam().writable) << status.error();
    EXPECT_EQ(status.error().empty(), GetParam().writable) << status.error();
    EXPECT_EQ(readBytes(outside), "outside\r\n");
    if (GetParam().writable) {
        EXPECT_EQ(readBytes(entry), "new\r\n");
    } else if (wasRegular) {
        EXPECT_EQ(readBytes(entry), before);
    }
    EXPECT_FALSE(fs::exists(outside.string() + ".none"));
    // Lists the folder to catch a temporary file left over from a save, successful or refused. The
    // entry itself must be there in every case, for MissingFile because the save made it.
    // Directory order is unspecified, hence the sort; the ASCII name comes before the UTF-8 one.
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(folder.path())) {
        beside.push_back(platform::utf8Of(e.path().filename()));
    }
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"elsewhere", "记录.txt"}))
        << "nothing left beside it";
}

// The entry's name becomes part of the test name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Entries, SafeFileTest, ::testing::ValuesIn(kEntries),
                         [](const auto& entry) { return std::string(entry.param.name); });

TEST(SafeFile, DevicesAreNoFiles) {
    for (const char* device : {"/dev/null", "/dev/zero"}) {
        SCOPED_TRACE(device);
        EXPECT_FALSE(SafeFile::open(device, SafeFile::Mode::Read).valid());
        EXPECT_FALSE(SafeFile::open(device, SafeFile::Mode::Append).valid());
        std::string bytes;
        // An empty result alone would not show a refusal, as /dev/null reads as empty; the status
        // has to fail too.
        EXPECT_FALSE(readWithLimit(device, 1 << 20, bytes).ok());
        EXPECT_TRUE(bytes.empty());
    }
}

TEST(SafeFile, FifoWithAWriterIsRefusedWithoutWaiting) {
    const testing::TestFolder folder;
    const fs::path fifo = folder.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // Both ends held open here: a read of it would wait for good.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    // The reader has to be opened first: a non-blocking open for writing fails with ENXIO while no
    // reader has the FIFO open.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_GE(writer, 0);
    std::string bytes;
    EXPECT_FALSE(readWithLimit(fifo, 100, bytes).ok());
    EXPECT_FALSE(appendLine(fifo, "line").ok());
    ::close(writer);
    ::close(reader);
}

struct LimitCase {
    std::size_t size;
    std::size_t limit;
    bool ok;
};

class ReadLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ReadLimitTest, ReadsUpToTheLimit) {
    const testing::TestFolder folder;
    const std::string content(GetParam().size, 'a');
    const fs::path file = folder.write("f.txt", content);
    // Both outputs start with wrong values, so the test passes only if the call sets them. With
    // 4097 bytes and a limit of 4096, the result must be empty rather than the first 4096 bytes;
    // with 4096 and 4096, all of it is returned.
    std::string bytes = "stale";
    bool overLimit = !GetParam().ok;
    const IoStatus status = readWithLimit(file, GetParam().limit, bytes, &overLimit);
    EXPECT_EQ(status.ok(), GetParam().ok) << status.error();
    EXPECT_EQ(overLimit, !GetParam().ok);
    EXPECT_EQ(bytes, GetParam().ok ? content : std::string());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReadLimitTest,
                         ::testing::Values(LimitCase{0, 0, true}, LimitCase{1, 0, false},
                                           LimitCase{4096, 4096, true},
                                           LimitCase{4097, 4096, false},
                                           LimitCase{200000, 70000, false},
                                           LimitCase{200000, 200000, true}));

TEST(ReadLimit, MissingFileIsNoOverLimit) {
    const testing::TestFolder folder;
    std::string bytes;
    // Starts as true so that the call has to clear it: a failure for another reason must not look
    // like a file that is too large.
    bool overLimit = true;
    EXPECT_FALSE(readWithLimit(folder.path() / "none", 10, bytes, &overLimit).ok());
    EXPECT_FALSE(overLimit);
}

} // namespace
} // namespace compass
