// Text ids of texts that have no id of their own elsewhere: the clock and
// date formats, the separators and the am/pm words, the main menu's entries
// and later such texts of other subsystems.
//
// They come from project-wide ranges, each clear of every id the phone
// software names (singly, as a range or as a base with an offset), inside
// the 3256 texts a language of the pack holds (ids 176 to 3431; 3238 on are
// the help texts). The phone names most of the language's ids, so the free
// gaps are small:
// - 3227 to 3237 (0x0C9B to 0x0CA5), the first, which is full;
// - 2523 to 2529 (0x09DB to 0x09E1), the second, after the security
//   query's prompts (2522), which is full;
// - 3224 and 3225, the third (below), which is full;
// - 1852 to 1858 (0x073C to 0x0742), the fourth, between the supplementary
//   services' texts 1851 and 1859, which is full;
// - 2402 to 2407 (0x0962 to 0x0967), the fifth, which is full;
// - 3171 to 3176 (0x0C63 to 0x0C68), the sixth, below the settings list's
//   text 3177.
// Not 2684 to 2709: the SMS store's templates folder and built-in text
// templates are the phone's texts 0x0A89 to 0x0A92 and 0x0A94.
// TEXT_OWN_RANGES lists them all. The language pack generator
// (tools/ppmgen) holds the texts; take the next free id of the sixth range
// here (the last line of the menu's ids says which) and add its English
// text there, and its translation where a language has one.
#pragma once

#include <cstdint>

constexpr std::uint16_t TEXT_OWN_RANGE_FIRST = 3227;
constexpr std::uint16_t TEXT_OWN_RANGE_LAST = 3237;
constexpr std::uint16_t TEXT_OWN_RANGE2_FIRST = 2523;
constexpr std::uint16_t TEXT_OWN_RANGE2_LAST = 2529;
constexpr std::uint16_t TEXT_OWN_RANGE4_FIRST = 1852;
constexpr std::uint16_t TEXT_OWN_RANGE4_LAST = 1858;
constexpr std::uint16_t TEXT_OWN_RANGE5_FIRST = 2402;
constexpr std::uint16_t TEXT_OWN_RANGE5_LAST = 2407;
constexpr std::uint16_t TEXT_OWN_RANGE6_FIRST = 3171;
constexpr std::uint16_t TEXT_OWN_RANGE6_LAST = 3176;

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
constexpr std::uint16_t TXT_MENU_MESSAGES = 2523;
constexpr std::uint16_t TXT_MENU_CONTACTS = 2524;
constexpr std::uint16_t TXT_MENU_CALLS = 2525;
constexpr std::uint16_t TXT_MENU_SETTINGS = 2526;
constexpr std::uint16_t TXT_MENU_TOOLS = 2527;
constexpr std::uint16_t TXT_MENU_BROWSER = 2528;
constexpr std::uint16_t TXT_MENU_JAVA = 2529;
constexpr std::uint16_t TXT_MENU_JAVA_APPLICATIONS = 1852;
constexpr std::uint16_t TXT_MENU_JAVA_EMAIL = 1853;
constexpr std::uint16_t TXT_MENU_JAVA_SETTINGS = 1854;
constexpr std::uint16_t TXT_MENU_OFF = 1855;
constexpr std::uint16_t TXT_MENU_ON = 1856;
constexpr std::uint16_t TXT_MENU_NOTE_INVALID = 1857;
constexpr std::uint16_t TXT_MENU_NOTE_HIDDEN = 1858;
// The supplementary services' rows under Settings that no text of the
// phone's names (the service names are the result titles' texts, the
// own number and CUG labels the application's).
constexpr std::uint16_t TXT_MENU_SS_CANCEL_ALL = 2402;
constexpr std::uint16_t TXT_MENU_SS_BARRING = 2403;
constexpr std::uint16_t TXT_MENU_SS_PASSWORD = 2404;
constexpr std::uint16_t TXT_MENU_SS_ACTIVATE = 2405;
constexpr std::uint16_t TXT_MENU_SS_CANCEL = 2406;
constexpr std::uint16_t TXT_MENU_SS_STATUS = 2407;
constexpr std::uint16_t TXT_MENU_SS_NETWORK_DEFAULT = 3171;
constexpr std::uint16_t TXT_MENU_SS_PREFERENTIAL = 3172;
// Where a divert goes: the mailbox of the divert type, a recent number
// (the application puts the number or its name in), another number.
constexpr std::uint16_t TXT_MENU_SS_TO_MAILBOX = 3173;
constexpr std::uint16_t TXT_MENU_SS_RECENT = 3174;
constexpr std::uint16_t TXT_MENU_SS_TO_OTHER = 3175;
// Next free id: 3176.

