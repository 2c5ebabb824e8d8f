/*
 * Checks how a port number is turned into a device: first through an entry such as com1 in the
 * ports folder, then through the device folder. The fixture builds both folders inside a temporary
 * one, with plain files as devices, so no real hardware is touched. The tests cover the order of
 * the search, entries that dangle or can't be examined, the text for the tooltip, and the choice
 * of the default ports folder from the environment.
 */
#include "as_nobody.h"
#include "link/port_resolver.h"
#include "test_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace compass {
namespace {

namespace fs = std::filesystem;

class PortResolverTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(ports());
        fs::create_directory(devices());
        // Number 1 has three candidates here, number 2 has two and number 3 only ttyS2, so the
        // order among the kinds of device shows in the results.
        for (const char* name : {"ttyUSB0", "ttyACM0", "ttyS0", "ttyACM1", "ttyS1", "ttyS2"}) {
            std::ofstream(devices() / name).put('x');
        }
    }
    fs::path ports() const { return folder_.path() / "ports"; }
    fs::path devices() const { return folder_.path() / "dev"; }

    testing::TestFolder folder_;
};

TEST_F(PortResolverTest, NumberNamesTheFirstDeviceThatExists) {
    fs::create_symlink(devices() / "ttyS2", ports() / "com1");
    // The target is never created, which leaves com5 as a link to nothing.
    fs::create_symlink(devices() / "gone", ports() / "com5");
    std::ofstream(ports() / "com6").put('x'); // a node in the folder itself
    const PortResolver resolver(ports(), devices());

    struct Case {
        std::int16_t number;
        std::optional<fs::path> path;
        std::optional<fs::path> realPath;
    };
    // In the device folder number n means index n - 1, with ttyUSB tried before ttyACM and ttyACM
    // before ttyS. So 2 gives ttyACM1 although ttyS1 exists as well, and 4 gives nothing because
    // no kind has an index 3. Zero, negative numbers and both ends of the 16-bit range must simply
    // name no device.
    const Case cases[] = {
        {1, ports() / "com1", devices() / "ttyS2"}, // the folder's entry comes first
        {2, devices() / "ttyACM1", devices() / "ttyACM1"},
        {3, devices() / "ttyS2", devices() / "ttyS2"},
        {4, std::nullopt, std::nullopt},
        {5, ports() / "com5", std::nullopt}, // a dangling entry names a device that is gone
        {6, ports() / "com6", ports() / "com6"},
        {0, std::nullopt, std::nullopt},
        {-1, std::nullopt, std::nullopt},
        {-32768, std::nullopt, std::nullopt},
        {32767, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto device = resolver.resolve(c.number);
        ASSERT_EQ(device.has_value(), c.path.has_value()) << c.number;
        if (device) {
            EXPECT_EQ(device->path, *c.path) << c.number;
            EXPECT_EQ(device->realPath, c.realPath) << c.number;
        }
    }
    // The entry com1 points to ttyS2, so losing ttyUSB0 doesn't affect it. Only when com1 is gone
    // too does number 1 reach the device folder, where ttyACM0 is now the first match.
    fs::remove(devices() / "ttyUSB0");
    EXPECT_EQ(resolver.resolve(1)->path, ports() / "com1");
    fs::remove(ports() / "com1");
    EXPECT_EQ(resolver.resolve(1)->path, devices() / "ttyACM0") << "the next kind of device";
}

// An entry of the ports folder that cannot be examined stops the rule: the
// number never falls through to the device folder's ttyUSB0, which would be
// another module.
TEST_F(PortResolverTest, EntryThatCannotBeExaminedStopsTheRule) {
    struct Case {
        const char* name;
        fs::path portsFolder;
        int error;
    };
    const fs::path aFile = folder_.path() / "a file";
    std::ofstream(aFile).put('x');
    // A folder name of 300 characters is over the file system's limit of 255, and looking for com1
    // below a plain file fails because that file is no folder. Neither error means that the entry
    // is absent.
    const Case cases[] = {
        {"name too long", folder_.path() / std::string(300, 'p'), ENAMETOOLONG},
        {"folder is a file", aFile, ENOTDIR},
    };
    for (const Case& c : cases) {
        const PortResolver resolver(c.portsFolder, devices());
        const auto device = resolver.resolve(1);
        ASSERT_TRUE(device.has_value()) << c.name;
        EXPECT_EQ(device->path, c.portsFolder / "com1") << c.name;
        EXPECT_EQ(device->realPath, std::nullopt) << c.name;
        EXPECT_EQ(device->examineError, c.error) << c.name;
        EXPECT_NE(resolver.describe(1).find("无法查看"), std::string::npos) << c.name;
    }
    // A missing ports folder is no entry at all: the device folder decides.
    EXPECT_EQ(PortResolver(folder_.path() / "none", devices()).resolve(1)->path,
              devices() / "ttyUSB0");
}

// A ports folder the user may not read. The superuser reads every folder, so
// the rule then runs as nobody in a process of its own.
TEST_F(PortResolverTest, UnreadablePortsFolderStopsTheRule) {
    fs::create_symlink(devices() / "ttyS2", ports() / "com1");
    // Nobody must be able to pass through the outer folder and read the device folder. Otherwise
    // the lookup could fail for another reason than the closed ports folder.
    fs::permissions(folder_.path(),
                    fs::perms::owner_all | fs::perms::others_exec | fs::perms::others_read);
    fs::permissions(devices(),
                    fs::perms::owner_all | fs::perms::others_exec | fs::perms::others_read);
    // Without the right to search the folder, even asking whether com1 exists fails with EACCES.
    fs::permissions(ports(), fs::perms::none);
    const int status = testing::exitStatusAsNobody([&] {
        const auto device = PortResolver(ports(), devices()).resolve(1);
        if (!device || device->path != ports() / "com1") {
            return 11; // fell through, or named nothing
        }
        return device->examineError == EACCES && !device->realPath ? 0 : 12;
    });
    // Restored before the check, so the folder can be read and removed again whatever the outcome.
    fs::permissions(ports(), fs::perms::owner_all);
    EXPECT_EQ(status, 0) << "10: no nobody, 11: another device, 12: not EACCES, -1: did not end "
                            "by itself";
}

TEST_F(PortResolverTest, DescribesTheDeviceForTheTooltip) {
    fs::create_symlink(devices() / "ttyS2", ports() / "com1");
    fs::create_symlink(devices() / "gone", ports() / "com5");
    const PortResolver resolver(ports(), devices());
    // An entry that is a link shows its target after an arrow, a device found directly shows just
    // its path, and a number without a device gives an empty text.
    EXPECT_EQ(resolver.describe(1),
              (ports() / "com1").string() + " → " + (devices() / "ttyS2").string());
    EXPECT_EQ(resolver.describe(2), (devices() / "ttyACM1").string());
    EXPECT_EQ(resolver.describe(5), (ports() / "com5").string() + "（设备不存在）");
    EXPECT_EQ(resolver.describe(4), "");
}

TEST(PortResolver, DefaultFolderFromTheEnvironment) {
    const char* savedPorts = std::getenv("COMPASS_PORTS");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::optional<std::string> saved =
        savedPorts ? std::optional<std::string>(savedPorts) : std::nullopt;
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";

    ::setenv("COMPASS_PORTS", "/somewhere/ports", 1);
    EXPECT_EQ(PortResolver::defaultPortsFolder(), fs::path("/somewhere/ports"));
    ::setenv("COMPASS_PORTS", "", 1);
    // An empty variable counts like an unset one. The expected path is built from HOME, so the
    // check is left out where HOME is missing or empty.
    if (!home.empty()) {
        EXPECT_EQ(PortResolver::defaultPortsFolder(),
                  fs::path(home) / ".config" / "compass" / "ports");
    }
    ::unsetenv("COMPASS_PORTS");
    if (!home.empty()) {
        EXPECT_EQ(PortResolver::defaultPortsFolder(),
                  fs::path(home) / ".config" / "compass" / "ports");
    }
    // Puts the caller's value back for the tests that run later; if there was none, the variable
    // stays unset.
    if (saved) {
        ::setenv("COMPASS_PORTS", saved->c_str(), 1);
    }
}

TEST(PortResolver, WithoutAPortsFolderOnlyTheDeviceFolderCounts) {
    testing::TestFolder folder;
    std::ofstream(folder.path() / "ttyUSB3").put('x');
    // An empty path means no ports folder. Number 4 then finds ttyUSB3 by its index, and number 1
    // finds nothing, since a device with another index is no substitute.
    const PortResolver resolver({}, folder.path());
    EXPECT_EQ(resolver.resolve(4)->path, folder.path() / "ttyUSB3");
    EXPECT_FALSE(resolver.resolve(1));
}

} // namespace
} // namespace compass
