/*
 * Checks which folder driveCFolder picks from COMPASS_ROOT, HOME and a system root when one is
 * passed, and that programFilesFolder follows the same choice. The fixture points HOME at a fresh
 * test folder and unsets COMPASS_ROOT, so a test starts from the default and sets just what it
 * needs; the destructor puts both back. The environment belongs to the whole process, so no other
 * thread may use it while a test runs.
 */
#include "console_common/drive_root.h"
#include "test_folder.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace compass {
namespace {

// Sets COMPASS_ROOT and HOME for one test and puts back what was there.
class DriveRootTest : public ::testing::Test {
protected:
    DriveRootTest() : savedRoot_(read("COMPASS_ROOT")), savedHome_(read("HOME")) {
        ::setenv("HOME", folder.path().c_str(), 1);
        ::unsetenv("COMPASS_ROOT");
    }
    ~DriveRootTest() override {
        restore("COMPASS_ROOT", savedRoot_);
        restore("HOME", savedHome_);
    }

    testing::TestFolder folder;

private:
    // Copies the value, because a later setenv may invalidate the pointer from getenv. An unset
    // variable becomes nullopt, which restore turns back into unset rather than into an empty
    // string.
    static std::optional<std::string> read(const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    std::optional<std::string> savedRoot_;
    std::optional<std::string> savedHome_;
};

TEST_F(DriveRootTest, CompassRootIsCreatedWhenMissing) {
    // Two levels are missing here, "bench" and "drive c" below it, so creating just the last one
    // would fail.
    const auto root = folder.path() / "bench" / "drive c";
    ::setenv("COMPASS_ROOT", root.c_str(), 1);
    EXPECT_EQ(driveCFolder(), root);
    EXPECT_TRUE(std::filesystem::is_directory(root));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "compass"));
}

TEST_F(DriveRootTest, UnsetOrEmptyMeansCompassInHome) {
    EXPECT_EQ(driveCFolder(), folder.path() / "compass");
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "compass"));

    ::setenv("COMPASS_ROOT", "", 1);
    EXPECT_EQ(driveCFolder(), folder.path() / "compass");
}

// A bad root gives no folder at all instead of falling back to HOME. The last check looks in the
// working directory, where a relative path would have landed.
TEST_F(DriveRootTest, RelativeRootIsRefused) {
    ::setenv("COMPASS_ROOT", "compass-here", 1);
    EXPECT_EQ(driveCFolder(), std::nullopt);
    EXPECT_EQ(programFilesFolder(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists("compass-here"));
}

TEST_F(DriveRootTest, RootThatIsAFileIsRefused) {
    const auto file = folder.path() / "not a folder";
    std::ofstream(file) << "x";
    ::setenv("COMPASS_ROOT", file.c_str(), 1);
    EXPECT_EQ(driveCFolder(), std::nullopt);
}

TEST_F(DriveRootTest, ProgramFilesLiesUnderTheRootAndIsNotCreated) {
    ::setenv("COMPASS_ROOT", folder.path().c_str(), 1);
    EXPECT_EQ(programFilesFolder(), folder.path() / "Program Files");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "Program Files"));
}

// Drive C itself (Windows' C:\) when files can be made there, and nothing
// left behind by finding out; otherwise the stand-in; COMPASS_ROOT before both.
TEST_F(DriveRootTest, SystemRootWhenFilesCanBeMadeThere) {
    const auto driveC = folder.path() / "C";
    std::filesystem::create_directory(driveC);
    EXPECT_EQ(driveCFolder(driveC), driveC);
    EXPECT_TRUE(std::filesystem::is_empty(driveC));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "compass"));

    // Must follow the check that "compass" does not exist, since this call creates it.
    EXPECT_EQ(driveCFolder(folder.path() / "no such drive"), folder.path() / "compass");

    const auto root = folder.path() / "bench";
    ::setenv("COMPASS_ROOT", root.c_str(), 1);
    EXPECT_EQ(driveCFolder(driveC), root);
}

} // namespace
} // namespace compass
