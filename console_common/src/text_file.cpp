#include "console_common/text_file.h"

#include "console_common/safe_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace compass {

namespace {

// The Windows code page the consoles' files are written in.
constexpr const char* kCodePage = "CP936";

// An iconv descriptor kept for the thread's life: opening one costs more
// than converting a record line, which happens for every frame.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (valid()) {
            iconv_close(cd_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Empty when the input holds a sequence that has no form in the target
    // encoding or is not valid in the source.
    std::optional<std::string> convert(std::string_view input) {
        if (!valid()) {
            return std::nullopt;
        }
        // A failed conversion may leave a shift state behind; start clean.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string output(input.size() * 2 + 16, '\0');
        // iconv takes a non-const input pointer but does not write through it.
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        std::size_t produced = 0;
        while (inLeft > 0) {
            char* out = output.data() + produced;
            std::size_t outLeft = output.size() - produced;
            const std::size_t rc = iconv(cd_, &in, &inLeft, &out, &outLeft);
            produced = output.size() - outLeft;
            if (rc != static_cast<std::size_t>(-1)) {
                continue;
            }
            if (errno == E2BIG) {
                output.resize(output.size() * 2);
                continue;
            }
            return std::nullopt; // EILSEQ or EINVAL: unmappable, invalid or cut-off input
        }
        output.resize(produced);
        return output;
    }

private:
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    iconv_t cd_;
};

std::string reason(int error) {
    return std::strerror(error);
}

std::string describe(const std::filesystem::path& file) {
    return file.string();
}

} // namespace

std::optional<std::string> encodeGbk(std::string_view utf8) {
    thread_local Converter toGbk(kCodePage, "UTF-8");
    return toGbk.convert(utf8);
}

std::optional<std::string> decodeGbk(std::string_view gbk) {
    thread_local Converter fromGbk("UTF-8", kCodePage);
    return fromGbk.convert(gbk);
}

namespace {

// Whether the file begins with `start`, read through a descriptor of its own.
bool beginsWith(const std::filesystem::path& file, std::string_view start) {
    SafeFile fd = SafeFile::open(file, SafeFile::Mode::Read);
    if (!fd.valid()) {
        return false;
    }
    std::string head(start.size(), '\0');
    std::size_t got = 0;
    while (got < head.size()) {
        const ssize_t n =
            ::pread(fd.fd(), head.data() + got, head.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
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
    const struct stat before = fd.opened();
    if (!header.empty()) {
        if (before.st_size == 0) {
            bytes.insert(0, header);
        } else if (!beginsWith(file, header)) {
            return IoStatus::failure("文件的表头与本程序的不同，未写入：" + describe(file));
        }
    }
    const std::string* const encoded = &bytes;

    ssize_t written = 0;
    do {
        written = ::write(fd.fd(), encoded->data(), encoded->size());
    } while (written < 0 && errno == EINTR);
    const int writeError = errno;

    if (written != static_cast<ssize_t>(encoded->size())) {
        // A short write leaves a piece of the line behind; cut it off again so
        // the file holds whole lines only.
        bool cutBack = true;
        if (written > 0) {
            cutBack = ::ftruncate(fd.fd(), before.st_size) == 0;
        }
        std::string why = written < 0 ? reason(writeError) : "磁盘空间不足或文件过大";
        if (!cutBack) {
            why += "，文件末尾留有不完整的一行";
        }
        return IoStatus::failure("文件写入失败：" + describe(file) + "（" + why + "）");
    }
    // A second descriptor of the same file outlives the close, so that a close
    // that reports a lost write can still cut the line back off this file and
    // no other that has taken its name since.
    const int keep = ::fcntl(fd.fd(), F_DUPFD_CLOEXEC, 0);
    if (!fd.close()) {
        const int closeError = errno;
        std::string why = reason(closeError);
        if (keep < 0 || ::ftruncate(keep, before.st_size) != 0) {
            why += "，文件末尾可能留有不完整的一行";
        }
        if (keep >= 0) {
            ::close(keep);
        }
        return IoStatus::failure("文件写入失败：" + describe(file) + "（" + why + "）");
    }
    if (keep >= 0) {
        ::close(keep);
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
        return IoStatus::failure("文件无法建立：" + describe(file) + "（" + reason(errno) + "）");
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
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0 && errno == ENOENT) {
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
        const ssize_t n = ::read(fd.fd(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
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
