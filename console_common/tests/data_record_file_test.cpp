/*
 * Runs DataRecordFile against real files and checks names and bytes on disk afterwards. A run goes
 * from start through appendLine to archiveOrDelete, and a call to keep in between decides whether
 * the lines survive under a dated name or the file is deleted. Tests about leftovers plant
 * something under the plain name first and give it a fixed modified time, because the expected
 * recovery name is built from that time. The parameterised suites share the fixture's folder and
 * feed it start moments or kinds of leftover.
 */
#include "as_nobody.h"
#include "console_common/data_record_file.h"
#include "console_common/text_file.h"
#include "platform/utf8_path.h"
#include "test_folder.h"

#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace compass {
namespace {

// The one-digit month and day and the afternoon hour make the expected name show an unpadded date
// and a 24-hour clock: 2012-5-3 14.07. The 30 seconds appear nowhere in it.
const LocalDateTime kStart{2012, 5, 3, 14, 7, 30};

using testing::readBytes;

void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Gives a file a last-modified moment on the local clock.
void setModified(const std::filesystem::path& file, int year, int month, int day, int hour,
                 int minute) {
    std::tm parts{};
    // std::tm counts years from 1900 and months from 0, so 2011-4-2 is stored as 111, 3, 2.
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    // Lets mktime work out whether daylight saving applies at that moment. A fixed value could
    // shift the result by an hour in some zones, and a name expected to end in 08.30 would no
    // longer match.
    parts.tm_isdst = -1;
    const timespec when{std::mktime(&parts), 0};
    // utimensat takes the access time first and the modified time second; both get the same
    // moment.
    const timespec times[2] = {when, when};
    // A link gets its own moment; what it leads to is left alone.
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

class DataRecordFileTest : public ::testing::Test {
protected:
    // Directory order is unspecified, so the names go into a set; one equality check then also
    // catches a stray file. Links and subfolders are listed under their own names, without being
    // entered.
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            found.insert(entry.path().filename().string());
        }
        return found;
    }
    std::filesystem::path at(const std::string& name) const { return folder.path() / name; }

    // Must stay declared before `plain`, whose initialiser calls folder.path(); members are
    // initialised in declaration order.
    testing::TestFolder folder;
    std::filesystem::path plain = folder.path() / platform::pathFromUtf8("罗盘数据记录.txt");
};

// One start moment and the three texts expected from it. The time is padded and uses a colon,
// while the archive name has a dot in its place.
struct NameCase {
    LocalDateTime start;
    std::string date;
    std::string time;
    std::string archive;
};

class ArchiveNameTest : public DataRecordFileTest,
                        public ::testing::WithParamInterface<NameCase> {};

TEST_P(ArchiveNameTest, DateAndTimeHaveFixedForms) {
    DataRecordFile record(folder.path());
    ASSERT_TRUE(record.start(GetParam().start).ok());
    EXPECT_EQ(record.startDate(), GetParam().date);
    EXPECT_EQ(record.startTime(), GetParam().time);
    EXPECT_EQ(record.archiveName(), GetParam().archive);
}

// 09:05 checks the padded hour beside an unpadded date, and 00:00:59 checks that seconds are
// dropped rather than rounded up to 00:01.
INSTANTIATE_TEST_SUITE_P(
    Starts, ArchiveNameTest,
    ::testing::Values(
        NameCase{kStart, "2012-5-3", "14:07", "罗盘数据记录 2012-5-3 14.07.txt"},
        NameCase{{2012, 5, 3, 9, 5, 0}, "2012-5-3", "09:05", "罗盘数据记录 2012-5-3 09.05.txt"},
        NameCase{
            {2009, 12, 31, 0, 0, 59}, "2009-12-31", "00:00", "罗盘数据记录 2009-12-31 00.00.txt"},
        NameCase{
            {2009, 5, 12, 23, 59, 0}, "2009-5-12", "23:59", "罗盘数据记录 2009-5-12 23.59.txt"}));

// The file exists, empty, as soon as start returns. An appended line alone does not save it;
// without keep it is deleted at the end.
TEST_F(DataRecordFileTest, RunWithoutKeepDeletesTheFile) {
    DataRecordFile record(folder.path());
    ASSERT_TRUE(record.start(kStart).ok());
    EXPECT_EQ(record.path(), plain);
    EXPECT_EQ(names(), std::set<std::string>{"罗盘数据记录.txt"});
    EXPECT_EQ(std::filesystem::file_size(plain), 0u);
    EXPECT_FALSE(record.keepDataRecord());

    ASSERT_TRUE(record.appendLine("1       罗盘指向：").ok());
    ASSERT_TRUE(record.archiveOrDelete().ok());
    EXPECT_TRUE(names().empty());
}

