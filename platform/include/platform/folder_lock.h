#pragma once

#include "platform/file.h"

#include <filesystem>
#include <string>
#include <variant>

namespace compass {

// The lock one console holds on its drive-C folder for its whole life. The
// files there have fixed names, so a second console on the same folder would
// mix or wipe the first one's records. It is the system's own lock on a file
// in the folder: it goes when the holder ends, however it ends, and the file
// itself stays (removing it would let two holders lock two different files).
class FolderLock {
public:
    static constexpr const char* kFileName = ".compass.lock";

    // Another console holds the folder.
    struct Held {
        std::string holder; // «compass20 (pid 1234)», or empty when not yet written
    };
    // The lock could not be taken at all.
    struct Failed {
        std::string error;
    };

    // Takes the lock for `program` (its name is what a second copy shows),
    // or reports who holds it. A refused lock changes no file.
    static std::variant<FolderLock, Held, Failed> take(const std::filesystem::path& folder,
                                                       const std::string& program);

private:
    explicit FolderLock(platform::File file) : file_(std::move(file)) {}
    platform::File file_;
};

} // namespace compass
