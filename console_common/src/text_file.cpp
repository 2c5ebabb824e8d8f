#include "console_common/text_file.h"

#include "platform/safe_file.h"
#include "platform/utf8_path.h"

#include <algorithm>

namespace compass {

namespace {

std::string describe(const std::filesystem::path& file) {
    return platform::utf8Of(file);
}

} // namespace

namespace {

// Whether the file begins with `start`, read through a handle of its own.
bool beginsWith(const std::filesystem::path& file, std::string_view start) {
    SafeFile fd = SafeFile::open(file, SafeFile::Mode::Read);
    if (!fd.valid()) {
        return false;
    }
    std::string head(start.size(), '\0');
    std::size_t got = 0;
    while (got < head.size()) {
        std::error_code error;
        const auto n = fd.file().readAt(head.data() + got, head.size() - got, got, error);
        if (n <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return head == start;
}

// Appends the bytes whole or not at all; an empty file gets `header` first,
// and one that does not begin with it is left alone.
IoStatus appendWhole(const std::filesystem::path& file, std::string bytes,
                     std::string_view header) {
    SafeFile fd = SafeFile::open(file, SafeFile::Mode::Append);
    if (!fd.valid()) {
        return IoStatus::failure(fd.error());
    }
    // Its size when the open checked it: where a line that went wrong is cut back to.
    const std::uint64_t before = fd.opened().size;
    if (!header.empty()) {
        if (before == 0) {
            bytes.insert(0, header);
        } else if (!beginsWith(file, header)) {
            return IoStatus::failure("文件的表头与本程序的不同，未写入：" + describe(file));
        }
    }
    const std::string* const encoded = &bytes;

    std::error_code writeError;
    const auto written = fd.file().write(encoded->data(), encoded->size(), writeError);

    if (written != static_cast<std::ptrdiff_t>(encoded->size())) {
        // A short write leaves a piece of the line behind; cut it off again so
        // the file holds whole lines only.
        bool cutBack = true;
        if (written > 0) {
            cutBack = !fd.file().truncate(before);
        }
        std::string why = written < 0 ? writeError.message() : "磁盘空间不足或文件过大";
        if (!cutBack) {
            why += "，文件末尾留有不完整的一行";
        }
        return IoStatus::failure("文件写入失败：" + describe(file) + "（" + why + "）");
    }
    // A second descriptor of the same file outlives the close, so that a close
    // that reports a lost write can still cut the line back off this file and
    // no other that has taken its name since.
    std::error_code duplicated;
    platform::File keep = fd.file().duplicate(duplicated);
    if (!fd.close()) {
        std::string why = fd.closeError().message();
        if (!keep.valid() || keep.truncate(before)) {
            why += "，文件末尾可能留有不完整的一行";
        }
        return IoStatus::failure("文件写入失败：" + describe(file) + "（" + why + "）");
    }
    return IoStatus::success();
}

} // namespace

IoStatus appendLine(const std::filesystem::path& file, std::string_view utf8Line) {
    auto encoded = encodeGbk(utf8Line);
    if (!encoded) {
        return IoStatus::failure("文本中有无法按GBK保存的字符，未写入：" + describe(file));
    }
    encoded->append("\r\n");
    return appendWhole(file, std::move(*encoded), {});
}

IoStatus appendUtf8Line(const std::filesystem::path& file, std::string_view line,
                        std::string_view header) {
    std::string bytes(line);
    bytes.append("\r\n");
    std::string headerLine;
    if (!header.empty()) {
        headerLine = std::string(header) + "\r\n";
    }
    return appendWhole(file, std::move(bytes), headerLine);
}

IoStatus createEmpty(const std::filesystem::path& file) {
    SafeFile fd = SafeFile::open(file, SafeFile::Mode::Create);
    if (!fd.valid()) {
        return IoStatus::failure("文件无法建立：" + fd.error());
    }
    if (!fd.close()) {
        return IoStatus::failure("文件无法建立：" + describe(file) + "（" +
                                 fd.closeError().message() + "）");
    }
    return IoStatus::success();
}

std::optional<std::vector<std::string>> readLines(const std::filesystem::path& file,
                                                  std::size_t limit) {
    std::string bytes;
    if (!readWithLimit(file, limit, bytes)) {
        return std::nullopt;
    }
    return decodeLines(bytes);
}

std::optional<std::vector<std::string>> decodeLines(std::string_view bytes) {
    // No GBK trail byte is a CR or LF, so the lines can be cut before decoding.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        if (end == std::string_view::npos) {
            end = bytes.size();
        }
        std::string_view line(bytes.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        auto decoded = decodeGbk(line);
        if (!decoded) {
            return std::nullopt;
        }
        lines.push_back(std::move(*decoded));
        start = next;
    }
    return lines;
}

std::optional<std::uint64_t> countLines(const std::filesystem::path& file, std::uint64_t limit) {
    platform::FileStatus info;
    if (platform::pathStatus(file, platform::File::Links::Refuse, info) ==
        std::errc::no_such_file_or_directory) {
        return 0;
    }
    SafeFile fd = SafeFile::open(file, SafeFile::Mode::Read);
    if (!fd.valid()) {
        return std::nullopt;
    }
    std::uint64_t lines = 0;
    std::uint64_t total = 0;
    char buffer[1 << 16];
    for (;;) {
        std::error_code error;
        const auto n = fd.file().read(buffer, sizeof buffer, error);
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            return lines;
        }
        total += static_cast<std::uint64_t>(n);
        if (total > limit) {
            return std::nullopt;
        }
        lines += static_cast<std::uint64_t>(std::count(buffer, buffer + n, '\n'));
    }
}

} // namespace compass
