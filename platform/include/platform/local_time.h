#pragma once

#include <ctime>

namespace compass::platform {

// `when` on the local clock, with its offset from UTC in seconds; false when
// the system cannot tell (a time outside its tables).
bool localParts(std::time_t when, std::tm& parts, long& utcOffsetSeconds);

} // namespace compass::platform