TEST_F(DataRecordFileTest, KeptRunKeepsItsLinesUnderTheStartName) {
    DataRecordFile record(folder.path());
    ASSERT_TRUE(record.start(kStart).ok());
    ASSERT_TRUE(record.appendLine("第一行").ok());
    // Called between the two lines to show that keep covers what was written before it as well as
    // after it.
    record.keep();
    ASSERT_TRUE(record.appendLine("第二行").ok());
    ASSERT_TRUE(record.archiveOrDelete().ok());

    EXPECT_EQ(names(), std::set<std::string>{"罗盘数据记录 2012-5-3 14.07.txt"});
    EXPECT_EQ(readLines(at("罗盘数据记录 2012-5-3 14.07.txt")),
              (std::vector<std::string>{"第一行", "第二行"}));
}

// The unnumbered name counts as the first, so numbering begins at 2. With the plain archive name
// and (3) taken, the first pass fills the gap at (2), and the second finds 2 and 3 in use and
// moves on to (4).
TEST_F(DataRecordFileTest, TakenArchiveNameGoesToTheFirstFreeNumber) {
    writeBytes(at("罗盘数据记录 2012-5-3 14.07.txt"), "first run\r\n");
    writeBytes(at("罗盘数据记录 2012-5-3 14.07 (3).txt"), "third run\r\n");

    for (const std::string line : {"second run", "fourth run"}) {
        DataRecordFile record(folder.path());
        ASSERT_TRUE(record.start(kStart).ok());
        ASSERT_TRUE(record.appendLine(line).ok());
        record.keep();
        ASSERT_TRUE(record.archiveOrDelete().ok());
    }

    EXPECT_EQ(readBytes(at("罗盘数据记录 2012-5-3 14.07.txt")), "first run\r\n");
    EXPECT_EQ(readBytes(at("罗盘数据记录 2012-5-3 14.07 (2).txt")), "second run\r\n");
    EXPECT_EQ(readBytes(at("罗盘数据记录 2012-5-3 14.07 (3).txt")), "third run\r\n");
    EXPECT_EQ(readBytes(at("罗盘数据记录 2012-5-3 14.07 (4).txt")), "fourth run\r\n");
    EXPECT_FALSE(std::filesystem::exists(plain));
}

TEST_F(DataRecordFileTest, LeftoverWithLinesIsRecoveredBeforeTheNewRun) {
    const auto recovered = at("罗盘数据记录 恢复 2011-4-2 08.30.txt");
    writeBytes(recovered, "older recovery\r\n");
    const std::string leftover = *encodeGbk("1       罗盘指向：  北:    0.0") + "\r\n";
    writeBytes(plain, leftover);
    // Has to follow writeBytes, since writing would set the modified time to now.
    setModified(plain, 2011, 4, 2, 8, 30);

    DataRecordFile record(folder.path());
    ASSERT_TRUE(record.start(kStart).ok());

    EXPECT_EQ(std::filesystem::file_size(plain), 0u);
    EXPECT_EQ(readBytes(recovered), "older recovery\r\n");
    // The recovery name carries the leftover's modified time, not kStart, and takes (2) because
    // the older recovery holds the unnumbered name. Comparing raw GBK bytes shows that the content
    // was moved unchanged.
    EXPECT_EQ(readBytes(at("罗盘数据记录 恢复 2011-4-2 08.30 (2).txt")), leftover);
    EXPECT_EQ(names().size(), 3u);
}

// An empty leftover has no lines to rescue, so no recovery file may appear beside the earlier
// archive.
TEST_F(DataRecordFileTest, SecondRunEmptiesAnEmptyLeftoverAndKeepsEarlierArchives) {
    writeBytes(at("罗盘数据记录 2012-5-2 10.00.txt"), "earlier\r\n");
    writeBytes(plain, "");

    DataRecordFile record(folder.path());
    ASSERT_TRUE(record.start(kStart).ok());

    EXPECT_EQ(names(),
              (std::set<std::string>{"罗盘数据记录.txt", "罗盘数据记录 2012-5-2 10.00.txt"}));
    EXPECT_EQ(std::filesystem::file_size(plain), 0u);
    EXPECT_EQ(readBytes(at("罗盘数据记录 2012-5-2 10.00.txt")), "earlier\r\n");
}

// Whatever stands under the plain name and is not a plain file of this folder
// alone is moved aside unopened; the run then starts on a new empty file, and
// whatever the leftover led to stays as it was.
struct LeftoverCase {
    // Becomes the suffix of the test name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    std::function<void(const std::filesystem::path& plain, const std::filesystem::path& outside)>
        make;
};

class LeftoverKindTest : public DataRecordFileTest,
                         public ::testing::WithParamInterface<LeftoverCase> {};

