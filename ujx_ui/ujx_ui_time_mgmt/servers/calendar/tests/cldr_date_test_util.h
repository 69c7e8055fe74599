// Writing and printing date-times in the calendar's tests.
#pragma once

#include <cstdio>
#include <ostream>

#include "cldr_datetime.h"

// The casts are needed because braces refuse to narrow an int. They also cut silently, so a month
// of 257 would become 1. The last member, spare, is always 0.
inline CldrDateTime DT(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return CldrDateTime{static_cast<std::uint16_t>(year), static_cast<std::uint8_t>(month),
                        static_cast<std::uint8_t>(day),  static_cast<std::uint8_t>(hour),
                        static_cast<std::uint8_t>(minute), static_cast<std::uint8_t>(second), 0};
}

// Every byte, the spare one too: results are written with spare 0.
inline bool operator==(const CldrDateTime& a, const CldrDateTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second && a.spare == b.spare;
}

// GoogleTest finds this overload through the argument's type and uses it when a comparison fails.
// A value prints as 2003-05-17 08:00:00/0, with the spare byte after the slash.
inline void PrintTo(const CldrDateTime& dt, std::ostream* os) {
    char text[40];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u/%u", dt.year, dt.month, dt.day, dt.hour,
                  dt.minute, dt.second, dt.spare);
    *os << text;
}

inline constexpr std::uint32_t kHour = 3600;
inline constexpr std::uint32_t kDay = 86400;
inline constexpr CldrDateTime kNone = CLDR_DATETIME_ZERO;
