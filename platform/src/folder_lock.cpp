#include "platform/folder_lock.h"

#include "platform/utf8_path.h"

#include <string_view>
#include <utility>

namespace compass {

namespace {

using platform::File;

std::string systemError(std::string_view what, const std::filesystem::path& path,
                        const std::error_code& error) {
    return std::string(what) + " " + platform::utf8Of(path) + ": " + error.message();
}

// The holder's first line, read with a cap: the file may be anything.
std::string readHolder(File& file) {
    char buffer[256];
    std::error_code error;
    const auto got = file.readAt(buffer, sizeof buffer, 0, error);
    if (got <= 0) {
        return {};
    }
    std::string text(buffer, static_cast<std::size_t>(got));
    text = text.substr(0, text.find('\n'));
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20) {
            c = ' ';
        }
    }
    return text;
}

} // namespace

std::variant<FolderLock, FolderLock::Held, FolderLock::Failed>
FolderLock::take(const std::filesystem::path& folder, const std::string& program) {
    const std::filesystem::path path = folder / kFileName;
    // No mode bits beyond the user's: the file only names a process.
    std::error_code error;
    File file = File::open(path, File::Access::ReadWrite, File::Creation::IfMissing,
                           File::Links::Refuse, error, 0600);
    if (error) {
        return Failed{systemError("cannot open", path, error)};
    }
    platform::FileStatus info;
    if (file.status(info) || info.kind != platform::FileStatus::Kind::Regular) {
        return Failed{platform::utf8Of(path) + " is not a regular file"};
    }
    // The holder's line is written into it: a second name would carry that
    // write into a file elsewhere.
    if (info.links != 1) {
        return Failed{platform::utf8Of(path) + " has more than one name"};
    }
    if (error = file.tryLock(); error) {
        if (error == std::errc::resource_unavailable_try_again) {
            return Held{readHolder(file)};
        }
        return Failed{systemError("cannot lock", path, error)};
    }
    const std::string line = program + " (pid " + std::to_string(platform::processId()) + ")\n";
    // Who holds the lock is a courtesy to a second copy; the lock holds without it.
    if (!file.truncate(0)) {
        [[maybe_unused]] const auto written = file.writeAt(line.data(), line.size(), 0, error);
    }
    return FolderLock(std::move(file));
}

} // namespace compass
