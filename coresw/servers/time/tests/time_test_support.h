// What the time server's tests share: seconds of a date and time, and a
// request carrying one time sub-block.
#pragma once

#include <cstdint>
#include <vector>

#include "time_lib.h"
#include "time_msg.h"

namespace time_test {

inline std::uint32_t Secs(std::uint16_t y, std::uint8_t mo, std::uint8_t d, std::uint8_t h = 0, std::uint8_t mi = 0,
                          std::uint8_t s = 0) {
    const time_date date{y, mo, d};
    const time_of_day time{h, mi, s};
    std::uint32_t secs = 0;
    time_date_time_to_secs(&time, &date, &secs);
    return secs;
}

// {7, id, 0, 1} and the sub-block; format 1 leaves the date bytes 0.
inline std::vector<std::uint8_t> TimeRequest(std::uint8_t id, std::uint8_t kind, std::uint8_t format,
                                             std::uint32_t secs, std::uint8_t block = TIME_SB_TIME) {
    time_of_day t{};
    time_date d{};
    time_secs_to_date_time(secs, &t, &d);
    if (format == TIME_FMT_TIME) d = {0, 0, 0};
    std::vector<std::uint8_t> b = {7, id, 0, 1};
    time_put_stamp(b, block, {kind, format, d.year, d.month, d.day, t.hours, t.minutes, t.seconds});
    return b;
}

// The seconds of the time sub-block at `at`.
inline std::uint32_t StampSecs(const std::vector<std::uint8_t>& b, std::size_t at) {
    return Secs(static_cast<std::uint16_t>(b[at + 4] << 8 | b[at + 5]), b[at + 6], b[at + 7], b[at + 8], b[at + 9],
                b[at + 10]);
}

}  // namespace time_test
