#include "inbox_parse.h"

#include <cstring>

bool InboxSi_Parse(const std::uint8_t*, std::uint32_t, InboxSi* si) {
    if (si) std::memset(si, 0, sizeof *si);
    return false;
}

bool InboxSl_Parse(const std::uint8_t*, std::uint32_t, InboxSl* sl) {
    if (sl) std::memset(sl, 0, sizeof *sl);
    return false;
}

std::int32_t DateTime_NowSeconds() { return 0; }
void DateTime_FromSeconds(std::int32_t, time_date* date, time_of_day* time) {
    if (date) *date = time_date{2050, 1, 1};
    if (time) *time = time_of_day{0, 0, 0};
}
void DateTime_TimeOfDay(std::int32_t, time_of_day* time) {
    if (time) *time = time_of_day{0, 0, 0};
}
InboxDate INBOXServer_Now() { return InboxDate{1, 1, 2050, 0, 0, 0, 0}; }
std::int32_t DateTime_DiffTo2050(const time_date*, const time_of_day*) { return 0; }
bool DateTime_WeekNumber(const time_date*, std::uint8_t* week) {
    if (week) *week = 1;
    return false;
}
bool DateTime_IsLeapYear(std::uint16_t) { return false; }
bool DateTime_DateIsValid(const time_date*) { return false; }
bool DateTime_TimeIsValid(const time_of_day*) { return false; }
std::uint8_t DateTime_DayOfWeek(const time_date*) { return 0; }
std::uint16_t DateTime_DayOfYear(const time_date*) { return 1; }