TEST_P(LeftoverKindTest, IsMovedAsideUnopened) {
    const testing::TestFolder elsewhere;
    const auto outside = elsewhere.write("other.txt", "outside\r\n");
    GetParam().make(plain, outside);
    // Stamps the link itself, which also works when its target is missing. A hard link shares its
    // times with the outside file, but only that file's bytes are checked later.
    setModified(plain, 2011, 4, 2, 8, 30);

    DataRecordFile record(folder.path());
    ASSERT_TRUE(record.start(kStart).ok());
    ASSERT_TRUE(record.appendLine("1       罗盘指向：").ok());

    const auto recovered = at("罗盘数据记录 恢复 2011-4-2 08.30.txt");
    EXPECT_EQ(names(), (std::set<std::string>{"罗盘数据记录.txt", recovered.filename().string()}));
    // symlink_status does not follow links, so a link still standing here would fail even if it
    // led to a regular file.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(plain)));
    EXPECT_EQ(std::filesystem::hard_link_count(plain), 1U);
    EXPECT_EQ(readBytes(outside), "outside\r\n");
    // Opening the dangling link for writing with creation allowed could have made this file.
    EXPECT_FALSE(std::filesystem::exists(elsewhere.path() / "missing.txt"));
    ASSERT_TRUE(record.archiveOrDelete().ok());
    EXPECT_EQ(readBytes(outside), "outside\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LeftoverKindTest,
    ::testing::Values(
        LeftoverCase{"SymlinkToAFile",
                     [](const auto& p, const auto& o) { std::filesystem::create_symlink(o, p); }},
        LeftoverCase{"DanglingSymlink",
                     [](const auto& p, const auto& o) {
                         std::filesystem::create_symlink(o.parent_path() / "missing.txt", p);
                     }},
        LeftoverCase{
            "SymlinkToDevZero",
            [](const auto& p, const auto&) { std::filesystem::create_symlink("/dev/zero", p); }},
        LeftoverCase{"HardLink",
                     [](const auto& p, const auto& o) { std::filesystem::create_hard_link(o, p); }},
        LeftoverCase{"Fifo",
                     [](const auto& p, const auto&) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        LeftoverCase{"Folder",
                     [](const auto& p, const auto&) { std::filesystem::create_directory(p); }}),
    [](const auto& entry) { return std::string(entry.param.name); });

// A folder the user may not change, with a leftover the user may write: the
// leftover cannot be moved aside, so the run writes nothing into it and does
// not delete it at exit.
TEST_F(DataRecordFileTest, LeftoverThatCannotBeMovedIsLeftAlone) {
    const std::string leftover = "1       old run\r\n";
    writeBytes(plain, leftover);
    ASSERT_EQ(::chmod(plain.c_str(), 0666), 0);
    // Moving a file needs write permission on its folder, not on the file. The leftover could
    // therefore be written to but not renamed, which is the case under test.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);

    // The superuser may change any folder; the run then goes as nobody.
    const int status = testing::exitStatusAsNobody([&] {
        DataRecordFile record(folder.path());
        const IoStatus started = record.start(kStart);
        // A failure without a message counts as wrong too, and gives the same status 11.
        if (started.ok() || started.error().empty()) {
            return 11;
        }
        if (record.appendLine("2       new run").ok()) {
            return 12;
        }
        if (record.archiveOrDelete().ok()) {
            return 13;
        }
        return 0;
    });
    ::chmod(folder.path().c_str(), 0755);
    EXPECT_EQ(status, 0) << "10: no nobody, 11: start succeeded, 12: line appended, 13: leftover "
                            "removed, -1: did not end by itself";
    EXPECT_EQ(readBytes(plain), leftover);
    EXPECT_EQ(names(), std::set<std::string>{"罗盘数据记录.txt"});
}

TEST_F(DataRecordFileTest, MissingFileAtExitIsAFailure) {
    // Covers both endings, deletion without keep and archiving with it. Each must report the
    // vanished file and leave no new name behind.
    for (const bool keep : {false, true}) {
        DataRecordFile record(folder.path());
        ASSERT_TRUE(record.start(kStart).ok());
        if (keep) {
            record.keep();
        }
        std::filesystem::remove(plain);
        const IoStatus status = record.archiveOrDelete();
        EXPECT_FALSE(status.ok()) << "keep " << keep;
        EXPECT_FALSE(status.error().empty());
        EXPECT_TRUE(names().empty());
    }
}

TEST_F(DataRecordFileTest, MissingFolderAtStartIsAFailure) {
    DataRecordFile record(folder.path() / "no drive c");
    const IoStatus status = record.start(kStart);
    EXPECT_FALSE(status.ok());
    EXPECT_FALSE(status.error().empty());
}

} // namespace
} // namespace compass
