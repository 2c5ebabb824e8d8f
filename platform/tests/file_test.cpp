/*
 * Runs the file layer against real files in a test folder: opening, reading, appending,
 * truncating, renaming, locking and links. Failures are compared with the generic std::errc
 * values, so the same expectations serve each platform. The last test is separate and needs no
 * files: it turns local time parts back into seconds to check the offset that localParts reports.
 */
#include "platform/file.h"
#include "platform/local_time.h"
#include "platform/utf8_path.h"
#include "test_folder.h"

#include <gtest/gtest.h>

namespace compass::platform {
namespace {

namespace fs = std::filesystem;

// The folder must be declared before the path, because members are initialized in that order and
// the path is built from the folder. The path is only a name at first: each test creates the file
// itself or relies on its absence.
class FileTest : public ::testing::Test {
protected:
    // For opens that must succeed. A failure is recorded with its message, but the test goes on
    // with the returned File. Tests that expect an error call File::open directly.
    File open(const fs::path& name, File::Access access, File::Creation creation) {
        std::error_code error;
        File opened = File::open(name, access, creation, File::Links::Refuse, error);
        EXPECT_FALSE(error) << error.message();
        return opened;
    }

    testing::TestFolder folder;
    // A name in Chinese: on Windows it must reach the system as UTF-16.
    fs::path file = folder.path() / pathFromUtf8("罗盘数据记录.txt");
};

TEST_F(FileTest, NamesMadeFromUtf8AreTheFilesOnDisk) {
    folder.write("罗盘数据记录.txt", "x");
    FileStatus status;
    ASSERT_FALSE(pathStatus(file, File::Links::Refuse, status));
    EXPECT_EQ(status.kind, FileStatus::Kind::Regular);
    EXPECT_EQ(status.size, 1u);
    EXPECT_EQ(utf8Of(file.filename()), "罗盘数据记录.txt");
}

TEST_F(FileTest, ReadsWritesAndCutsBack) {
    File out = open(file, File::Access::Append, File::Creation::IfMissing);
    std::error_code error;
    EXPECT_EQ(out.write("first\r\n", 7, error), 7);
    EXPECT_EQ(out.write("second", 6, error), 6);
    // Keeps the 7 bytes of "first\r\n" and drops the 6 of "second". The next write must land at
    // offset 7, not at the old end of 13, which would leave a gap.
    ASSERT_FALSE(out.truncate(7));
    // Appending goes on at the new end.
    EXPECT_EQ(out.write("third\r\n", 7, error), 7);
    FileStatus status;
    ASSERT_FALSE(out.status(status));
    // 7 bytes kept and 7 appended.
    EXPECT_EQ(status.size, 14u);
    EXPECT_EQ(status.links, 1u);
    EXPECT_FALSE(out.sync());
    EXPECT_FALSE(out.close());

    File in = open(file, File::Access::Read, File::Creation::Existing);
    char buffer[32] = {};
    // Offset 7 is the start of "third". Reading at an offset must not move the position of read,
    // which still starts at byte 0 below and gets all 14 bytes.
    EXPECT_EQ(in.readAt(buffer, 5, 7, error), 5);
    EXPECT_EQ(std::string(buffer, 5), "third");
    EXPECT_EQ(in.read(buffer, sizeof buffer, error), 14);
    EXPECT_EQ(std::string(buffer, 14), "first\r\nthird\r\n");
    EXPECT_EQ(in.read(buffer, sizeof buffer, error), 0) << "the end reads as nothing";
    EXPECT_FALSE(error);
}

TEST_F(FileTest, MissingAndExistingFilesAreTheGenericErrors) {
    std::error_code error;
    File none =
        File::open(file, File::Access::Read, File::Creation::Existing, File::Links::Refuse, error);
    EXPECT_FALSE(none.valid());
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    FileStatus status;
    EXPECT_EQ(pathStatus(file, File::Links::Refuse, status), std::errc::no_such_file_or_directory);

    // Creates the file; the returned File is a temporary that is gone at the end of the statement.
    // Only the entry on disk is left to make the second open with New fail.
    open(file, File::Access::Write, File::Creation::New);
    File again =
        File::open(file, File::Access::Write, File::Creation::New, File::Links::Refuse, error);
    EXPECT_FALSE(again.valid());
    EXPECT_EQ(error, std::errc::file_exists);
}

TEST_F(FileTest, RenameNeverReplaces) {
    const fs::path target = folder.path() / pathFromUtf8("罗盘数据记录 2012-5-3 14.07.txt");
    folder.write("罗盘数据记录.txt", "new");
    folder.write("罗盘数据记录 2012-5-3 14.07.txt", "kept");
    EXPECT_EQ(renameNoReplace(file, target), std::errc::file_exists);
    EXPECT_EQ(testing::readBytes(target), "kept");
    EXPECT_EQ(testing::readBytes(file), "new");

    // With the target gone the same call succeeds, which shows that only the existing name stood
    // in its way.
    ASSERT_FALSE(removeFile(target));
    EXPECT_FALSE(renameNoReplace(file, target));
    EXPECT_EQ(testing::readBytes(target), "new");
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(FileTest, LockIsHeldUntilItsHandleCloses) {
    File first = open(file, File::Access::ReadWrite, File::Creation::IfMissing);
    // Both handles belong to one process and still exclude each other, so the lock has to belong
    // to the open handle, not to the process.
    File second = open(file, File::Access::ReadWrite, File::Creation::IfMissing);
    ASSERT_FALSE(first.tryLock());
    EXPECT_EQ(second.tryLock(), std::errc::resource_unavailable_try_again);

    // The holder's own bytes stay readable through the other handle.
    std::error_code error;
    EXPECT_EQ(first.writeAt("holder\n", 7, 0, error), 7);
    char buffer[16] = {};
    EXPECT_EQ(second.readAt(buffer, sizeof buffer, 0, error), 7);
    EXPECT_EQ(std::string(buffer, 7), "holder\n");

    // Closing is the only release here; the second handle can then take the lock without being
    // reopened.
    first.close();
    EXPECT_FALSE(second.tryLock());
}

TEST_F(FileTest, ALinkIsRefusedUnlessFollowed) {
    folder.write("罗盘数据记录.txt", "x");
    const fs::path link = folder.path() / "link.txt";
    std::error_code made;
    fs::create_symlink(file, link, made);
    // Creating a symbolic link can need a special right on Windows, so a failure here skips the
    // test.
    if (made) {
        GTEST_SKIP() << "no links here: " << made.message();
    }
    std::error_code error;
    File refused =
        File::open(link, File::Access::Read, File::Creation::Existing, File::Links::Refuse, error);
    EXPECT_FALSE(refused.valid());
    EXPECT_EQ(error, std::errc::too_many_symbolic_link_levels);
    File followed =
        File::open(link, File::Access::Read, File::Creation::Existing, File::Links::Follow, error);
    EXPECT_TRUE(followed.valid()) << error.message();

    FileStatus status;
    // Unlike open, a status query with Refuse does not fail on a link: it describes the link
    // itself, while Follow describes the file behind it.
    ASSERT_FALSE(pathStatus(link, File::Links::Refuse, status));
    EXPECT_EQ(status.kind, FileStatus::Kind::Link);
    ASSERT_FALSE(pathStatus(link, File::Links::Follow, status));
    EXPECT_EQ(status.kind, FileStatus::Kind::Regular);
}

TEST_F(FileTest, PrivateFoldersAreNewEachTime) {
    fs::path one;
    fs::path two;
    // The same parent and prefix are used twice, so the function has to make the names differ by
    // itself.
    ASSERT_FALSE(makePrivateFolder(folder.path(), "run-", one));
    ASSERT_FALSE(makePrivateFolder(folder.path(), "run-", two));
    EXPECT_NE(one, two);
    EXPECT_TRUE(fs::is_directory(one));
    EXPECT_TRUE(utf8Of(one.filename()).starts_with("run-"));
}

TEST(LocalTimeTest, PartsAndOffsetGiveBackTheMoment) {
    // Days of both halves of the year, for a zone with summer time.
    for (const std::time_t when : {std::time_t{1'336'053'000}, std::time_t{1'356'998'400}}) {
        std::tm parts{};
        long offset = 0;
        ASSERT_TRUE(localParts(when, parts, offset));
        // The civil date of the local parts, counted as days since 1970.
        const int year = parts.tm_year + 1900 - (parts.tm_mon < 2 ? 1 : 0);
        // Rounds down for negative years as well, which keeps the year of the era within 0 to 399.
        // Years are counted from March here, so January and February belong to the year before.
        const int era = (year >= 0 ? year : year - 399) / 400;
        const int yearOfEra = year - era * 400;
        const int month = parts.tm_mon + 1;
        // Day of a year that starts on 1 March, which puts a leap day at the very end. For 3 May:
        // (153 * 2 + 2) / 5 + 3 - 1 = 63.
        const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + parts.tm_mday - 1;
        const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
        // An era of 400 years has 146097 days, and 719468 is the count from 1 March of year 0 to 1
        // January 1970. For 3 May 2012: 5 * 146097 + 4446 - 719468 = 15463.
        const long long days = static_cast<long long>(era) * 146097 + dayOfEra - 719468;
        const long long local =
            days * 86400 + parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec;
        // Local time counted as if it were UTC is ahead of the moment by exactly the offset, so
        // the test needs no particular time zone.
        EXPECT_EQ(local - offset, when);
    }
}

} // namespace
} // namespace compass::platform
