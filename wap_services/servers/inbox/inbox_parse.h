// The service inbox's document readers: service indications
// ("application/vnd.wap.sic", SI 1.0) and service loadings
// ("application/vnd.wap.slc", SL 1.0) in WBXML, decoded into the store's
// records; and the date and time helpers of the inbox (shared with the
// calendar), which count signed seconds from 2050-01-01 00:00:00.
//
// The documents come from outside: they are read within their length, and a
// document that is not a valid SI or SL is answered false, never a crash.
#pragma once

#include <cstdint>

#include "inbox_lib.h"
#include "time_lib.h"

// True when the document is a valid SI: the record (zeroed first) holds the
// action, dates, href, si-id, text and item class, each string a new block
// or null when absent. False frees whatever was collected.
bool InboxSi_Parse(const std::uint8_t* data, std::uint32_t length, InboxSi* si);
// True when the document is a valid SL: the record (zeroed first) holds the
// action and the URL (null when the document has none).
bool InboxSl_Parse(const std::uint8_t* data, std::uint32_t length, InboxSl* sl);

// The current time in seconds relative to 2050-01-01 00:00:00 (negative
// before it).
std::int32_t DateTime_NowSeconds();
// The date and time `seconds` after 2050-01-01 00:00:00.
void DateTime_FromSeconds(std::int32_t seconds, time_date* date, time_of_day* time);
// Only the time of day of it.
void DateTime_TimeOfDay(std::int32_t seconds, time_of_day* time);
// The current date and time as an inbox date.
InboxDate INBOXServer_Now();
// DateTime_DiffTo2050 and DateTime_From2050 live beside the date library
// (time_lib.h).
// The ISO 8601 week number (1 to 53); false for a date without a valid day
// of the week.
bool DateTime_WeekNumber(const time_date* date, std::uint8_t* week);
bool DateTime_IsLeapYear(std::uint16_t year);
// Years 1982 to 2117, months 1 to 12, days within the month.
bool DateTime_DateIsValid(const time_date* date);
bool DateTime_TimeIsValid(const time_of_day* time);
// 0 Monday to 6 Sunday.
std::uint8_t DateTime_DayOfWeek(const time_date* date);
// 1 for 1 January.
std::uint16_t DateTime_DayOfYear(const time_date* date);
