// When a note happens: its occurrences that touch a window, for every
// repeat rule, and the checks of a note's date and time fields.
#include "cldr_datetime.h"

#include "time_lib.h"

namespace {

constexpr std::uint32_t kSecsPerHour = 3600;

// Occurrences every `period` seconds from `start` (not after `to`).
std::uint8_t PeriodOccurrence(const CldrDateTime* start, std::uint32_t period, std::uint32_t duration,
                              const CldrDateTime* from, const CldrDateTime* to, CldrDateTime* first,
                              CldrDateTime* last) {
    // Whole periods between the start and the window's end. With a start at 08:00 on day 1, a
    // 24-hour period and a window ending at 23:59:59 on day 3, gap is 230399 seconds, so 2 periods
    // fit and latest is 08:00 on day 3.
    const std::uint32_t gap = cldr_datetime_diff_secs(start, to);
    const CldrDateTime latest = cldr_datetime_add_secs(start, gap / period * period);
    const CldrDateTime latest_end = cldr_datetime_add_secs(&latest, duration);
    // Earlier occurrences have the same length and end sooner, so when the latest is over before
    // the window, none touches it. An end exactly at from still counts as touching.
    if (cldr_datetime_compare(&latest, from) < 0 && cldr_datetime_compare(&latest_end, from) < 0) return CLDR_OCC_NONE;
    *last = latest;

    const CldrDateTime end = cldr_datetime_add_secs(start, duration);
    if (cldr_datetime_compare(start, from) < 0 && cldr_datetime_compare(&end, from) < 0) {
        // Counts by ends, so that an occurrence still running at from is kept. In the example
        // above, with a duration of one hour and from at midnight on day 3, 39 hours give 1 whole
        // period; that end, 09:00 on day 2, is too early, so the count becomes 2.
        std::uint32_t periods = cldr_datetime_diff_secs(&end, from) / period;
        const CldrDateTime passed = cldr_datetime_add_secs(&end, periods * period);
        if (cldr_datetime_compare(&passed, from) < 0) ++periods;
        *first = cldr_datetime_add_secs(start, periods * period);
    } else {
        *first = *start;
    }
    return CLDR_OCC_FOUND;
}

}  // namespace

std::uint8_t cldr_occurrence_find(const CldrDateTime* start, std::uint16_t repeat, std::uint32_t duration,
                                  const CldrDateTime* from, const CldrDateTime* to, CldrDateTime* first,
                                  CldrDateTime* clipped, CldrDateTime* last) {
    *first = CLDR_DATETIME_ZERO;
    *clipped = CLDR_DATETIME_ZERO;
    *last = CLDR_DATETIME_ZERO;
    // This also keeps the precondition of PeriodOccurrence, whose unsigned gap needs a start not
    // after the window's end.
    if (cldr_datetime_compare(start, to) > 0) return CLDR_OCC_NONE;

    std::uint8_t status = CLDR_OCC_FOUND;
    if (repeat == CLDR_REPEAT_NONE) {
        const CldrDateTime end = cldr_datetime_add_secs(start, duration);
        if (cldr_datetime_compare(&end, from) < 0) return CLDR_OCC_NONE;
        *first = *start;
        *last = *start;
    } else if (repeat == CLDR_REPEAT_YEARLY) {
        status = cldr_yearly_occurrence(start, duration, from, to, first, last);
    } else if (repeat == CLDR_REPEAT_MONTHLY) {
        status = cldr_monthly_occurrence(start, duration, from, to, first, last);
    } else {
        status = PeriodOccurrence(start, repeat * kSecsPerHour, duration, from, to, first, last);
    }
    // On any other status clipped stays zero. When found, it is first moved up to the window: an
    // occurrence from 22:00 to 02:00, asked for on its second day, keeps first at 22:00 and has
    // clipped at that day's start.
    if (status != CLDR_OCC_FOUND) return status;

    *clipped = cldr_datetime_compare(first, from) < 0 ? *from : *first;
    return CLDR_OCC_FOUND;
}

bool cldr_date_is_valid(const CldrDateTime* date) {
    if (date->year == CLDR_NO_YEAR && date->month == 0xFF && date->day == 0xFF) return true;
    const time_date value{date->year, date->month, date->day};
    return time_date_is_valid(&value);
}

bool cldr_time_is_valid(const CldrDateTime* time) {
    if (time->hour == CLDR_NO_TIME && time->minute == CLDR_NO_TIME) return true;
    const time_of_day value{time->hour, time->minute, time->second};
    return time_time_is_valid(&value);
}
