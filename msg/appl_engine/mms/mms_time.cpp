/*
 * Converts between the two time scales through the calendar fields of the local date, so both
 * directions depend on the platform's time zone.
 */
#include "mms_time.h"

#include <ctime>

#include "time_lib.h"

std::uint32_t mms_time_from_unix(std::uint32_t unix_time) {
    const std::time_t when = static_cast<std::time_t>(unix_time);
    std::tm local{};
    if (!localtime_r(&when, &local)) return 0;
    // tm_year counts from 1900 and tm_mon from 0: March 2024 arrives as 124 and 2 and is passed on
    // as 2024 and 3.
    const time_date date{static_cast<std::uint16_t>(local.tm_year + 1900), static_cast<std::uint8_t>(local.tm_mon + 1),
                         static_cast<std::uint8_t>(local.tm_mday)};
    const time_of_day time{static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min),
                           static_cast<std::uint8_t>(local.tm_sec)};
    return time_date_time_to_secs(&time, &date, nullptr);
}

std::uint32_t mms_time_to_unix(std::uint32_t phone_time) {
    time_of_day time{};
    time_date date{};
    time_secs_to_date_time(phone_time, &time, &date);
    std::tm local{};
    local.tm_year = date.year - 1900;
    local.tm_mon = date.month - 1;
    local.tm_mday = date.day;
    local.tm_hour = time.hours;
    local.tm_min = time.minutes;
    local.tm_sec = time.seconds;
    // -1: whether summer time applies is the platform's to say; a fixed 0
    // would move every summer date by an hour on each conversion.
    local.tm_isdst = -1;
    // mktime reads the fields as local time; its failure value of -1 comes back as 0xFFFFFFFF.
    return static_cast<std::uint32_t>(std::mktime(&local));
}
