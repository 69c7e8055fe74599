// Text ids of texts that have no id of their own elsewhere: the clock and
// date formats, the separators and the am/pm words, and later such texts of
// other subsystems.
//
// They come from one project-wide range, 3227 to 3237 (0x0C9B to 0x0CA5),
// which is clear of every id the phone software names. The language pack
// generator (tools/ppmgen) owns the range and holds the texts; take the next
// free id here and add its English text there.
#pragma once

#include <cstdint>

constexpr std::uint16_t TEXT_OWN_RANGE_FIRST = 3227;
constexpr std::uint16_t TEXT_OWN_RANGE_LAST = 3237;

// Clock format of the language: 'h' as its second character selects the
// 12-hour clock.
constexpr std::uint16_t TXT_CLOCK_FORMAT = 3227;
// Hour form: beginning with 'h' or 'H', hours are written with two digits.
constexpr std::uint16_t TXT_HOUR_FORMAT = 3228;
constexpr std::uint16_t TXT_TIME_SEPARATOR = 3229;
constexpr std::uint16_t TXT_TIME_AM = 3230;
constexpr std::uint16_t TXT_TIME_PM = 3231;
// Date format of the language, e.g. "MM/DD/YYYY": the order of its fields
// and its separator give the default date order and separator. It is the
// phone's own date format text (outside the range).
constexpr std::uint16_t TXT_DATE_FORMAT = 1839;
// The security information of a page: the text for no information, and
// three lists of the texts of the security details, their entries separated
// by '|' (coreBrowser's rzx_secinfo_ujx.h gives their order): the texts of
// the security levels, the labels, and the formats of the dates, key
// strengths and encryptions.
constexpr std::uint16_t TXT_SECINFO_NONE = 3233;
constexpr std::uint16_t TXT_SECINFO_LEVELS = 3234;
constexpr std::uint16_t TXT_SECINFO_LABELS = 3235;
constexpr std::uint16_t TXT_SECINFO_FORMATS = 3236;
// The idle screen's soft key that opens the menu of item 0x0886.
constexpr std::uint16_t TXT_MENU_SOFT_KEY = 3237;
// The browser's notes of script errors, entries separated by '|' (the
// browser's application services give their order): a function the unit
// does not have, a library function that does not exist, a unit that cannot
// be verified, a unit that could not be loaded, a script that is not
// compiled.
constexpr std::uint16_t TXT_SCRIPT_NOTES = 3232;
// The range is full.
