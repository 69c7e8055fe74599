// Dates and times. The phone counts time as seconds since 2002-01-01
// 00:00:00 in an unsigned 32-bit value; valid years are 2002 to 2101.
//
// The time_ operations work forward in time within the valid years; the
// date_ operations also take negative second counts and any year.
#pragma once

#include <cstdint>

struct time_date {
    std::uint16_t year;
    std::uint8_t month;  // 1..12
    std::uint8_t day;    // 1..31
};
struct time_of_day {
    std::uint8_t hours;
    std::uint8_t minutes;
    std::uint8_t seconds;
};
struct time_date_time {
    time_date date;
    time_of_day time;
};
static_assert(sizeof(time_date) == 4 && sizeof(time_of_day) == 3);

constexpr std::uint16_t TIME_EPOCH_YEAR = 2002;
constexpr std::uint16_t TIME_LAST_YEAR = 2101;
constexpr std::uint32_t TIME_SECS_PER_DAY = 86400;
constexpr std::uint32_t TIME_SECS_YEAR = 31536000;
constexpr std::uint32_t TIME_SECS_LEAP_YEAR = 31622400;
constexpr std::uint32_t TIME_SECS_INVALID = 0xFFFFFFFFu;

void time_secs_to_time(std::uint32_t secs, time_of_day* time);
void time_secs_to_date_time(std::uint32_t secs, time_of_day* time, time_date* date);
std::uint32_t time_date_time_to_secs(const time_of_day* time, const time_date* date, std::uint32_t* secs);
bool time_date_is_valid(const time_date* date);
bool time_time_is_valid(const time_of_day* time);
void time_date_add_secs(time_date_time* dt, std::uint32_t secs);
// Adds the whole days of secs; returns secs % 86400.
std::uint32_t time_date_add_days(time_date* date, std::uint32_t secs);
// Adds secs % 86400; returns 86400 when the time passed midnight, else 0.
std::uint32_t time_time_add_secs(time_of_day* time, std::uint32_t secs);
std::int32_t time_date_time_diff_secs(const time_date_time* from, const time_date_time* to);
std::int32_t time_date_diff_secs(const time_date* from, const time_date* to);
std::int32_t time_time_diff_secs(const time_of_day* from, const time_of_day* to);
std::uint16_t time_day_of_year(const time_date* date);
std::uint8_t time_is_leap_year(std::uint16_t year);
// 0 Monday .. 6 Sunday.
std::uint8_t time_day_of_week(const time_date* date);
// The current time, or TIME_SECS_INVALID when the clock cannot be read.
std::uint32_t time_current_secs_get();

// ---- Signed forms ----
void date_time_add_secs(time_date_time* dt, std::int32_t secs);
// Adds the whole days; returns the remaining seconds, plus 86400 when they
// were negative.
std::int32_t date_add_days(time_date* date, std::int32_t secs);
// Adds the rest of a day; returns the day carry in seconds.
std::int32_t time_add_secs_signed(time_of_day* time, std::int32_t secs);
std::int32_t date_time_diff_secs(const time_date_time* from, const time_date_time* to);
std::int32_t date_diff_secs(const time_date* from, const time_date* to);
std::int32_t time_diff_secs(const time_of_day* from, const time_of_day* to);
std::uint16_t date_day_of_year(const time_date* date);
std::uint8_t date_day_of_week(const time_date* date);
std::uint8_t date_is_leap_year(std::uint16_t year);

// ---- Seconds from 2050-01-01 00:00:00 ----
// The signed seconds from 2050-01-01 00:00:00 to the date and time (negative
// before it); 0 unless time_date_is_valid and time_time_is_valid accept
// both (0 is also 2050-01-01 00:00:00 itself: check validity first where it
// matters).
std::int32_t DateTime_DiffTo2050(const time_date* date, const time_of_day* time);
// The date and time `seconds` after 2050-01-01 00:00:00 (either out may be
// null).
void DateTime_From2050(std::int32_t seconds, time_date* date, time_of_day* time);
