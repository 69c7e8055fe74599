// The calendar's date-time operations: comparisons with the year rule,
// seconds arithmetic through the date library, the year and month rules and
// the monthly and yearly occurrence searches.
#include "cldr_datetime.h"

#include "time_lib.h"

namespace {

time_date DateOf(const CldrDateTime* dt) { return time_date{dt->year, dt->month, dt->day}; }
time_of_day TimeOf(const CldrDateTime* dt) { return time_of_day{dt->hour, dt->minute, dt->second}; }

CldrDateTime Make(const time_date& date, const time_of_day& time) {
    return CldrDateTime{date.year, date.month, date.day, time.hours, time.minutes, time.seconds, 0};
}

int Sign(int a, int b) { return a < b ? -1 : (a > b ? 1 : 0); }

// A date found by a year or month rule with the time of day of `from`.
CldrDateTime WithTimeOf(CldrDateTime date, const CldrDateTime* from) {
    date.hour = from->hour;
    date.minute = from->minute;
    date.second = from->second;
    date.spare = 0;
    return date;
}

// True when the occurrence starting at `occ` runs `duration` seconds and
// ends before `from`.
bool EndsBefore(const CldrDateTime* occ, std::uint32_t duration, const CldrDateTime* from) {
    // The test is strict: 10:00:00 lasting 3600 seconds has not ended before 11:00:00, but has
    // ended before 11:00:01.
    const CldrDateTime end = cldr_datetime_add_secs(occ, duration);
    return cldr_datetime_compare(&end, from) < 0;
}

}  // namespace

bool cldr_datetime_is_zero(const CldrDateTime* dt) {
    // The `spare` field does not count.
    return dt->year == 0 && dt->month == 0 && dt->day == 0 && dt->hour == 0 && dt->minute == 0 && dt->second == 0;
}

int cldr_time_compare(const CldrDateTime* a, const CldrDateTime* b) {
    if (a->hour != b->hour) return Sign(a->hour, b->hour);
    if (a->minute != b->minute) return Sign(a->minute, b->minute);
    return Sign(a->second, b->second);
}

CldrDateTime cldr_date_year_normalise(const CldrDateTime* date) {
    // Year 0 is left alone so that a zero date-time still sorts before real dates. Years from 1 up
    // to the epoch year are lifted to the epoch year, keeping month, day and time.
    if (date->year == 0 || date->year >= TIME_EPOCH_YEAR) return *date;
    CldrDateTime result = cldr_date_with_year(date->month, date->day, TIME_EPOCH_YEAR);
    return WithTimeOf(result, date);
}

int cldr_date_compare(const CldrDateTime* a, const CldrDateTime* b) {
    // Because both sides are normalised, the same day and month in two different years before the
    // epoch year compare as equal.
    const CldrDateTime na = cldr_date_year_normalise(a);
    const CldrDateTime nb = cldr_date_year_normalise(b);
    if (na.year != nb.year) return Sign(na.year, nb.year);
    if (na.month != nb.month) return Sign(na.month, nb.month);
    return Sign(na.day, nb.day);
}

int cldr_datetime_compare(const CldrDateTime* a, const CldrDateTime* b) {
    const int dates = cldr_date_compare(a, b);
    return dates != 0 ? dates : cldr_time_compare(a, b);
}

std::uint32_t cldr_datetime_to_secs(const CldrDateTime* dt) {
    const time_date date = DateOf(dt);
    const time_of_day time = TimeOf(dt);
    return time_date_time_to_secs(&time, &date, nullptr);
}

CldrDateTime cldr_secs_to_datetime(std::uint32_t secs) {
    time_date date{};
    time_of_day time{};
    time_secs_to_date_time(secs, &time, &date);
    return Make(date, time);
}

CldrDateTime cldr_datetime_add_secs(const CldrDateTime* dt, std::uint32_t secs) {
    // Days and the rest are added to the fields, so a sum beyond the last
    // second a 32-bit count holds still gives its date.
    time_date_time value{DateOf(dt), TimeOf(dt)};
    time_date_add_secs(&value, secs);
    return Make(value.date, value.time);
}

CldrDateTime cldr_datetime_sub_secs(const CldrDateTime* dt, std::uint32_t secs) {
    const std::uint32_t value = cldr_datetime_to_secs(dt);
    // Stops at the epoch instead of wrapping below zero: 600 seconds less 900 give the epoch,
    // while 600 less 60 give 540.
    if (secs >= value) return CLDR_DATETIME_EPOCH;
    return cldr_secs_to_datetime(value - secs);
}

