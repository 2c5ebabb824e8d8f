#include "platform/local_time.h"

namespace compass::platform {

bool localParts(std::time_t when, std::tm& parts, long& utcOffsetSeconds) {
    if (::localtime_r(&when, &parts) == nullptr) {
        return false;
    }
    utcOffsetSeconds = parts.tm_gmtoff;
    return true;
}

} // namespace compass::platform
