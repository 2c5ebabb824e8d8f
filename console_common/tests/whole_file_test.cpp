// A save that replaces a file either writes all of it or leaves the old file
// byte for byte, and says why when it could not write.
#include "as_nobody.h"
#include "console_common/whole_file.h"
#include "platform/utf8_path.h"
#include "test_folder.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace compass {
namespace {

namespace fs = std::filesystem;

using testing::readBytes;

const std::string kOld = "time,seq\r\n12:00:00.000,1\r\n";

std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder)) {
        found.push_back(platform::utf8Of(e.path().filename()));
    }
    return found;
}

// The failure names the file and what kept it from being written.
void expectPlainFailure(const IoStatus& status, const fs::path& file) {
    EXPECT_FALSE(status.ok());
    EXPECT_NE(status.error().find("文件无法写入：" + platform::utf8Of(file) + "（"),
              std::string::npos)
        << status.error();
    EXPECT_TRUE(status.error().ends_with("）")) << status.error();
}

TEST(ReplaceWholeFile, ReplacesAnExistingFileWithAllItsBytes) {
    const testing::TestFolder folder;
    const fs::path file = folder.write("曲线.csv", kOld);
    const std::string bytes(300'000, 'x'); // more than one write of the system may take
    ASSERT_TRUE(replaceWholeFile(file, bytes).ok());
    EXPECT_EQ(readBytes(file), bytes);
    ASSERT_TRUE(replaceWholeFile(file, "").ok());
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 0U);
    EXPECT_EQ(names(folder.path()), std::vector<std::string>{"曲线.csv"});
}

TEST(ReplaceWholeFile, AFolderThatCannotBeWrittenKeepsTheOldFile) {
    const testing::TestFolder folder;
    const fs::path file = folder.write("曲线.csv", kOld);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
    // The superuser may write into any folder; the save then goes as nobody.
    const int status = testing::exitStatusAsNobody([&] {
        const IoStatus saved = replaceWholeFile(file, "new");
        expectPlainFailure(saved, file);
        return saved.ok() ? 11 : ::testing::Test::HasFailure() ? 12 : 0;
    });
    ::chmod(folder.path().c_str(), 0755);
    EXPECT_EQ(status, 0) << "10: no nobody, 11: written, 12: not said plainly, -1: did not end";
    EXPECT_EQ(readBytes(file), kOld);
    EXPECT_EQ(names(folder.path()), std::vector<std::string>{"曲线.csv"});
}

// The disk fills up part way: the process may write no more than 4 KiB to a
// file, as a full disk allows no more.
TEST(ReplaceWholeFile, AFullDiskKeepsTheOldFile) {
    const testing::TestFolder folder;
    const fs::path file = folder.write("曲线.png", kOld);
    const int status = testing::exitStatusInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN); // the write fails instead of ending the process
        const rlimit full{4096, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &full) != 0) {
            return 10;
        }
        const IoStatus saved = replaceWholeFile(file, std::string(100'000, 'x'));
        expectPlainFailure(saved, file);
        return saved.ok() ? 11 : ::testing::Test::HasFailure() ? 12 : 0;
    });
    EXPECT_EQ(status, 0) << "10: no limit, 11: written, 12: not said plainly, -1: did not end";
    EXPECT_EQ(readBytes(file), kOld);
    EXPECT_EQ(names(folder.path()), std::vector<std::string>{"曲线.png"});
}

TEST(ReplaceWholeFile, AMissingFolderIsSaid) {
    const testing::TestFolder folder;
    const fs::path file = folder.path() / "没有" / "曲线.csv";
    expectPlainFailure(replaceWholeFile(file, "x"), file);
    EXPECT_FALSE(fs::exists(file.parent_path()));
}

} // namespace
} // namespace compass
