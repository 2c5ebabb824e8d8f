#pragma once

#include "platform/io_status.h"
#include "platform/local_time.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace compass {

// The run's data-record file "罗盘数据记录.txt": created empty at start, kept
// under a dated name or deleted at exit.
class DataRecordFile {
public:
    static constexpr std::string_view kFileName = "罗盘数据记录.txt";

    explicit DataRecordFile(std::filesystem::path folder);

    // Start-up steps: names, startTime then startDate from `now`, keep flag
    // false, then the empty file. A non-empty leftover of an abnormal end, or
    // one that is not a plain file with a single name, is first moved,
    // unopened, to «罗盘数据记录 恢复 <date> <HH.mm>.txt». A leftover that
    // cannot be moved stays untouched: the run then writes, renames and
    // deletes nothing under that name.
    IoStatus start(const LocalDateTime& now);

    void keep() { keepDataRecord_ = true; }
    bool keepDataRecord() const { return keepDataRecord_; }

    const std::string& startDate() const { return startDate_; } // "yyyy-M-d"
    const std::string& startTime() const { return startTime_; } // "HH:mm"
    std::string archiveName() const; // «罗盘数据记录 2012-5-3 14.07.txt»

    std::filesystem::path path() const;

    IoStatus appendLine(std::string_view utf8Line) const;

    // Rename to the first free archive name (" (2)", " (3)", ... after the
    // first) when kept, delete otherwise.
    IoStatus archiveOrDelete() const;

private:
    std::filesystem::path folder_;
    std::string startDate_;
    std::string startTime_;
    bool keepDataRecord_ = false;
    bool leftoverInPlace_ = false;
};

} // namespace compass
