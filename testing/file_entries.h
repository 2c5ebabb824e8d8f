#pragma once

#include "platform/utf8_path.h"
#include "test_folder.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace compass::testing {

// What stands under the name a program opens. `outside` is a file of another
// folder that the entry may lead to.
struct FileEntry {
    const char* name;
    std::function<void(const std::filesystem::path& entry, const std::filesystem::path& outside)>
        make;
    bool readable; // a regular file, whatever its number of names
    bool writable; // a regular file with this one name
};

inline const FileEntry kFileEntries[] = {
    {"RegularFile",
     [](const std::filesystem::path& e, const std::filesystem::path&) {
         std::ofstream(e) << "own\r\n";
     },
     true, true},
    {"MissingFile", [](const std::filesystem::path&, const std::filesystem::path&) {}, false, true},
    {"SymlinkToAFile",
     [](const std::filesystem::path& e, const std::filesystem::path& o) {
         std::filesystem::create_symlink(o, e);
     },
     false, false},
    {"DanglingSymlink",
     [](const std::filesystem::path& e, const std::filesystem::path& o) {
         std::filesystem::create_symlink(o.string() + ".none", e);
     },
     false, false},
    {"HardLink",
     [](const std::filesystem::path& e, const std::filesystem::path& o) {
         std::filesystem::create_hard_link(o, e);
     },
     true, false},
    {"SymlinkToDevZero",
     [](const std::filesystem::path& e, const std::filesystem::path&) {
         std::filesystem::create_symlink("/dev/zero", e);
     },
     false, false},
    {"Fifo",
     [](const std::filesystem::path& e, const std::filesystem::path&) {
         ASSERT_EQ(::mkfifo(e.c_str(), 0644), 0);
     },
     false, false},
    {"Folder",
     [](const std::filesystem::path& e, const std::filesystem::path&) {
         std::filesystem::create_directory(e);
     },
     false, false},
};

// One entry made in a fresh folder, beside a file elsewhere it may lead to.
class FileEntryTest : public ::testing::TestWithParam<FileEntry> {
protected:
    void SetUp() override {
        std::filesystem::create_directory(outside.parent_path());
        std::ofstream(outside) << "outside\r\n";
        GetParam().make(entry, outside);
    }
    TestFolder folder;
    std::filesystem::path entry = folder.path() / platform::pathFromUtf8("记录.txt");
    std::filesystem::path outside = folder.path() / "elsewhere" / "other.txt";
};

// A FIFO with both ends held open: a read of it would wait for good.
class HeldFifo {
public:
    explicit HeldFifo(const std::filesystem::path& path) {
        if (::mkfifo(path.c_str(), 0644) == 0) {
            reader_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
            writer_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        }
    }
    ~HeldFifo() {
        if (writer_ >= 0) {
            ::close(writer_);
        }
        if (reader_ >= 0) {
            ::close(reader_);
        }
    }
    HeldFifo(const HeldFifo&) = delete;
    HeldFifo& operator=(const HeldFifo&) = delete;

    bool held() const { return reader_ >= 0 && writer_ >= 0; }

private:
    int reader_ = -1;
    int writer_ = -1;
};

} // namespace compass::testing
