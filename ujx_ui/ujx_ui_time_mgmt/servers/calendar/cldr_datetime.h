// The calendar's date-time: one 8-byte value in note records, index
// entries, alarm searches and lists, with the operations on it. Seconds are
// counted from 2002-01-01 00:00:00 by the date library (years 2002..2101).
//
// Years 1..2001 stand for a date without its real year (a birthday's birth
// year): comparisons and occurrence searches take them as 2002. Year 0 is
// a date without year and sorts first. Hour and minute 0xFF mark a note
// without time; callers replace them before any arithmetic.
#pragma once

#include <cstdint>

struct CldrDateTime {
    std::uint16_t year;
    std::uint8_t month;   // 1..12
    std::uint8_t day;     // 1..31
    std::uint8_t hour;    // 0..23
    std::uint8_t minute;  // 0..59
    std::uint8_t second;  // 0..59
    std::uint8_t spare;   // written 0, ignored by every comparison
};
static_assert(sizeof(CldrDateTime) == 8);

constexpr CldrDateTime CLDR_DATETIME_ZERO = {0, 0, 0, 0, 0, 0, 0};
constexpr CldrDateTime CLDR_DATETIME_EPOCH = {2002, 1, 1, 0, 0, 0, 0};
constexpr CldrDateTime CLDR_DATETIME_LATEST = {2101, 12, 31, 23, 59, 59, 0};
constexpr std::uint16_t CLDR_NO_YEAR = 0xFFFF;  // with month and day 0xFF: no date
constexpr std::uint8_t CLDR_NO_TIME = 0xFF;      // hour and minute: no time

// Repeat rules of a note: none, yearly, monthly; any other value a period
// in hours (24 daily, 168 weekly).
constexpr std::uint16_t CLDR_REPEAT_NONE = 0;
constexpr std::uint16_t CLDR_REPEAT_YEARLY = 0xFFFF;
constexpr std::uint16_t CLDR_REPEAT_MONTHLY = 0xFFFE;

// Results of the occurrence searches.
constexpr std::uint8_t CLDR_OCC_FOUND = 0;
constexpr std::uint8_t CLDR_OCC_NONE = 8;

bool cldr_datetime_is_zero(const CldrDateTime* dt);

// -1, 0 or 1: hour, then minute, then second (the date part is not looked at).
int cldr_time_compare(const CldrDateTime* a, const CldrDateTime* b);
// The date with a year 1..2001 taken into 2002 by the year rule; year 0
// and years from 2002 stay.
CldrDateTime cldr_date_year_normalise(const CldrDateTime* date);
// -1, 0 or 1: year, month, day of the normalised dates (times not looked at).
int cldr_date_compare(const CldrDateTime* a, const CldrDateTime* b);
// The date comparison, then the time comparison.
int cldr_datetime_compare(const CldrDateTime* a, const CldrDateTime* b);

// Seconds since the epoch of a date-time from the epoch on (the date
// library's count; years 1..2001 are not taken into 2002 here).
std::uint32_t cldr_datetime_to_secs(const CldrDateTime* dt);
CldrDateTime cldr_secs_to_datetime(std::uint32_t secs);
// Added to the fields, so an end past 2101 still has its date.
CldrDateTime cldr_datetime_add_secs(const CldrDateTime* dt, std::uint32_t secs);
// The epoch when secs is not below the date-time's seconds.
CldrDateTime cldr_datetime_sub_secs(const CldrDateTime* dt, std::uint32_t secs);
std::uint32_t cldr_datetime_diff_secs(const CldrDateTime* a, const CldrDateTime* b);

// The normalised date at 00:00:00 and at 23:59:59.
void cldr_day_span(const CldrDateTime* date, CldrDateTime* from, CldrDateTime* to);
// Swaps the two when the first date is later (dates alone); both get 00:00:00.
void cldr_date_order(CldrDateTime* a, CldrDateTime* b);
// That month and day in `year` by the year rule (time 00:00:00).
CldrDateTime cldr_date_with_year(std::uint8_t month, std::uint8_t day, std::uint16_t year);
// That day in that month by the month rule (time 00:00:00).
CldrDateTime cldr_date_in_month(std::uint8_t day, std::uint8_t month, std::uint16_t year);
void cldr_month_prev(std::uint8_t* month, std::uint16_t* year);
void cldr_month_next(std::uint8_t* month, std::uint16_t* year);
std::uint16_t cldr_year_prev(std::uint16_t year);
std::uint16_t cldr_year_next(std::uint16_t year);

// Occurrences of a note repeating every month (every year) on its start
// day, at its start time, for `duration` seconds, in the window from..to:
// CLDR_OCC_FOUND with the first and the last occurrence's start, or
// CLDR_OCC_NONE with both zero.
std::uint8_t cldr_monthly_occurrence(const CldrDateTime* start, std::uint32_t duration, const CldrDateTime* from,
                                     const CldrDateTime* to, CldrDateTime* first, CldrDateTime* last);
std::uint8_t cldr_yearly_occurrence(const CldrDateTime* start, std::uint32_t duration, const CldrDateTime* from,
                                    const CldrDateTime* to, CldrDateTime* first, CldrDateTime* last);

// The occurrences of a note (start, repeat rule, duration in seconds) that
// touch the window from..to: `first` the first that has not ended before
// `from`, `clipped` the later of first and from, `last` the last that starts
// at or before `to`. CLDR_OCC_FOUND, or CLDR_OCC_NONE with all three zero.
std::uint8_t cldr_occurrence_find(const CldrDateTime* start, std::uint16_t repeat, std::uint32_t duration,
                                  const CldrDateTime* from, const CldrDateTime* to, CldrDateTime* first,
                                  CldrDateTime* clipped, CldrDateTime* last);
// The no-date mark {0xFFFF, 255, 255} or a date the date library accepts
// (the time part is not looked at).
bool cldr_date_is_valid(const CldrDateTime* date);
// The no-time mark (hour and minute 255) or a valid time of day (the date
// part is not looked at).
bool cldr_time_is_valid(const CldrDateTime* time);
