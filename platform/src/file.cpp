#include "platform/file.h"

#include <utility>

namespace compass::platform {

// What a file does with its handle alike on every system; the rest is each
// system's own (src/posix, src/win32).

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)), owned_(other.owned_),
      append_(other.append_) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, kNoHandle);
        owned_ = other.owned_;
        append_ = other.append_;
    }
    return *this;
}

File::~File() {
    close();
}

} // namespace compass::platform
