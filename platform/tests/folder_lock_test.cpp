/*
 * Takes the lock of a folder from two holders, after a normal release, after a killed process and
 * over unsuitable lock-file entries. The result of take is a variant: the lock itself, Held with
 * the holder's text, or Failed. A lock lasts as long as the object in that variant, so the scopes
 * and variable lifetimes in these tests decide who holds the folder at each step.
 */
#include "platform/folder_lock.h"
#include "test_folder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace compass {
namespace {

using testing::readBytes;

TEST(FolderLockTest, ASecondTakerIsToldWhoHoldsTheFolder) {
    const testing::TestFolder folder;
    auto first = FolderLock::take(folder.path(), "compass20");
    ASSERT_TRUE(std::holds_alternative<FolderLock>(first));
    // Kept to show below that a refused taker does not overwrite the holder's entry with its own
    // name.
    const std::string lockBytes = readBytes(folder.path() / FolderLock::kFileName);

    // Another open of the file is another holder, in this process as in any.
    const auto second = FolderLock::take(folder.path(), "compass25");
    const auto* held = std::get_if<FolderLock::Held>(&second);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->holder, "compass20 (pid " + std::to_string(::getpid()) + ")");
    EXPECT_EQ(readBytes(folder.path() / FolderLock::kFileName), lockBytes);
}

TEST(FolderLockTest, TheLockGoesWithItsHolder) {
    const testing::TestFolder folder;
    {
        // The inner scope destroys the variant, and with it the lock, before the folder is taken
        // again.
        auto first = FolderLock::take(folder.path(), "compass25");
        ASSERT_TRUE(std::holds_alternative<FolderLock>(first));
    }
    EXPECT_TRUE(std::holds_alternative<FolderLock>(FolderLock::take(folder.path(), "compass20")));
}

TEST(FolderLockTest, AKilledHolderLeavesTheFolderFree) {
    const testing::TestFolder folder;
    // The child reports through this pipe once it has tried to take the lock, so the parent
    // neither sleeps nor guesses.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Must stay a named variable: the lock has to live through the pause until the kill, which
        // runs no destructors.
        auto lock = FolderLock::take(folder.path(), "compass20");
        const char taken = std::holds_alternative<FolderLock>(lock) ? 'y' : 'n';
        [[maybe_unused]] const ssize_t sent = ::write(ready[1], &taken, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char taken = 0;
    // Waits for the child's byte. The parent has closed its own write end, so a child that dies
    // early gives end of file and a failed check instead of a hang.
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(taken, 'y');
    EXPECT_TRUE(std::holds_alternative<FolderLock::Held>(FolderLock::take(folder.path(), "x")));

    ::kill(child, SIGKILL);
    int status = 0;
    // kill only sends the signal. Waiting until the child has ended makes sure that the system has
    // closed its files, and so dropped the lock, before the next take.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The leftover file names the dead holder; only the lock counts.
    EXPECT_TRUE(std::filesystem::exists(folder.path() / FolderLock::kFileName));
    EXPECT_TRUE(std::holds_alternative<FolderLock>(FolderLock::take(folder.path(), "compass25")));
}

// A lock-file name that leads elsewhere or to no regular file: the lock is
// not taken, and nothing is written through the name.
enum class LockEntry { Symlink, HardLink, Fifo, Folder };

// The name becomes the suffix of the test's name, so it may hold only letters and digits and must
// be unique.
struct LockEntryCase {
    const char* name;
    LockEntry entry;
};

class FolderLockEntryTest : public ::testing::TestWithParam<LockEntryCase> {};

TEST_P(FolderLockEntryTest, IsNotTakenNorWrittenThrough) {
    const testing::TestFolder folder;
    // The two link cases lead to this file. For the FIFO and the folder it is merely a bystander.
    const auto target = folder.write("elsewhere.txt", "keep me\n");
    const auto lockFile = folder.path() / FolderLock::kFileName;
    switch (GetParam().entry) {
    case LockEntry::Symlink:
        std::filesystem::create_symlink(target, lockFile);
        break;
    case LockEntry::HardLink:
        std::filesystem::create_hard_link(target, lockFile);
        break;
    case LockEntry::Fifo:
        // Opening a FIFO can block until the other end is opened, so this case also shows that
        // take returns.
        ASSERT_EQ(::mkfifo(lockFile.c_str(), 0600), 0);
        break;
    case LockEntry::Folder:
        std::filesystem::create_directory(lockFile);
        break;
    }
    const auto taken = FolderLock::take(folder.path(), "compass25");
    EXPECT_TRUE(std::holds_alternative<FolderLock::Failed>(taken));
    // Holder text written through either link would show up here.
    EXPECT_EQ(readBytes(target), "keep me\n");
}

INSTANTIATE_TEST_SUITE_P(Entries, FolderLockEntryTest,
                         ::testing::Values(LockEntryCase{"Symlink", LockEntry::Symlink},
                                           LockEntryCase{"HardLink", LockEntry::HardLink},
                                           LockEntryCase{"Fifo", LockEntry::Fifo},
                                           LockEntryCase{"Folder", LockEntry::Folder}),
                         [](const auto& entry) { return std::string(entry.param.name); });

} // namespace
} // namespace compass