std::uint32_t cldr_datetime_diff_secs(const CldrDateTime* a, const CldrDateTime* b) {
    const std::uint32_t sa = cldr_datetime_to_secs(a);
    const std::uint32_t sb = cldr_datetime_to_secs(b);
    // The distance without a sign; which of the two is later must be found by comparison.
    return sa > sb ? sa - sb : sb - sa;
}

void cldr_day_span(const CldrDateTime* date, CldrDateTime* from, CldrDateTime* to) {
    const CldrDateTime day = cldr_date_year_normalise(date);
    *from = CldrDateTime{day.year, day.month, day.day, 0, 0, 0, 0};
    *to = CldrDateTime{day.year, day.month, day.day, 23, 59, 59, 0};
}

void cldr_date_order(CldrDateTime* a, CldrDateTime* b) {
    // Only the dates decide the order; the times of day are then cleared in both.
    if (cldr_date_compare(a, b) > 0) {
        const CldrDateTime t = *a;
        *a = *b;
        *b = t;
    }
    *a = CldrDateTime{a->year, a->month, a->day, 0, 0, 0, 0};
    *b = CldrDateTime{b->year, b->month, b->day, 0, 0, 0, 0};
}

CldrDateTime cldr_date_with_year(std::uint8_t month, std::uint8_t day, std::uint16_t year) {
    time_date date{year, month, day};
    // 29 February falls back to the 28th in a common year, so a yearly note of that day still has
    // an occurrence there.
    if (month == 2 && day == 29 && !time_is_leap_year(year)) date.day = 28;
    if (!time_date_is_valid(&date)) {
        // A year the date library refuses moves to a neighbour, first the following and then the
        // preceding one, which brings a year just outside the range back in. The second step's
        // result is not tested again.
        date.year = static_cast<std::uint16_t>(year + 1);
        if (!time_date_is_valid(&date)) date.year = static_cast<std::uint16_t>(year - 1);
    }
    return Make(date, time_of_day{0, 0, 0});
}

CldrDateTime cldr_date_in_month(std::uint8_t day, std::uint8_t month, std::uint16_t year) {
    time_date date{year, month, day};
    if (month == 2) {
        // The day is cut to the month's length: day 31 gives 29 February in 2024, 28 February in
        // 2023, and 30 April in any year.
        const std::uint8_t last = time_is_leap_year(year) ? 29 : 28;
        if (date.day > last) date.day = last;
    } else if ((month == 4 || month == 6 || month == 9 || month == 11) && date.day > 30) {
        date.day = 30;
    }
    if (!time_date_is_valid(&date)) {
        date.year = static_cast<std::uint16_t>(year + 1);
        if (!time_date_is_valid(&date)) date.year = static_cast<std::uint16_t>(year - 1);
    }
    return Make(date, time_of_day{0, 0, 0});
}

void cldr_month_prev(std::uint8_t* month, std::uint16_t* year) {
    // January of the epoch year has no predecessor and is left unchanged, so callers must expect
    // to get the same month back.
    if (*month > 1) {
        --*month;
    } else if (*year >= TIME_EPOCH_YEAR + 1) {
        *month = 12;
        --*year;
    }
}

void cldr_month_next(std::uint8_t* month, std::uint16_t* year) {
    // December of the last year likewise stays as it is.
    if (*month < 12) {
        ++*month;
    } else if (*year <= TIME_LAST_YEAR - 1) {
        *month = 1;
        ++*year;
    }
}

std::uint16_t cldr_year_prev(std::uint16_t year) {
    return year > TIME_EPOCH_YEAR ? static_cast<std::uint16_t>(year - 1) : year;
}

std::uint16_t cldr_year_next(std::uint16_t year) {
    return year <= TIME_LAST_YEAR - 1 ? static_cast<std::uint16_t>(year + 1) : year;
}

