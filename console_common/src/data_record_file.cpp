#include "console_common/data_record_file.h"

#include "console_common/number_text.h"
#include "console_common/text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool isPresent(const std::filesystem::path& file) {
    struct stat info {};
    return ::lstat(file.c_str(), &info) == 0;
}

// Renames without ever replacing a file that is already there.
int renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // The file system cannot refuse by itself; look first.
    if (isPresent(to)) {
        return EEXIST;
    }
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Moves `file` to the first free name of `stem` in its own folder.
IoStatus renameToFreeName(const std::filesystem::path& file, std::string_view stem) {
    const std::filesystem::path folder = file.parent_path();
    for (int number = 1; number <= kMaxNameNumber; ++number) {
        const std::filesystem::path target = folder / numberedName(stem, number);
        const int error = renameNoReplace(file, target);
        if (error == 0) {
            return IoStatus::success();
        }
        if (error != EEXIST) {
            return IoStatus::failure("数据记录文件无法改名为 " + target.filename().string() + "（" +
                                     std::strerror(error) + "）");
        }
    }
    return IoStatus::failure("数据记录文件找不到空闲的文件名：" + std::string(stem));
}

std::string recoveredStem(const struct stat& info) {
    std::tm parts{};
    localtime_r(&info.st_mtime, &parts);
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
    return folder_ / kFileName;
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
    struct stat info {};
    if (::lstat(file.c_str(), &info) == 0) {
        const bool plainEmptyFile =
            S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_size == 0;
        if (!plainEmptyFile) {
            if (IoStatus moved = renameToFreeName(file, recoveredStem(info)); !moved) {
                // The old lines stay as they are, and this run adds none.
                leftoverInPlace_ = true;
                return IoStatus::failure("上次留下的数据记录文件无法移开，本次不写入：" +
                                         moved.error());
            }
        }
    } else if (errno != ENOENT) {
        return IoStatus::failure("数据记录文件无法读取状态：" + file.string() + "（" +
                                 std::strerror(errno) + "）");
    }
    return createEmpty(file);
}

std::string DataRecordFile::archiveName() const {
    return numberedName(archiveStem(startDate_, startTime_), 1);
}

IoStatus DataRecordFile::appendLine(std::string_view utf8Line) const {
    if (leftoverInPlace_) {
        return IoStatus::failure("数据记录文件是上次留下的，本次不写入：" + path().string());
    }
    return compass::appendLine(path(), utf8Line);
}

IoStatus DataRecordFile::archiveOrDelete() const {
    const std::filesystem::path file = path();
    if (leftoverInPlace_) {
        return IoStatus::failure("数据记录文件是上次留下的，不改名也不删除：" + file.string());
    }
    if (!isPresent(file)) {
        return IoStatus::failure("数据记录文件不存在：" + file.string());
    }
    if (keepDataRecord_) {
        return renameToFreeName(file, archiveStem(startDate_, startTime_));
    }
    if (::unlink(file.c_str()) != 0) {
        return IoStatus::failure("数据记录文件无法删除：" + file.string() + "（" +
                                 std::strerror(errno) + "）");
    }
    return IoStatus::success();
}

} // namespace compass
