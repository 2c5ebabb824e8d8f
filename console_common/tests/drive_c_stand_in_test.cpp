#include "console_common/drive_root.h"
#include "platform/utf8_path.h"
#include "test_folder.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

// Where the files go when the system's root of drive C cannot be written,
// and what the strip and --help say of it, on a root and a user's folder of
// the test's own (any system: the root is given).
namespace compass {
namespace {

using std::filesystem::path;

class DriveCStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        if (platform::environmentPath("COMPASS_ROOT")) {
            GTEST_SKIP() << "COMPASS_ROOT decides before the root is looked at";
        }
    }
    testing::TestFolder folder;
    // A user's folder with a name outside ASCII, as a Chinese user's is.
    const path home = folder.path() / platform::pathFromUtf8("张三");
};

TEST_F(DriveCStandIn, ARootTheUserCanWriteNeedsNoStandIn) {
    const path root = folder.path() / "C";
    std::filesystem::create_directory(root);
    const auto found = findDriveCFolder(root, home);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (DriveCFolder{root, std::nullopt}));
    EXPECT_EQ(driveCNotice(*found), "");
    EXPECT_FALSE(std::filesystem::exists(home));
}

TEST_F(DriveCStandIn, ARootThatCannotBeWrittenIsSaidOnceWithTheStandIn) {
    // No file can be created in a root that is no folder, whoever runs the test.
    const path missing = folder.path() / "no drive";
    const path file = folder.write("a file", "x");
    for (const path& root : {missing, file}) {
        SCOPED_TRACE(platform::utf8Of(root));
        const auto found = findDriveCFolder(root, home);
        ASSERT_TRUE(found);
        EXPECT_EQ(*found, (DriveCFolder{home / "compass", root}));
        EXPECT_TRUE(std::filesystem::is_directory(home / "compass"));
        EXPECT_EQ(driveCNotice(*found), platform::utf8Of(root) + " 不能建立文件，记录文件存于 " +
                                            platform::utf8Of(home / "compass"));
    }
}

// A system without drive C has the stand-in as its only place: nothing to say.
TEST_F(DriveCStandIn, NoRootIsNoNotice) {
    const auto found = findDriveCFolder(std::nullopt, home);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (DriveCFolder{home / "compass", std::nullopt}));
    EXPECT_EQ(driveCNotice(*found), "");
}

TEST_F(DriveCStandIn, NoPlaceAtAllWithoutAUsersFolder) {
    EXPECT_EQ(findDriveCFolder(folder.path() / "no drive", std::nullopt), std::nullopt);
    EXPECT_EQ(findDriveCFolder(folder.path() / "no drive", path("relative")), std::nullopt);
}

TEST_F(DriveCStandIn, HelpNamesTheStandInAsTheSystemHasIt) {
    EXPECT_EQ(recordFolderHelp(std::nullopt, home),
              "The record files go into $COMPASS_ROOT (default ~/compass), one console at a time "
              "per folder.");
    const path root = folder.path() / "C";
    EXPECT_EQ(recordFolderHelp(root, home),
              "The record files go into %COMPASS_ROOT% (default " + platform::utf8Of(root) +
                  ", or " + platform::utf8Of(home / "compass") +
                  " where no file can be created there), one console at a time per folder.");
    EXPECT_NE(recordFolderHelp(root, std::nullopt).find("compass in the user's folder"),
              std::string::npos);
}

} // namespace
} // namespace compass
