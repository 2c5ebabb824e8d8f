/*
 * Checks that appendLine and replaceWholeFile write to an entry just when the shared table
 * testing::kFileEntries marks it writable. The fixture supplies the entry and a file outside its
 * folder, which must keep its bytes in each case. A refusal must come with an error text, and a
 * replacing save may leave no extra file in the folder.
 */
#include "console_common/text_file.h"
#include "console_common/whole_file.h"
#include "file_entries.h"
#include "platform/utf8_path.h"
#include "test_folder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace compass {
namespace {

namespace fs = std::filesystem;

using testing::readBytes;

// The console's writes open their files as platform/safe_file.h does.
using SafeWritesTest = testing::FileEntryTest;

// appendLine goes through the same open.
TEST_P(SafeWritesTest, AppendLineWritesOnlyWhereItMay) {
    const IoStatus status = appendLine(entry, "line");
    EXPECT_EQ(status.ok(), GetParam().writable) << status.error();
    EXPECT_EQ(readBytes(outside), "outside\r\n");
    if (!GetParam().writable) {
        EXPECT_FALSE(status.error().empty());
    }
}

// A replacing save goes to the same names only, and takes a writable name
// whole; a refused one stays as it was.
TEST_P(SafeWritesTest, AReplaceTakesOnlyAWritableName) {
    // Bytes are read beforehand just for a regular file, judged without following links, since
    // reading some other kinds of entry could block. A regular file can still be refused, and then
    // its old bytes are compared.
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
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(folder.path())) {
        beside.push_back(platform::utf8Of(e.path().filename()));
    }
    // Directory order is unspecified, so the names are sorted before the comparison.
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"elsewhere", "记录.txt"}))
        << "nothing left beside it";
}

INSTANTIATE_TEST_SUITE_P(Entries, SafeWritesTest, ::testing::ValuesIn(testing::kFileEntries),
                         [](const auto& entry) { return std::string(entry.param.name); });

TEST(SafeWrites, FifoWithAWriterIsRefusedWithoutWaiting) {
    const testing::TestFolder folder;
    const fs::path fifo = folder.path() / "fifo";
    const testing::HeldFifo held(fifo);
    // Stops here if the set-up failed, so that such a failure is not taken for a refusal.
    ASSERT_TRUE(held.held());
    EXPECT_FALSE(appendLine(fifo, "line").ok());
}

} // namespace
} // namespace compass
