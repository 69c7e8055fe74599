#include "time_lib.h"

#include "kavo_rtc.h"
#include "time_srv.h"

namespace {

constexpr std::uint8_t kDaysInMonth[2][13] = {
    {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};
constexpr std::uint16_t kDaysBeforeMonth[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

int YearDays(int year) { return time_is_leap_year(static_cast<std::uint16_t>(year)) ? 366 : 365; }

int DaysInMonth(int year, int month) {
    if (month < 1 || month > 12) return 0;
    return kDaysInMonth[time_is_leap_year(static_cast<std::uint16_t>(year))][month];
}

// Sets month and day from a day of the year (1..366).
void SetDayOfYear(time_date* date, int n) {
    int month = 1;
    while (month < 12 && n > DaysInMonth(date->year, month)) {
        n -= DaysInMonth(date->year, month);
        ++month;
    }
    date->month = static_cast<std::uint8_t>(month);
    date->day = static_cast<std::uint8_t>(n);
}

// Seconds between the midnights of two dates, negative when `to` is earlier.
std::int64_t DateDiff(const time_date* from, const time_date* to) {
    std::int64_t secs = 0;
    for (int y = from->year; y < to->year; ++y) secs += static_cast<std::int64_t>(YearDays(y)) * TIME_SECS_PER_DAY;
    for (int y = to->year; y < from->year; ++y) secs -= static_cast<std::int64_t>(YearDays(y)) * TIME_SECS_PER_DAY;
    secs += (static_cast<std::int64_t>(time_day_of_year(to)) - time_day_of_year(from)) * TIME_SECS_PER_DAY;
    return secs;
}

std::int32_t TimeDiff(const time_of_day* from, const time_of_day* to) {
    return (to->hours - from->hours) * 3600 + (to->minutes - from->minutes) * 60 + (to->seconds - from->seconds);
}

}  // namespace

std::uint8_t time_is_leap_year(std::uint16_t year) {
    return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 1 : 0;
}

std::uint16_t time_day_of_year(const time_date* date) {
    int days = 0;
    if (date->month >= 1 && date->month <= 12) {
        days = kDaysBeforeMonth[date->month];
        if (date->month > 2 && time_is_leap_year(date->year)) ++days;
    }
    return static_cast<std::uint16_t>(days + date->day);
}

std::uint8_t time_day_of_week(const time_date* date) {
    int y = date->year;
    int m;
    if (date->month <= 2) {
        y -= 1;
        m = date->month + 10;
    } else {
        m = date->month - 2;
    }
    const int w = date->day + (26 * m - 2) / 10 + y % 100 + (y % 100) / 4 + (y / 100) / 4 - 2 * (y / 100);
    int r = w % 7;
    if (r < 0) r += 7;
    r -= 1;
    return static_cast<std::uint8_t>(r < 0 ? 6 : r);
}

bool time_date_is_valid(const time_date* date) {
    return date->year >= TIME_EPOCH_YEAR && date->year <= TIME_LAST_YEAR && date->month >= 1 && date->month <= 12 &&
           date->day >= 1 && date->day <= DaysInMonth(date->year, date->month);
}

bool time_time_is_valid(const time_of_day* time) {
    return time->hours <= 23 && time->minutes < 60 && time->seconds < 60;
}

std::uint32_t time_date_add_days(time_date* date, std::uint32_t secs) {
    std::uint32_t n = time_day_of_year(date) + secs / TIME_SECS_PER_DAY;
    while (n > static_cast<std::uint32_t>(YearDays(date->year))) {
        n -= static_cast<std::uint32_t>(YearDays(date->year));
        ++date->year;
    }
    SetDayOfYear(date, static_cast<int>(n));
    return secs % TIME_SECS_PER_DAY;
}

std::uint32_t time_time_add_secs(time_of_day* time, std::uint32_t secs) {
    const std::uint32_t r = secs % TIME_SECS_PER_DAY;
    unsigned h = time->hours + r / 3600;
    unsigned m = time->minutes + (r % 3600) / 60;
    unsigned s = time->seconds + r % 60;
    if (s >= 60) {
        s -= 60;
        ++m;
    }
    if (m >= 60) {
        m -= 60;
        ++h;
    }
    std::uint32_t carry = 0;
    if (h >= 24) {
        h -= 24;
        carry = TIME_SECS_PER_DAY;
    }
    time->hours = static_cast<std::uint8_t>(h);
    time->minutes = static_cast<std::uint8_t>(m);
    time->seconds = static_cast<std::uint8_t>(s);
    return carry;
}

void time_date_add_secs(time_date_time* dt, std::uint32_t secs) {
    const std::uint32_t rest = time_date_add_days(&dt->date, secs);
    if (time_time_add_secs(&dt->time, rest) != 0) time_date_add_days(&dt->date, TIME_SECS_PER_DAY);
}

void time_secs_to_time(std::uint32_t secs, time_of_day* time) {
    *time = time_of_day{0, 0, 0};
    time_time_add_secs(time, secs);
}

void time_secs_to_date_time(std::uint32_t secs, time_of_day* time, time_date* date) {
    time_date_time dt{{TIME_EPOCH_YEAR, 1, 1}, {0, 0, 0}};
    time_date_add_secs(&dt, secs);
    *time = dt.time;
    *date = dt.date;
}

std::uint32_t time_date_time_to_secs(const time_of_day* time, const time_date* date, std::uint32_t* secs) {
    static constexpr time_date kEpoch{TIME_EPOCH_YEAR, 1, 1};
    static constexpr time_of_day kMidnight{0, 0, 0};
    const std::int64_t value = DateDiff(&kEpoch, date) + TimeDiff(&kMidnight, time);
    const auto result = static_cast<std::uint32_t>(value);
    if (secs) *secs = result;
    return result;
}

std::int32_t time_date_time_diff_secs(const time_date_time* from, const time_date_time* to) {
    return static_cast<std::int32_t>(DateDiff(&from->date, &to->date) + TimeDiff(&from->time, &to->time));
}

std::int32_t time_date_diff_secs(const time_date* from, const time_date* to) {
    return static_cast<std::int32_t>(DateDiff(from, to));
}

std::int32_t time_time_diff_secs(const time_of_day* from, const time_of_day* to) { return TimeDiff(from, to); }

std::uint32_t time_current_secs_get() {
    if (!time_srv_rtc_present()) return TIME_SECS_YEAR;  // 2003-01-01 00:00:00
    TimeClockRecord& record = time_srv_clock_record;
    if (!(time_srv_time_flags & TIME_FLAG_RTC_SET)) {
        const std::int32_t counter = kavo_rtc_seconds_get();
        if (static_cast<std::uint32_t>(counter) == TIME_SECS_INVALID) return TIME_SECS_INVALID;
        const auto value = static_cast<std::uint32_t>(counter);
        if (value >= TIME_SECS_PER_DAY && !(time_srv_time_flags & TIME_FLAG_ROLLOVER)) {
            record.date += value / TIME_SECS_PER_DAY * TIME_SECS_PER_DAY;
            time_srv_clock_record_write();
            time_srv_rtc_day_restart();
        }
        time_srv_work_seconds = value % TIME_SECS_PER_DAY;
    }
    return time_srv_work_seconds + record.date;
}

// ---- Signed forms ----

std::uint8_t date_is_leap_year(std::uint16_t year) { return time_is_leap_year(year); }
std::uint16_t date_day_of_year(const time_date* date) { return time_day_of_year(date); }
std::uint8_t date_day_of_week(const time_date* date) { return time_day_of_week(date); }

std::int32_t date_add_days(time_date* date, std::int32_t secs) {
    const std::int32_t r = secs % static_cast<std::int32_t>(TIME_SECS_PER_DAY);
    std::int32_t n = time_day_of_year(date) + secs / static_cast<std::int32_t>(TIME_SECS_PER_DAY);
    if (r < 0) --n;
    if (n <= 0) {
        --date->year;
        n = -n;
        while (n >= YearDays(date->year)) {
            n -= YearDays(date->year);
            --date->year;
        }
        n = YearDays(date->year) - n;
    } else {
        while (n > YearDays(date->year)) {
            n -= YearDays(date->year);
            ++date->year;
        }
    }
    SetDayOfYear(date, n);
    return r < 0 ? r + static_cast<std::int32_t>(TIME_SECS_PER_DAY) : r;
}

std::int32_t time_add_secs_signed(time_of_day* time, std::int32_t secs) {
    const int a = secs > 0 ? 1 : secs < 0 ? -1 : 0;
    const std::int32_t day = static_cast<std::int32_t>(TIME_SECS_PER_DAY);
    std::int32_t r = secs % day;
    if (r < 0) r = -r;
    int h = time->hours + a * (r / 3600);
    int m = time->minutes + a * ((r % 3600) / 60);
    int s = time->seconds + a * (r % 60);
    if (s >= 60) {
        s -= 60;
        ++m;
    } else if (s < 0) {
        s += 60;
        --m;
    }
    if (m >= 60) {
        m -= 60;
        ++h;
    } else if (m < 0) {
        m += 60;
        --h;
    }
    std::int32_t result = (secs / day) * day;
    if (h >= 24) {
        h -= 24;
        result = (secs / day + a) * day;
    } else if (h < 0) {
        h += 24;
        result = (secs / day + a) * day;
    }
    time->hours = static_cast<std::uint8_t>(h);
    time->minutes = static_cast<std::uint8_t>(m);
    time->seconds = static_cast<std::uint8_t>(s);
    return result;
}

void date_time_add_secs(time_date_time* dt, std::int32_t secs) {
    const std::int32_t rest = date_add_days(&dt->date, secs);
    const std::int32_t carry = time_add_secs_signed(&dt->time, rest);
    if (carry != 0) date_add_days(&dt->date, carry);
}

std::int32_t date_time_diff_secs(const time_date_time* from, const time_date_time* to) {
    return time_date_time_diff_secs(from, to);
}

std::int32_t date_diff_secs(const time_date* from, const time_date* to) { return time_date_diff_secs(from, to); }

std::int32_t time_diff_secs(const time_of_day* from, const time_of_day* to) { return TimeDiff(from, to); }

// ---- Seconds from 2050-01-01 00:00:00 ----

std::int32_t DateTime_DiffTo2050(const time_date* date, const time_of_day* time) {
    if (!date || !time || !time_date_is_valid(date) || !time_time_is_valid(time)) return 0;
    const time_date_time from{{2050, 1, 1}, {0, 0, 0}};
    const time_date_time to{*date, *time};
    return date_time_diff_secs(&from, &to);
}

void DateTime_From2050(std::int32_t seconds, time_date* date, time_of_day* time) {
    time_date_time dt{{2050, 1, 1}, {0, 0, 0}};
    date_time_add_secs(&dt, seconds);
    if (date) *date = dt.date;
    if (time) *time = dt.time;
}
