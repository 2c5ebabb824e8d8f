/*
 * Checks which directory entries SafeFile opens in each mode, and how readWithLimit treats sizes
 * around its limit. The entry tests share a fixture whose parameter says whether an entry may be
 * read or written, and they look at the disk after each attempt as well as at the result. Refusals
 * must come without blocking, change nothing on disk and leave the output string empty.
 */
#include "file_entries.h"
#include "platform/safe_file.h"
#include "test_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>

namespace compass {
namespace {

namespace fs = std::filesystem;

using testing::readBytes;

using SafeFileTest = testing::FileEntryTest;

// No open waits (a FIFO without a writer or a reader), a refused file is not
// emptied, and nothing reaches a file the entry leads to.
TEST_P(SafeFileTest, OpensOnlyWhatItMay) {
    // The modes run one after another on the same entry, so each sees what the one before left
    // behind.
    for (const SafeFile::Mode mode :
         {SafeFile::Mode::Read, SafeFile::Mode::Append, SafeFile::Mode::Create}) {
        const bool reads = mode == SafeFile::Mode::Read;
        const bool expected = reads ? GetParam().readable : GetParam().writable;
        SafeFile file = SafeFile::open(entry, mode);
        EXPECT_EQ(file.valid(), expected) << static_cast<int>(mode) << " " << file.error();
        // An error text is present exactly when the open was refused.
        EXPECT_EQ(file.error().empty(), expected) << file.error();
        if (file.valid()) {
            // A descriptor left in non-blocking mode would change how later reads and writes
            // behave.
            EXPECT_EQ(::fcntl(file.file().native(), F_GETFL) & O_NONBLOCK, 0)
                << "waits as usual once open";
        }
        EXPECT_TRUE(file.close());
        EXPECT_EQ(readBytes(outside), "outside\r\n");
        if (!reads && !expected) {
            EXPECT_FALSE(fs::exists(outside.string() + ".none"));
        }
        // symlink_status looks at the entry itself, so a link is not mistaken for the regular file
        // it points to.
        if (!expected && fs::is_regular_file(fs::symlink_status(entry))) {
            EXPECT_NE(fs::file_size(entry), 0U) << "a refused file is not emptied";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, SafeFileTest, ::testing::ValuesIn(testing::kFileEntries),
                         [](const auto& entry) { return std::string(entry.param.name); });

TEST(SafeFile, DevicesAreNoFiles) {
    for (const char* device : {"/dev/null", "/dev/zero"}) {
        SCOPED_TRACE(device);
        EXPECT_FALSE(SafeFile::open(device, SafeFile::Mode::Read).valid());
        EXPECT_FALSE(SafeFile::open(device, SafeFile::Mode::Append).valid());
        std::string bytes;
        // /dev/zero never ends, so reading it until end of file would not finish; even a refusal
        // on reaching the limit has to leave bytes empty.
        EXPECT_FALSE(readWithLimit(device, 1 << 20, bytes).ok());
        EXPECT_TRUE(bytes.empty());
    }
}

TEST(SafeFile, FifoWithAWriterIsRefusedWithoutWaiting) {
    const testing::TestFolder folder;
    const fs::path fifo = folder.path() / "fifo";
    // Has to stay alive until after the read, or the FIFO would no longer be held open.
    const testing::HeldFifo held(fifo);
    ASSERT_TRUE(held.held());
    std::string bytes;
    EXPECT_FALSE(readWithLimit(fifo, 100, bytes).ok());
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
    // Both outputs start with the wrong value, so the checks pass only if the call sets them
    // itself.
    std::string bytes = "stale";
    bool overLimit = !GetParam().ok;
    const IoStatus status = readWithLimit(file, GetParam().limit, bytes, &overLimit);
    EXPECT_EQ(status.ok(), GetParam().ok) << status.error();
    EXPECT_EQ(overLimit, !GetParam().ok);
    // Over the limit the result is empty, not the first part of the file.
    EXPECT_EQ(bytes, GetParam().ok ? content : std::string());
}

// The limit is inclusive: 4096 bytes pass a limit of 4096 and 4097 do not. An empty file passes
// even a limit of 0.
INSTANTIATE_TEST_SUITE_P(Sizes, ReadLimitTest,
                         ::testing::Values(LimitCase{0, 0, true}, LimitCase{1, 0, false},
                                           LimitCase{4096, 4096, true},
                                           LimitCase{4097, 4096, false},
                                           LimitCase{200000, 70000, false},
                                           LimitCase{200000, 200000, true}));

TEST(ReadLimit, MissingFileIsNoOverLimit) {
    const testing::TestFolder folder;
    std::string bytes;
    // Starts as true so that the call has to clear it: callers can tell a missing file from one
    // that is too large.
    bool overLimit = true;
    EXPECT_FALSE(readWithLimit(folder.path() / "none", 10, bytes, &overLimit).ok());
    EXPECT_FALSE(overLimit);
}

} // namespace
} // namespace compass
