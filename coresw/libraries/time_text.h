// Times of day and dates as texts in the current language's digits and
// separators, the language's default clock and date formats, and the user's
// clock and date format settings.
#pragma once

#include <cstdint>

#include "ucs2.h"

// Packed time: hours in bits 7..0, minutes 15..8, seconds 23..16.
// Packed date: year in bits 15..0, month 23..16, day 31..24.
constexpr std::uint8_t TIME_CLOCK_DEFAULT = 1;
constexpr std::uint8_t TIME_CLOCK_24 = 2;
constexpr std::uint8_t TIME_CLOCK_12 = 3;

constexpr std::uint8_t DATE_ORDER_DMY = 0;
constexpr std::uint8_t DATE_ORDER_MDY = 1;
constexpr std::uint8_t DATE_ORDER_YMD = 2;
constexpr std::uint8_t DATE_ORDER_DEFAULT = 3;
constexpr std::uint8_t DATE_ORDER_DMY_NAMED = 16;  // prints like DMY
constexpr std::uint8_t DATE_ORDER_MDY_NAMED = 17;  // prints like MDY

constexpr std::uint8_t DATE_SEP_DOT = 0;
constexpr std::uint8_t DATE_SEP_SLASH = 4;
constexpr std::uint8_t DATE_SEP_DASH = 8;
constexpr std::uint8_t DATE_SEP_SPACE = 32;

// Units a text of these formatters needs at most (when the caller lets them
// allocate it).
constexpr std::uint32_t TIME_TEXT_UNITS = 40;
constexpr std::uint32_t DATE_TEXT_UNITS = 16;

// `text` null: a new text is allocated (phone memory, freed by the caller).
ucs2_char* time_text_format(std::uint32_t packed_time, ucs2_char* text, std::uint8_t clock_format,
                            bool with_seconds, bool with_am_pm);
ucs2_char* date_text_format(std::uint32_t packed_date, ucs2_char* text, std::uint8_t order,
                            std::uint8_t separator);
void time_clock_format_default(std::uint8_t* format);
void date_format_default(std::uint8_t* order, std::uint8_t* separator);

// The settings record (20 bytes): 0 done, 1 failed.
constexpr std::uint32_t TIME_SETTINGS_ITEM = 0x00370000;
int time_format_setting_read(std::uint8_t bytes[3]);
int time_format_setting_write(const std::uint8_t bytes[3]);
int date_format_setting_read(std::uint8_t bytes[5]);
int date_format_setting_write(const std::uint8_t bytes[5]);
int time_setting_byte_read(std::uint8_t* byte);
int time_setting_byte_write(std::uint8_t byte);
int time_setting_pair_read(std::uint32_t* first, std::uint32_t* second);
int time_setting_pair_write(std::uint32_t first, std::uint32_t second);
// Byte 8, where the date and time came from: 0 never set, 1 set by the
// user, 2 entry refused at start-up, 3 set from the network. The write
// changes only that byte of an existing record: 1 when there is none.
constexpr std::uint8_t TIME_SOURCE_NEVER_SET = 0;
constexpr std::uint8_t TIME_SOURCE_USER = 1;
constexpr std::uint8_t TIME_SOURCE_REFUSED = 2;
constexpr std::uint8_t TIME_SOURCE_NETWORK = 3;
int time_source_read(std::uint8_t* source);
int time_source_write(std::uint8_t source);
