#pragma once

#include "compass20/console20.h"
#include "console_common/data_record_file.h"
#include "test_folder.h"

#include <filesystem>

namespace compass::testing {

// A drive-C folder of a test's own, with its "Program Files" subfolder.
class DriveCFolder {
public:
    DriveCFolder() { std::filesystem::create_directories(programFiles()); }

    const std::filesystem::path& path() const { return folder_.path(); }
    std::filesystem::path programFiles() const { return path() / "Program Files"; }
    std::filesystem::path record() const {
        return path() / std::filesystem::u8path(DataRecordFile::kFileName);
    }
    Console20Folders folders() const { return Console20Folders{path(), programFiles()}; }

private:
    TestFolder folder_;
};

} // namespace compass::testing
