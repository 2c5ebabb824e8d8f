#include "console_common/whole_file.h"

#include "platform/file.h"
#include "platform/utf8_path.h"

#include <string>
#include <system_error>

namespace compass {

namespace {

using platform::File;
using platform::FileStatus;

// Why what `file` names now may not be replaced; empty when it may, or when
// nothing is there.
std::string refusal(const std::filesystem::path& file) {
    FileStatus existing;
    if (platform::pathStatus(file, File::Links::Refuse, existing)) {
        return {}; // missing, or the open beside it says what is wrong
    }
    if (existing.kind == FileStatus::Kind::Link) {
        return "是链接，不跟随";
    }
    if (existing.kind != FileStatus::Kind::Regular) {
        return "不是普通文件";
    }
    // Its other name would keep the old bytes while this one got new ones.
    if (existing.links != 1) {
        return "文件有多个硬链接";
    }
    return {};
}

// A new file beside `file`, hidden where a leading dot hides a name.
File openBeside(const std::filesystem::path& file, std::filesystem::path& temporary,
                std::error_code& error) {
    // Appended piece by piece: g++ 12 at -O3 takes "." + a string for an
    // overlapping copy (-Wrestrict) that cannot happen.
    std::string stem = ".";
    stem += platform::utf8Of(file.filename());
    stem += '.';
    stem += std::to_string(platform::processId());
    stem += '.';
    for (int attempt = 0;; ++attempt) {
        temporary =
            file.parent_path() / platform::pathFromUtf8(stem + std::to_string(attempt) + ".part");
        File opened = File::open(temporary, File::Access::Write, File::Creation::New,
                                 File::Links::Refuse, error);
        if (error != std::errc::file_exists || attempt == 99) {
            return opened;
        }
    }
}

std::error_code writeAll(File& out, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        std::error_code error;
        const auto n = out.write(bytes.data() + done, bytes.size() - done, error);
        if (n < 0) {
            return error;
        }
        if (n == 0) {
            return std::make_error_code(std::errc::no_space_on_device);
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

} // namespace

IoStatus replaceWholeFile(const std::filesystem::path& file, std::string_view bytes) {
    const std::string name = platform::utf8Of(file);
    if (std::string why = refusal(file); !why.empty()) {
        return IoStatus::failure("文件无法使用：" + name + "（" + why + "）");
    }
    std::filesystem::path temporary;
    std::error_code error;
    File out = openBeside(file, temporary, error);
    if (error) {
        return IoStatus::failure("文件无法写入：" + name + "（" + error.message() + "）");
    }
    error = writeAll(out, bytes);
    if (!error) {
        // A full disk may show only here, or at the close.
        error = out.sync();
    }
    if (const std::error_code closed = out.close(); !error) {
        error = closed;
    }
    if (!error) {
        error = platform::renameReplacing(temporary, file);
    }
    if (error) {
        [[maybe_unused]] const std::error_code removed = platform::removeFile(temporary);
        return IoStatus::failure("文件无法写入：" + name + "（" + error.message() + "）");
    }
    return IoStatus::success();
}

} // namespace compass
