#include "console_common/data_record_file.h"

#include "console_common/number_text.h"
#include "console_common/text_file.h"
#include "platform/file.h"
#include "platform/local_time.h"
#include "platform/utf8_path.h"

#include <ctime>

namespace compass {

namespace {

constexpr std::string_view kArchivePrefix = "罗盘数据记录 ";
constexpr std::string_view kRecoveredPrefix = "罗盘数据记录 恢复 ";
// Far more kept runs in one minute than a bench ever makes; the search ends.
constexpr int kMaxNameNumber = 9999;

std::string twoDigits(int value) {
    std::string text = formatPlain(value);
    return text.size() < 2 ? "0" + text : text;
}

// "yyyy-M-d": no leading zeros, never a path separator whatever the locale.
std::string dateText(int year, int month, int day) {
    return formatPlain(year) + "-" + formatPlain(month) + "-" + formatPlain(day);
}

// «罗盘数据记录 2012-5-3 14.07» and its numbered forms « (2)», « (3)», ...
std::string numberedName(std::string_view stem, int number) {
    std::string name(stem);
    if (number > 1) {
        name += " (" + formatPlain(number) + ")";
    }
    return name + ".txt";
}

using platform::File;
using platform::FileStatus;

bool isPresent(const std::filesystem::path& file) {
    FileStatus info;
    return !platform::pathStatus(file, File::Links::Refuse, info);
}

// Moves `file` to the first free name of `stem` in its own folder.
IoStatus renameToFreeName(const std::filesystem::path& file, std::string_view stem) {
    const std::filesystem::path folder = file.parent_path();
    for (int number = 1; number <= kMaxNameNumber; ++number) {
        const std::filesystem::path target =
            folder / platform::pathFromUtf8(numberedName(stem, number));
        // Never replacing a file that is already there.
        const std::error_code error = platform::renameNoReplace(file, target);
        if (!error) {
            return IoStatus::success();
        }
        if (error != std::errc::file_exists) {
            return IoStatus::failure("数据记录文件无法改名为 " +
                                     platform::utf8Of(target.filename()) + "（" + error.message() +
                                     "）");
        }
    }
    return IoStatus::failure("数据记录文件找不到空闲的文件名：" + std::string(stem));
}

std::string recoveredStem(const FileStatus& info) {
    std::tm parts{};
    long offset = 0;
    platform::localParts(info.modified, parts, offset);
    return std::string(kRecoveredPrefix) +
           dateText(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday) + " " +
           twoDigits(parts.tm_hour) + "." + twoDigits(parts.tm_min);
}

// The name of a kept run: its start date, then the hours and minutes of its
// start time joined by a full stop.
std::string archiveStem(const std::string& startDate, const std::string& startTime) {
    const std::size_t last = startTime.size() < 2 ? 0 : startTime.size() - 2;
    return std::string(kArchivePrefix) + startDate + " " + startTime.substr(0, 2) + "." +
           startTime.substr(last);
}

} // namespace

DataRecordFile::DataRecordFile(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path DataRecordFile::path() const {
    return folder_ / platform::pathFromUtf8(kFileName);
}

IoStatus DataRecordFile::start(const LocalDateTime& now) {
    startTime_ = twoDigits(now.hour) + ":" + twoDigits(now.minute);
    startDate_ = dateText(now.year, now.month, now.day);
    keepDataRecord_ = false;

    // A leftover with content is the record of a run that never reached its
    // exit step; it is moved aside before the new run empties the name. So is
    // anything that is no file of this folder alone (a link, a FIFO, a
    // device, a folder, a second name of another file), without opening it.
    leftoverInPlace_ = false;
    const std::filesystem::path file = path();
    FileStatus info;
    const std::error_code examined = platform::pathStatus(file, File::Links::Refuse, info);
    if (!examined) {
        const bool plainEmptyFile =
            info.kind == FileStatus::Kind::Regular && info.links == 1 && info.size == 0;
        if (!plainEmptyFile) {
            if (IoStatus moved = renameToFreeName(file, recoveredStem(info)); !moved) {
                // The old lines stay as they are, and this run adds none.
                leftoverInPlace_ = true;
                return IoStatus::failure("上次留下的数据记录文件无法移开，本次不写入：" +
                                         moved.error());
            }
        }
    } else if (examined != std::errc::no_such_file_or_directory) {
        return IoStatus::failure("数据记录文件无法读取状态：" + platform::utf8Of(file) + "（" +
                                 examined.message() + "）");
    }
    return createEmpty(file);
}

std::string DataRecordFile::archiveName() const {
    return numberedName(archiveStem(startDate_, startTime_), 1);
}

IoStatus DataRecordFile::appendLine(std::string_view utf8Line) const {
    if (leftoverInPlace_) {
        return IoStatus::failure("数据记录文件是上次留下的，本次不写入：" +
                                 platform::utf8Of(path()));
    }
    return compass::appendLine(path(), utf8Line);
}

IoStatus DataRecordFile::archiveOrDelete() const {
    const std::filesystem::path file = path();
    if (leftoverInPlace_) {
        return IoStatus::failure("数据记录文件是上次留下的，不改名也不删除：" +
                                 platform::utf8Of(file));
    }
    if (!isPresent(file)) {
        return IoStatus::failure("数据记录文件不存在：" + platform::utf8Of(file));
    }
    if (keepDataRecord_) {
        return renameToFreeName(file, archiveStem(startDate_, startTime_));
    }
    if (const std::error_code error = platform::removeFile(file); error) {
        return IoStatus::failure("数据记录文件无法删除：" + platform::utf8Of(file) + "（" +
                                 error.message() + "）");
    }
    return IoStatus::success();
}

} // namespace compass
