// Date-times of the vCalendar tests: made in one call, shown readably.
#pragma once

#include <cstdio>
#include <string>

#include "vcal_format.h"

namespace versit_test {

inline VcalDateTime DT(std::uint16_t y, std::uint8_t mo, std::uint8_t d, std::uint8_t h = 0, std::uint8_t mi = 0,
                       std::uint8_t s = 0) {
    VcalDateTime t{};
    t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = s;
    return t;
}

inline std::string Show(const VcalDateTime& t) {
    char b[32];
    std::snprintf(b, sizeof b, "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return b;
}

}  // namespace versit_test
