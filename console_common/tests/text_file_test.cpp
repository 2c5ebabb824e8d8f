/*
 * Checks the GBK conversion and the line files built on it: appendLine encodes UTF-8 text and ends
 * it with CR LF, and readLines splits and decodes it again. Expected bytes come from Qt's encoder
 * or are written out in the test, so an error shared by encodeGbk and decodeGbk would still show.
 * The failure tests check that a line is stored whole or not at all, with a forked child used to
 * make a write fall short.
 */
#include "console_common/text_file.h"
#include "platform/utf8_path.h"
#include "test_folder.h"

#include <QStringEncoder>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace compass {
namespace {

const std::string kRecordLine =
    "1       罗盘指向：  东北:    45.3俯仰： 57.296横滚： -0.057温度：  25";

using testing::readBytes;

void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// hasError is asked after encode, since it reports on the conversion just done; a character Qt
// could not encode would make the expected bytes worthless.
TEST(GbkTest, MatchesQtEncoderBytes) {
    QStringEncoder qt("GBK");
    ASSERT_TRUE(qt.isValid());
    const QByteArray expected = qt.encode(QString::fromUtf8(kRecordLine.c_str()));
    ASSERT_FALSE(qt.hasError());

    const auto ours = encodeGbk(kRecordLine);
    ASSERT_TRUE(ours.has_value());
    EXPECT_EQ(*ours, expected.toStdString());
}

TEST(GbkTest, RoundTripsChineseText) {
    const std::string text = "罗盘数据记录 恢复 2012-5-3 14.07（２）€";
    const auto encoded = encodeGbk(text);
    ASSERT_TRUE(encoded.has_value());
    // Two bytes for each of the two characters; checking them keeps the round trip from passing on
    // a wrong but reversible encoding.
    EXPECT_EQ(encoded->substr(0, 4), "\xC2\xDE\xC5\xCC"); // 罗盘
    EXPECT_EQ(decodeGbk(*encoded), text);
}

TEST(GbkTest, RejectsWhatHasNoGbkForm) {
    EXPECT_EQ(encodeGbk("heading \xF0\x9F\xA7\xAD"), std::nullopt); // compass emoji
    EXPECT_EQ(encodeGbk("\xE7\xBD"), std::nullopt);                 // cut-off UTF-8
    EXPECT_EQ(decodeGbk("ab\x81"), std::nullopt);                   // cut-off GBK pair
    EXPECT_EQ(decodeGbk("\x81\x20"), std::nullopt);                 // invalid trail byte
    // The converters are kept between calls; a failure leaves nothing behind.
    EXPECT_EQ(encodeGbk("北"), "\xB1\xB1");
    EXPECT_EQ(decodeGbk("\xB1\xB1"), "北");
}

class TextFileTest : public ::testing::Test {
protected:
    testing::TestFolder folder;
    std::filesystem::path file = folder.path() / platform::pathFromUtf8("记录.txt");
};

TEST_F(TextFileTest, AppendsGbkLinesWithCrLf) {
    ASSERT_TRUE(appendLine(file, kRecordLine).ok());
    ASSERT_TRUE(appendLine(file, "").ok());
    ASSERT_TRUE(appendLine(file, "北").ok());

    // The empty string adds a bare CR LF, which reads back as an empty line, while the CR LF at
    // the end of the file does not start a fourth one.
    EXPECT_EQ(readBytes(file), *encodeGbk(kRecordLine) + "\r\n\r\n\xB1\xB1\r\n");
    EXPECT_EQ(readLines(file), (std::vector<std::string>{kRecordLine, "", "北"}));
}

TEST_F(TextFileTest, UnencodableLineWritesNothing) {
    writeBytes(file, "kept\r\n");
    // Valid UTF-8 without a GBK form, so the failure comes from the encoding and must leave the
    // existing line untouched.
    const IoStatus status = appendLine(file, "\xF0\x9F\xA7\xAD");
    EXPECT_FALSE(status.ok());
    EXPECT_FALSE(status.error().empty());
    EXPECT_EQ(readBytes(file), "kept\r\n");
}

TEST_F(TextFileTest, MissingFolderIsAnError) {
    const auto missing = folder.path() / "no such folder" / "a.txt";
    const IoStatus append = appendLine(missing, "x");
    const IoStatus create = createEmpty(missing);
    EXPECT_FALSE(append.ok());
    EXPECT_NE(append.error().find("a.txt"), std::string::npos) << append.error();
    EXPECT_FALSE(create.ok());
    // Neither call may create the missing folder on its way to the error.
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(TextFileTest, FullDeviceIsAnError) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    std::filesystem::create_symlink("/dev/full", file);
    const IoStatus status = appendLine(file, kRecordLine);
    EXPECT_FALSE(status.ok());
    EXPECT_FALSE(status.error().empty());
}

// The file size limit lets a write store only part of a line, which a full
// disk does too; the part must be taken off again.
class FileSizeLimitTest : public TextFileTest, public ::testing::WithParamInterface<rlim_t> {};

TEST_P(FileSizeLimitTest, ShortWriteLeavesOnlyWholeLines) {
    const std::string before = "first line\r\n";
    writeBytes(file, before);

    // The size limit applies to the whole process, so it is set in a child and the test program
    // keeps its own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error that
        // appendLine can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // The old content is 12 bytes. With 7 the limit is 19, so the first 7 bytes of the line
        // fit and have to be removed again; with 0 the limit is 12 and nothing fits.
        const rlimit limit{before.size() + GetParam(), before.size() + GetParam()};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            _exit(3);
        }
        const IoStatus status = appendLine(file, kRecordLine);
        // _exit skips the exit handlers and stream buffers copied from the parent, which would
        // otherwise run or be written twice.
        _exit(status.ok() ? 1 : (status.error().empty() ? 2 : 0));
    }
    int wstatus = 0;
    ASSERT_EQ(waitpid(child, &wstatus, 0), child);
    // The exit code has a meaning only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 0) << "1: reported success, 2: no error text, 3: no limit";
    EXPECT_EQ(readBytes(file), before);
}

