#pragma once

#include <ctime>
#include <functional>

namespace compass {

// A moment on the local clock, as the consoles stamp and name their files.
struct LocalDateTime {
    int year = 2000;
    int month = 1; // 1..12
    int day = 1;   // 1..31
    int hour = 0;  // 0..23
    int minute = 0;
    int second = 0;
};

LocalDateTime localNow();

// Where a console takes the moment from: localNow, or a fixed one in tests.
using LocalTimeSource = std::function<LocalDateTime()>;

namespace platform {

// `when` on the local clock, with its offset from UTC in seconds; false when
// the system cannot tell (a time outside its tables).
bool localParts(std::time_t when, std::tm& parts, long& utcOffsetSeconds);

} // namespace platform

} // namespace compass