// A third range, 3224 and 3225, below the first and clear of every id the
// phone software names: the prompts of the universal PIN and its unblocking
// code (the security code query's sec_query.h names them).
constexpr std::uint16_t TEXT_OWN_RANGE3_FIRST = 3224;
constexpr std::uint16_t TEXT_OWN_RANGE3_LAST = 3225;

struct TextIdRange {
    std::uint16_t first;
    std::uint16_t last;
};
// Every own range, in the order above.
constexpr TextIdRange TEXT_OWN_RANGES[] = {
    {TEXT_OWN_RANGE_FIRST, TEXT_OWN_RANGE_LAST},   {TEXT_OWN_RANGE2_FIRST, TEXT_OWN_RANGE2_LAST},
    {TEXT_OWN_RANGE3_FIRST, TEXT_OWN_RANGE3_LAST}, {TEXT_OWN_RANGE4_FIRST, TEXT_OWN_RANGE4_LAST},
    {TEXT_OWN_RANGE5_FIRST, TEXT_OWN_RANGE5_LAST}, {TEXT_OWN_RANGE6_FIRST, TEXT_OWN_RANGE6_LAST},
};

// Whether `id` is one of the own ids.
constexpr bool text_id_is_own(unsigned id) {
    for (const TextIdRange& r : TEXT_OWN_RANGES)
        if (id >= r.first && id <= r.last) return true;
    return false;
}

// The own ranges lie before the help texts and apart from each other; every
// id above but the phone's date format is in one of them, each once.
constexpr bool text_own_ranges_sound() {
    for (const TextIdRange& r : TEXT_OWN_RANGES) {
        if (r.first < 176 || r.last < r.first || r.last >= 3238) return false;
        for (const TextIdRange& o : TEXT_OWN_RANGES)
            if (&o != &r && o.first <= r.last && r.first <= o.last) return false;
    }
    return true;
}
static_assert(text_own_ranges_sound(), "an own range outside the language's texts or over another");
constexpr std::uint16_t TEXT_OWN_IDS[] = {
    TXT_CLOCK_FORMAT, TXT_HOUR_FORMAT, TXT_TIME_SEPARATOR, TXT_TIME_AM, TXT_TIME_PM, TXT_SECINFO_NONE,
    TXT_SECINFO_LEVELS, TXT_SECINFO_LABELS, TXT_SECINFO_FORMATS, TXT_MENU_SOFT_KEY, TXT_SCRIPT_NOTES,
    TXT_MENU_MESSAGES, TXT_MENU_CONTACTS, TXT_MENU_CALLS, TXT_MENU_SETTINGS, TXT_MENU_TOOLS, TXT_MENU_BROWSER,
    TXT_MENU_JAVA, TXT_MENU_JAVA_APPLICATIONS, TXT_MENU_JAVA_EMAIL, TXT_MENU_JAVA_SETTINGS, TXT_MENU_OFF,
    TXT_MENU_ON, TXT_MENU_NOTE_INVALID, TXT_MENU_NOTE_HIDDEN, TXT_MENU_SS_CANCEL_ALL, TXT_MENU_SS_BARRING,
    TXT_MENU_SS_PASSWORD, TXT_MENU_SS_ACTIVATE, TXT_MENU_SS_CANCEL, TXT_MENU_SS_STATUS, TXT_MENU_SS_NETWORK_DEFAULT,
    TXT_MENU_SS_PREFERENTIAL, TXT_MENU_SS_TO_MAILBOX, TXT_MENU_SS_RECENT, TXT_MENU_SS_TO_OTHER};
constexpr bool text_own_ids_sound() {
    for (std::uint16_t id : TEXT_OWN_IDS) {
        if (!text_id_is_own(id)) return false;
        unsigned same = 0;
        for (std::uint16_t other : TEXT_OWN_IDS) same += other == id;
        if (same != 1) return false;
    }
    return !text_id_is_own(TXT_DATE_FORMAT);
}
static_assert(text_own_ids_sound(), "an id above outside the own ranges, or two names of one id");
