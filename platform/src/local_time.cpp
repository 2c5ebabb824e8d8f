/*
 * Breaks the current second down into local calendar fields.
 */
#include "platform/local_time.h"

#include <ctime>

namespace compass {

LocalDateTime localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    long offset = 0;
    platform::localParts(now, parts, offset);
    // tm_year 124 and tm_mon 0 become year 2024, month 1.
    return LocalDateTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                         parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

} // namespace compass
