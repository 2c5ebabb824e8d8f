#include "platform/safe_file.h"

#include "platform/utf8_path.h"

#include <utility>

namespace compass {

namespace {

using platform::File;
using platform::FileStatus;

std::string openReason(const std::error_code& error) {
    if (error == std::errc::too_many_symbolic_link_levels) { // a link met
        return "是链接，不跟随";
    }
    if (error == std::errc::no_such_device_or_address) {
        return "不是普通文件"; // a FIFO without a reader, or a device without hardware
    }
    return error.message();
}

// Why a file that opened cannot be used; empty when it can.
std::string refusal(const FileStatus& info, SafeFile::Mode mode) {
    if (info.kind != FileStatus::Kind::Regular) {
        return "不是普通文件";
    }
    // A second name would let this file change one that lies elsewhere.
    if (mode != SafeFile::Mode::Read && info.links != 1) {
        return "文件有多个硬链接";
    }
    return {};
}

} // namespace

SafeFile SafeFile::open(const std::filesystem::path& file, Mode mode) {
    File::Access access = File::Access::Read;
    File::Creation creation = File::Creation::Existing;
    switch (mode) {
    case Mode::Read:
        break;
    case Mode::Append:
        access = File::Access::Append;
        creation = File::Creation::IfMissing;
        break;
    case Mode::Create:
        // Emptied only once the descriptor has passed the checks: emptying
        // at the open would empty whatever the name leads to.
        access = File::Access::Write;
        creation = File::Creation::IfMissing;
        break;
    }
    SafeFile result;
    const std::string name = platform::utf8Of(file);
    std::error_code error;
    result.file_ = File::open(file, access, creation, File::Links::Refuse, error);
    if (error) {
        result.error_ = "文件无法打开：" + name + "（" + openReason(error) + "）";
        return result;
    }
    FileStatus& info = result.opened_;
    if (error = result.file_.status(info); error) {
        result.error_ = "文件无法读取状态：" + name + "（" + error.message() + "）";
        result.close();
        return result;
    }
    if (std::string why = refusal(info, mode); !why.empty()) {
        result.error_ = "文件无法使用：" + name + "（" + why + "）";
        result.close();
        return result;
    }
    // Reads and writes of a regular file wait for the disk as usual.
    if (error = result.file_.setBlocking(); error) {
        result.error_ = "文件无法打开：" + name + "（" + error.message() + "）";
        result.close();
        return result;
    }
    if (mode == Mode::Create && info.size != 0) {
        if (error = result.file_.truncate(0); error) {
            result.error_ = "文件无法清空：" + name + "（" + error.message() + "）";
            result.close();
            return result;
        }
    }
    return result;
}

bool SafeFile::close() {
    closeError_ = file_.close();
    return !closeError_;
}

IoStatus readWithLimit(const std::filesystem::path& file, std::size_t limit, std::string& bytes,
                       bool* overLimit) {
    bytes.clear();
    if (overLimit != nullptr) {
        *overLimit = false;
    }
    SafeFile in = SafeFile::open(file, SafeFile::Mode::Read);
    if (!in.valid()) {
        return IoStatus::failure(in.error());
    }
    char buffer[65536];
    for (;;) {
        // Never more than one byte past the limit, however long the file is.
        const std::size_t room = limit + 1 - bytes.size();
        std::error_code error;
        const auto n = in.file().read(buffer, room < sizeof buffer ? room : sizeof buffer, error);
        if (n < 0) {
            bytes.clear();
            return IoStatus::failure("文件读取失败：" + platform::utf8Of(file) + "（" +
                                     error.message() + "）");
        }
        if (n == 0) {
            return IoStatus::success();
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > limit) {
            bytes.clear();
            if (overLimit != nullptr) {
                *overLimit = true;
            }
            return IoStatus::failure("文件超过 " + std::to_string(limit) + " 字节：" +
                                     platform::utf8Of(file));
        }
    }
}

} // namespace compass