// Room for a few bytes of the line, and for none at all.
INSTANTIATE_TEST_SUITE_P(Room, FileSizeLimitTest, ::testing::Values(rlim_t{7}, rlim_t{0}));

TEST_F(TextFileTest, CreateEmptyEmptiesAnExistingFile) {
    writeBytes(file, "old\r\n");
    ASSERT_TRUE(createEmpty(file).ok());
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
}

struct ReadCase {
    std::string bytes;
    std::vector<std::string> lines;
};

class ReadLinesTest : public TextFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadLinesTest, SplitsAtCrLfOrLf) {
    writeBytes(file, GetParam().bytes);
    EXPECT_EQ(readLines(file), GetParam().lines);
}

// An empty file has no lines, a last line without an ending still counts, and an empty line in the
// middle is kept. The last case is decoded from GBK, two bytes to a character.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadLinesTest,
    ::testing::Values(ReadCase{"", {}}, ReadCase{"a\r\nb\r\n", {"a", "b"}},
                      ReadCase{"a\nb", {"a", "b"}}, ReadCase{"a\r\n\r\nb", {"a", "", "b"}},
                      ReadCase{"Compass\r\nBench 2\r\n", {"Compass", "Bench 2"}},
                      ReadCase{"\xC2\xDE\xC5\xCC\r\n\xB1\xB1", {"罗盘", "北"}}));

// Failure is nullopt, distinct from the empty list of an empty file. One undecodable line fails
// the whole file, so the good line before it is not returned either.
TEST_F(TextFileTest, ReadLinesFailsOnMissingOrNonGbkFile) {
    EXPECT_EQ(readLines(file), std::nullopt);
    writeBytes(file, "ok\r\n\x81\x20\r\n");
    EXPECT_EQ(readLines(file), std::nullopt);
}

} // namespace
} // namespace compass
