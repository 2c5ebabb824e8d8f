/*
 * Gives each row its time: an arrival on the steady clock is carried over to the wall clock,
 * paired with the local UTC offset of that moment, and written as ISO 8601 text.
 */
#include "logger/log_row.h"

#include "platform/local_time.h"

#include <cstdio>
#include <ctime>

namespace compass::logger {

namespace {

// Asked for each time anew, as the offset changes with summer time. A failed lookup gives 0, so
// the row is then in UTC.
int localOffsetSeconds(WallClock::time_point wall) {
    const std::time_t seconds = WallClock::to_time_t(wall);
    std::tm local{};
    long offset = 0;
    if (!platform::localParts(seconds, local, offset)) {
        return 0;
    }
    return static_cast<int>(offset);
}

} // namespace

std::string isoTime(const RowTime& time) {
    using namespace std::chrono;
    // Milliseconds are cut, not rounded, so a row never carries a later second.
    const auto local = floor<milliseconds>(time.wall) + seconds(time.utcOffsetSeconds);
    const auto day = floor<days>(local);
    const year_month_day date{day};
    const hh_mm_ss clock{local - day};
    // The sign is printed apart, so the size is split without it: -12600 s gives 210 minutes,
    // written -03:30.
    const int offsetMinutes =
        (time.utcOffsetSeconds < 0 ? -time.utcOffsetSeconds : time.utcOffsetSeconds) / 60;
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03d%c%02d:%02d",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()),
                  static_cast<int>(clock.subseconds().count()),
                  time.utcOffsetSeconds < 0 ? '-' : '+', offsetMinutes / 60, offsetMinutes % 60);
    return text;
}

RowTime ArrivalClock::at(LineClock::time_point arrival) const {
    // Measured from one pair of clock readings, so setting the system clock later does not make
    // times jump.
    const auto wall = wall_ + std::chrono::duration_cast<WallClock::duration>(arrival - steady_);
    return RowTime{wall, localOffsetSeconds(wall)};
}

} // namespace compass::logger
