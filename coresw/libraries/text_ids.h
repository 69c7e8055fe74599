// Text ids of texts that have no id of their own elsewhere: the clock and
// date formats, the separators and the am/pm words, the main menu's entries
// and later such texts of other subsystems.
//
// They come from two project-wide ranges, both clear of every id the phone
// software names, inside the 3256 texts a language of the pack holds (ids
// 176 to 3431; 3238 on are the help texts):
// - 3227 to 3237 (0x0C9B to 0x0CA5), the first, which is full;
// - 2684 to 2709 (0x0A7C to 0x0A95), the second, between the message
//   centre's address text (2683) and the message tones' names (2710 on).
// The language pack generator (tools/ppmgen) holds the texts; take the next
// free id of the second range here (the last line says which) and add its
// English text there, and its translation where a language has one.
#pragma once

#include <cstdint>

constexpr std::uint16_t TEXT_OWN_RANGE_FIRST = 3227;
constexpr std::uint16_t TEXT_OWN_RANGE_LAST = 3237;
constexpr std::uint16_t TEXT_OWN_RANGE2_FIRST = 2684;
constexpr std::uint16_t TEXT_OWN_RANGE2_LAST = 2709;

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
// The first range is full.

// The menu server's own tree until the applications bring their texts: the
// main menu's entries (the idle soft key's menu shares Contacts and Calls),
// the Java entry's rows that have no text of the Java applications, the
// toolkit confirmation's choices and the two notes of number entry (a
// number that names no item, one that names a hidden item). The others are
// the phone's own: "Select" 2776, the Java menu's categories 1340, 746 and
// 750, the toolkit's 2542 and 2547.
constexpr std::uint16_t TXT_MENU_MESSAGES = 2684;
constexpr std::uint16_t TXT_MENU_CONTACTS = 2685;
constexpr std::uint16_t TXT_MENU_CALLS = 2686;
constexpr std::uint16_t TXT_MENU_SETTINGS = 2687;
constexpr std::uint16_t TXT_MENU_TOOLS = 2688;
constexpr std::uint16_t TXT_MENU_BROWSER = 2689;
constexpr std::uint16_t TXT_MENU_JAVA = 2690;
constexpr std::uint16_t TXT_MENU_JAVA_APPLICATIONS = 2691;
constexpr std::uint16_t TXT_MENU_JAVA_EMAIL = 2692;
constexpr std::uint16_t TXT_MENU_JAVA_SETTINGS = 2693;
constexpr std::uint16_t TXT_MENU_OFF = 2694;
constexpr std::uint16_t TXT_MENU_ON = 2695;
constexpr std::uint16_t TXT_MENU_NOTE_INVALID = 2696;
constexpr std::uint16_t TXT_MENU_NOTE_HIDDEN = 2697;
// The supplementary services' rows under Settings that no text of the
// phone's names (the service names are the result titles' texts, the
// own number and CUG labels the application's).
constexpr std::uint16_t TXT_MENU_SS_CANCEL_ALL = 2698;
constexpr std::uint16_t TXT_MENU_SS_BARRING = 2699;
constexpr std::uint16_t TXT_MENU_SS_PASSWORD = 2700;
constexpr std::uint16_t TXT_MENU_SS_ACTIVATE = 2701;
constexpr std::uint16_t TXT_MENU_SS_CANCEL = 2702;
constexpr std::uint16_t TXT_MENU_SS_STATUS = 2703;
constexpr std::uint16_t TXT_MENU_SS_NETWORK_DEFAULT = 2704;
constexpr std::uint16_t TXT_MENU_SS_PREFERENTIAL = 2705;
// Where a divert goes: the mailbox of the divert type, a recent number
// (the application puts the number or its name in), another number.
constexpr std::uint16_t TXT_MENU_SS_TO_MAILBOX = 2706;
constexpr std::uint16_t TXT_MENU_SS_RECENT = 2707;
constexpr std::uint16_t TXT_MENU_SS_TO_OTHER = 2708;
// Next free id: 2709.

// A third range, 3224 and 3225, below the first and clear of every id the
// phone software names: the prompts of the universal PIN and its unblocking
// code (the security code query's sec_query.h names them).
constexpr std::uint16_t TEXT_OWN_RANGE3_FIRST = 3224;
constexpr std::uint16_t TEXT_OWN_RANGE3_LAST = 3225;
