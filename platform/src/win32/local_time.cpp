#include "platform/local_time.h"

#include <time.h>

namespace compass::platform {

bool localParts(std::time_t when, std::tm& parts, long& utcOffsetSeconds) {
    if (localtime_s(&parts, &when) != 0) {
        return false;
    }
    // The local parts read as UTC, less the moment itself.
    std::tm copy = parts;
    const std::time_t asUtc = _mkgmtime(&copy);
    if (asUtc == static_cast<std::time_t>(-1)) {
        return false;
    }
    utcOffsetSeconds = static_cast<long>(asUtc - when);
    return true;
}

} // namespace compass::platform