namespace {

// The monthly and yearly searches differ only in where an occurrence lies
// in a given period and how the periods step.
struct PeriodRule {
    // The note's occurrence in the period holding `at`.
    CldrDateTime (*in_period_of)(const CldrDateTime* start, const CldrDateTime* at);
    // The occurrence one period before or after `occ`.
    CldrDateTime (*prev)(const CldrDateTime* start, const CldrDateTime* occ);
    CldrDateTime (*next)(const CldrDateTime* start, const CldrDateTime* occ);
    // Set when a window start moved up to the note's start must also have its year lifted to the
    // epoch year.
    bool normalise_moved_from;
};

CldrDateTime MonthOf(const CldrDateTime* start, const CldrDateTime* at) {
    return WithTimeOf(cldr_date_in_month(start->day, at->month, at->year), start);
}
CldrDateTime MonthBefore(const CldrDateTime* start, const CldrDateTime* occ) {
    // Only the month and year of `occ` are used, so PeriodicOccurrence can pass a window edge
    // instead of a real occurrence.
    std::uint8_t month = occ->month;
    std::uint16_t year = occ->year;
    cldr_month_prev(&month, &year);
    return WithTimeOf(cldr_date_in_month(start->day, month, year), start);
}
CldrDateTime MonthAfter(const CldrDateTime* start, const CldrDateTime* occ) {
    std::uint8_t month = occ->month;
    std::uint16_t year = occ->year;
    cldr_month_next(&month, &year);
    // The day comes from the note's start, not from `occ`, so a shortened month does not stick: a
    // note of the 31st goes from 28 February to 31 March.
    return WithTimeOf(cldr_date_in_month(start->day, month, year), start);
}

CldrDateTime YearOf(const CldrDateTime* start, const CldrDateTime* at) {
    // Taking the day from the start brings 29 February back in each leap year.
    return WithTimeOf(cldr_date_with_year(start->month, start->day, at->year), start);
}
CldrDateTime YearBefore(const CldrDateTime* start, const CldrDateTime* occ) {
    return WithTimeOf(cldr_date_with_year(start->month, start->day, cldr_year_prev(occ->year)), start);
}
CldrDateTime YearAfter(const CldrDateTime* start, const CldrDateTime* occ) {
    return WithTimeOf(cldr_date_with_year(start->month, start->day, cldr_year_next(occ->year)), start);
}

constexpr PeriodRule kMonthly{MonthOf, MonthBefore, MonthAfter, false};
constexpr PeriodRule kYearly{YearOf, YearBefore, YearAfter, true};

// Finds the first and last occurrence touching the window by looking only at the periods holding
// its two edges and their neighbours, never stepping through the whole range. With no match both
// results stay zero.
std::uint8_t PeriodicOccurrence(const PeriodRule& rule, const CldrDateTime* start, std::uint32_t duration,
                                const CldrDateTime* window_from, const CldrDateTime* to, CldrDateTime* first,
                                CldrDateTime* last) {
    *first = CLDR_DATETIME_ZERO;
    *last = CLDR_DATETIME_ZERO;
    CldrDateTime from = *window_from;
    // No occurrence lies before the note's own start, so an earlier window start is moved up to
    // it.
    if (cldr_datetime_compare(&from, start) < 0) from = rule.normalise_moved_from ? cldr_date_year_normalise(start) : *start;
    if (cldr_datetime_compare(to, &from) < 0) return CLDR_OCC_NONE;

    CldrDateTime latest = rule.in_period_of(start, to);
    // Take a monthly note of 15 January 10:00 and a window from 1 March to 10 May: 15 May lies
    // past the end, so the latest is 15 April.
    if (cldr_datetime_compare(&latest, to) > 0) latest = rule.prev(start, to);
    // When even the latest occurrence ended before the window, nothing touches it: with the window
    // starting on 20 April the note above has none.
    if (EndsBefore(&latest, duration, &from)) return CLDR_OCC_NONE;

    CldrDateTime earliest = rule.in_period_of(start, &from);
    if (EndsBefore(&earliest, duration, &from)) {
        // The occurrence in the first period is already over, so the following period holds the
        // earliest.
        earliest = rule.next(start, &from);
    } else if (cldr_datetime_compare(&earliest, &from) > 0) {
        // An occurrence of the preceding period may run across the boundary. For a note of the
        // 31st at 23:00 lasting 7200 seconds and a window from 1 May 00:30, the one of 30 April
        // ends at 01:00 and is the earliest, not 31 May.
        const CldrDateTime before = rule.prev(start, &from);
        if (!EndsBefore(&before, duration, &from)) earliest = before;
    }
    *first = earliest;
    *last = latest;
    return CLDR_OCC_FOUND;
}

}  // namespace

std::uint8_t cldr_monthly_occurrence(const CldrDateTime* start, std::uint32_t duration, const CldrDateTime* from,
                                     const CldrDateTime* to, CldrDateTime* first, CldrDateTime* last) {
    return PeriodicOccurrence(kMonthly, start, duration, from, to, first, last);
}

std::uint8_t cldr_yearly_occurrence(const CldrDateTime* start, std::uint32_t duration, const CldrDateTime* from,
                                    const CldrDateTime* to, CldrDateTime* first, CldrDateTime* last) {
    return PeriodicOccurrence(kYearly, start, duration, from, to, first, last);
}
