// The vCalendar template, the date, repeat and icon helpers and the reading
// of one parsed VEVENT or VTODO into a VcalEntry. The writer is in
// vcal_write.cpp.
#include "vcal_format.h"

#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "SimTrace.h"
#include "cldr_icon.h"
#include "os_fast_trace.h"
#include "os_mem.h"
#include "time_lib.h"
#include "versit_template.h"

// Turns the property slots of one parsed vCalendar object into a VcalEntry and holds the date,
// repeat, icon and text helpers for that step. vcal_template_build must run first: it stores each
// property's index in this table, and Raw and TextCopy find a slot's value through it.
// vcal_template_to_entry then settles kind, note type, start, texts, alarm and end in that order,
// because later steps use earlier results. UTC times are shifted by the zone given to
// vcal_zone_set, so the zone has to be set before an entry is read. The entry's texts are heap
// copies, released by vcal_entry_texts_free.
std::uint16_t vcal_prop_index[VCAL_SLOTS]{};

namespace {

// The template's slots in the order of VcalSlot, with the bytes each keeps.
// A date-time in UTC is 16 characters ("Z" last) and an alarm's value may
// carry its three empty fields after it ("...Z;;;"), so the date slots keep
// 19 bytes: with 15 the "Z" would be cut off before it is seen and a UTC
// time would read as local time.
struct SlotDef {
    const char* name;
    std::uint16_t maximum;
};
constexpr std::uint16_t kDateMax = 19;
// Row i belongs to VcalSlot value i, so a new property needs its row and its enum value at the
// same position. A row left out would still compile and leave a null name at the end. BEGIN and
// END stand twice, for the outer object and for the entry inside it.
constexpr SlotDef kSlots[VCAL_SLOTS] = {
    {"BEGIN", 10},       {"BEGIN", 10},     {"DTSTART", kDateMax},   {"DTEND", kDateMax},
    {"DESCRIPTION", 531}, {"SUMMARY", 480},  {"ATTACH", 480},         {"LOCATION", 144},
    {"DUE", kDateMax},   {"COMPLETED", 15}, {"AALARM", kDateMax},    {"DALARM", kDateMax},
    {"TZ", 15},          {"RRULE", 15},     {"STATUS", 15},          {"PRIORITY", 15},
    {"CATEGORIES", 26},  {"X-EPOCAGENDAENTRYTYPE", 26},              {"X-VLT-CAT", 26},
    {"END", 10},         {"END", 10},
};

// Signed and shared by the functions below: 4 is one hour ahead of UTC, -20 is five hours behind,
// 0 switches the shift off.
std::int32_t g_zone = 0;  // quarter hours

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Does no checking of its own: callers pass characters IsDigit has accepted, and at most four of
// them, so the sum cannot overflow.
int Digits(const char* t, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) v = v * 10 + (t[i] - '0');
    return v;
}

bool LeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, since it indexes the table; vcal_datetime_parse tests the range
// earlier in the same condition. February is answered before the table is read, so its 29 there is
// not used.
unsigned MonthDays(unsigned month, unsigned year) {
    static constexpr std::uint8_t kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2) return LeapYear(year) ? 29 : 28;
    return kDays[month - 1];
}

// A slot's raw bytes, null when it is empty.
const char* Raw(int slot, VcalSlot which) {
    std::uint8_t* raw = nullptr;
    char* params = nullptr;
    // No such value, a length of 0 and a null pointer all count as empty. Callers pass the result
    // to strlen and strcmp, so they rely on a terminated text.
    const std::uint16_t n = versit_property_raw(slot, vcal_prop_index[which], &raw, &params);
    if (n == VERSIT_NONE || n == 0 || !raw) return nullptr;
    return reinterpret_cast<const char*>(raw);
}

// A new copy of a slot's UCS-2 text, at most `max` characters; null when the
// slot has no text.
ucs2_char* TextCopy(int slot, VcalSlot which, std::uint32_t max) {
    ucs2_char* text = nullptr;
    char* params = nullptr;
    // Unlike Raw, a length of 0 with a text pointer is not refused here: the caller then gets an
    // allocated empty text.
    const std::uint16_t n = versit_property_text(slot, vcal_prop_index[which], &text, &params);
    if (n == VERSIT_NONE || !text) return nullptr;
    std::uint32_t count = 0;
    while (count < n && count < max && text[count] != 0) ++count;
    // One unit more than was counted, for the terminator. The caller owns the copy and releases it
    // with os_block_dealloc.
    auto* copy = static_cast<ucs2_char*>(os_block_alloc((count + 1) * sizeof(ucs2_char)));
    if (!copy) return nullptr;
    std::memcpy(copy, text, count * sizeof(ucs2_char));
    copy[count] = 0;
    return copy;
}

// Equal without regard to ASCII case.
bool WordIs(const char* value, const char* word) {
    for (;; ++value, ++word) {
        char a = *value, b = *word;
        if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
        if (a != b) return false;
        if (a == 0) return true;
    }
}

// A character of a dialled number; a comma is read as a pause.
bool DialChar(ucs2_char c) {
    // Lower-case p and w count, the capitals do not. A space is not included, so it ends the
    // number in vcal_call_number_take.
    return (c >= '0' && c <= '9') || c == '#' || c == '*' || c == '+' || c == 'p' || c == 'w' || c == ',';
}

// The whole value has to equal one of the words. An absent or unknown category makes the note a
// meeting, so this step cannot refuse an entry.
std::uint16_t TypeOfCategory(const char* word) {
    if (!word) return VCAL_TYPE_MEETING;
    if (WordIs(word, "CALL TO") || WordIs(word, "PHONE CALL")) return VCAL_TYPE_CALL;
    if (WordIs(word, "SPECIAL OCCASION") || WordIs(word, "ANNIVERSARY") || WordIs(word, "BIRTHDAY"))
        return VCAL_TYPE_BIRTHDAY;
    if (WordIs(word, "MISCELLANEOUS") || WordIs(word, "TODO") || WordIs(word, "EVENT")) return VCAL_TYPE_MEMO;
    if (WordIs(word, "REMINDER")) return VCAL_TYPE_REMINDER;
    return VCAL_TYPE_MEETING;
}

// Memo and reminder share one icon; a meeting gets the default.
std::uint32_t IconOfType(std::uint16_t type) {
    switch (type) {
        case VCAL_TYPE_CALL: return VCAL_ICON_CALL;
        case VCAL_TYPE_BIRTHDAY: return VCAL_ICON_BIRTHDAY;
        case VCAL_TYPE_MEMO:
        case VCAL_TYPE_REMINDER: return VCAL_ICON_REMINDER;
        default: return VCAL_ICON_APPOINTMENT;
    }
}

// The position is the status number stored in the entry, so the order must stay: "SENT" is 3,
// "DECLINED" is 7.
constexpr const char* kStatusWords[8] = {"NEEDS ACTION", "COMPLETED", "ACCEPTED", "SENT",
                                         "TENTATIVE",    "CONFIRMED", "DELEGATED", "DECLINED"};

std::uint8_t StatusOfWord(const char* word) {
    if (!word) return 0;
    // Starts at 1 because word 0 gives the same result as no match.
    for (std::uint8_t i = 1; i < 8; ++i)
        if (WordIs(word, kStatusWords[i])) return i;
    return 0;
}

std::uint8_t PriorityOfValue(const char* value) {
    if (!value) return VCAL_PRIORITY_NORMAL;
    // Compared as text, so just "1" and "3" have a meaning; "2", "10" or an absent value give
    // normal priority.
    if (std::strcmp(value, "1") == 0) return VCAL_PRIORITY_HIGH;
    if (std::strcmp(value, "3") == 0) return VCAL_PRIORITY_LOW;
    return VCAL_PRIORITY_NORMAL;
}

// The reading state of one entry: the UTC flag of the date parsed last.
struct Reader {
    int slot;
    std::uint8_t utc = 0;

    // 0 and the date-time; VCAL_BAD_DATE.
    int Date(const char* text, VcalDateTime* dt) {
        std::uint8_t flag = 0;
        // The flag is replaced on each call, also when the date is bad. The order in which
        // vcal_template_to_entry parses its dates therefore decides which one the later UTC test
        // goes by.
        const int r = vcal_datetime_parse(text, dt, &flag);
        utc = flag;
        return r;
    }
};

bool DateSet(const VcalDateTime& dt) { return dt.year != 0; }

// Releases the texts read so far, so the caller has none to free after a refusal. Other fields
// already filled keep their values.
int Refuse(VcalEntry* entry, const char* why) {
    SimTraceWritef("vCalendar entry dropped: %s", why);
    vcal_entry_texts_free(entry);
    return VCAL_REFUSED;
}

}  // namespace

// ---- Template ----

void vcal_template_build(int slot) {
    mon_trace_point(VCAL_TRACE | 0x01);
    // The indexes are global, so building a template again, in this or another slot, replaces them
    // for later reads.
    for (int i = 0; i < VCAL_SLOTS; ++i) vcal_prop_index[i] = versit_property_add(slot, kSlots[i].name, kSlots[i].maximum);
}

// ---- Dates ----

int vcal_datetime_parse(const char* text, VcalDateTime* dt, std::uint8_t* utc) {
    mon_trace_point(VCAL_TRACE | 0x02);
    // Cleared ahead of the argument check, so the caller finds 0 even after a null text.
    if (utc) *utc = 0;
    if (!text || !dt) return VCAL_BAD_DATE;
    const std::size_t whole = std::strlen(text);
    // Looks at the full text, not at the 15 characters parsed below. In "20240131T120000Z;;;" (19
    // characters) the Z is the fourth from the end; without the empty fields it is the last.
    if (utc && whole > 0) {
        const char last = text[whole - 1];
        const char fourth = whole >= 4 ? text[whole - 4] : 0;
        *utc = (last == 'Z' || last == 'z' || fourth == 'Z' || fourth == 'z') ? 1 : 0;
    }
    const std::size_t n = whole < 15 ? whole : 15;
    // Eight digits are the least a date needs, and the check keeps the loop below inside the text.
    if (n < 8) return VCAL_BAD_DATE;
    for (int i = 0; i < 8; ++i)
        if (!IsDigit(text[i])) return VCAL_BAD_DATE;
    const unsigned year = static_cast<unsigned>(Digits(text, 4));
    const unsigned month = static_cast<unsigned>(Digits(text + 4, 2));
    const unsigned day = static_cast<unsigned>(Digits(text + 6, 2));
    // Month and day 0 name no day either; 29 February only in a leap year.
    if (month < 1 || month > 12 || day < 1 || day > MonthDays(month, year)) return VCAL_BAD_DATE;
    // Works on a copy, so a failure leaves *dt as it was. A date without a time, such as
    // "20240131", keeps the hour, minute and second the caller had in *dt.
    VcalDateTime out = *dt;
    if (n > 8 && text[8] == 'T') {
        // Once a T is there the full six digits must follow: "20240131T12" is refused and not read
        // as a plain date.
        if (n < 15) return VCAL_BAD_DATE;
        for (int i = 9; i < 15; ++i)
            if (!IsDigit(text[i])) return VCAL_BAD_DATE;
        const int hour = Digits(text + 9, 2), minute = Digits(text + 11, 2), second = Digits(text + 13, 2);
        // Second 60, as in a leap second, is refused too.
        if (hour > 23 || minute > 59 || second > 59) return VCAL_BAD_DATE;
        out.hour = static_cast<std::uint8_t>(hour);
        out.minute = static_cast<std::uint8_t>(minute);
        out.second = static_cast<std::uint8_t>(second);
    }
    out.year = static_cast<std::uint16_t>(year);
    out.month = static_cast<std::uint8_t>(month);
    out.day = static_cast<std::uint8_t>(day);
    *dt = out;
    return 0;
}

int vcal_datetime_format(const VcalDateTime* dt, char* out) {
    mon_trace_point(VCAL_TRACE | 0x03);
    if (!out) return VCAL_BAD_DATE;
    // Leaves an empty text in the buffer for the error results below.
    out[0] = 0;
    if (!dt || dt->year == 0) return VCAL_BAD_DATE;
    // Eight date digits, the T, six time digits and the terminator make the 16 bytes. 31 January
    // 2024 09:05:00 gives "20240131T090500", with no Z.
    std::snprintf(out, 16, "%4d%02d%02dT%02d%02d%02d", dt->year, dt->month, dt->day, dt->hour, dt->minute,
                  dt->second);
    return 0;
}

void vcal_datetime_to_local(VcalDateTime* dt) {
    mon_trace_point(VCAL_TRACE | 0x04);
    if (!dt) return;
    time_date_time t{{dt->year, dt->month, dt->day}, {dt->hour, dt->minute, dt->second}};
    // A quarter hour is 900 seconds. With zone 8 this adds 7200 seconds, so 31 January 23:30
    // becomes 1 February 01:30; the library carries over into day, month and year.
    date_time_add_secs(&t, g_zone * 900);
    dt->year = t.date.year;
    dt->month = t.date.month;
    dt->day = t.date.day;
    dt->hour = t.time.hours;
    dt->minute = t.time.minutes;
    dt->second = t.time.seconds;
}

void vcal_zone_set(std::int32_t quarter_hours) {
    mon_trace_point(VCAL_TRACE | 0x05);
    g_zone = quarter_hours;
}

std::int32_t vcal_zone_get() {
    mon_trace_point(VCAL_TRACE | 0x06);
    return g_zone;
}

// ---- Repeats ----

std::int16_t vcal_rrule_parse(const char* value) {
    mon_trace_point(VCAL_TRACE | 0x07);
    if (!value) return VCAL_REPEAT_NONE;
    // Up to four words; a fifth counts as "four or more".
    const char* word[5]{};
    int words = 0;
    for (const char* p = value; *p && words < 5;) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        // The words are pointers into the value and are not terminated, so the tests below look at
        // leading characters alone.
        word[words++] = p;
        while (*p && *p != ' ' && *p != '\t') ++p;
    }
    if (words == 0) return VCAL_REPEAT_NONE;
    const char* w = word[0];
    // The tests run left to right and stop at the first mismatch, so a one-letter word ends at its
    // terminator and nothing after it is read.
    auto zero_or_one = [](char c) { return c == '0' || c == '1'; };
    std::int16_t interval = VCAL_REPEAT_NONE;
    if (w[0] == 'D' && zero_or_one(w[1])) {
        interval = VCAL_REPEAT_DAILY;
    } else if (w[0] == 'W' && zero_or_one(w[1])) {
        interval = VCAL_REPEAT_WEEKLY;
    } else if (w[0] == 'W' && w[1] == '2') {
        interval = VCAL_REPEAT_TWO_WEEKS;
    } else if (w[0] == 'M' && w[1] == 'D' && zero_or_one(w[2])) {
        interval = VCAL_REPEAT_MONTHLY;
    } else if (w[0] == 'M' && zero_or_one(w[1])) {
        interval = VCAL_REPEAT_MONTHLY;
    } else if (w[0] == 'Y' && (w[1] == 'M' || w[1] == 'D') && zero_or_one(w[2])) {
        interval = VCAL_REPEAT_YEARLY;
    }
    // A rule without a duration word is taken as repeating with no end.
    if (words == 1) return interval;
    if (words > 3) return VCAL_REPEAT_NONE;
    // "#0" means without end, the one duration a calendar note can hold here. "D1 #5" and "D1
    // 20241231T000000" therefore give no repeat, although the interval itself is known.
    auto no_end = [](const char* x) { return x && x[0] == '#' && x[1] == '0'; };
    if (no_end(word[1])) return interval;
    // Allows one word between interval and duration, as the weekday in "W1 MO #0", which gives
    // weekly. "W1 MO TU #0" has four words and was turned down above.
    if (word[1][0] != '#' && words == 3 && no_end(word[2])) return interval;
    return VCAL_REPEAT_NONE;
}

// ---- Icons ----

std::uint32_t vcal_icon_by_name(const char* name) {
    mon_trace_point(VCAL_TRACE | 0x08);
    const CldrIconEntry* table = cldr_icon_table;
    if (!name || !table) return 0;
    // The first entry with exactly this name wins, case included; entries without a name are
    // skipped.
    for (unsigned i = 0; i < CLDR_MAX_ICON_ENTRY_IDX; ++i)
        if (table[i].name && std::strcmp(table[i].name, name) == 0) return table[i].icon;
    return 0;
}

char* vcal_icon_name(std::uint32_t value) {
    mon_trace_point(VCAL_TRACE | 0x09);
    const CldrIconEntry* table = cldr_icon_table;
    if (!table) return nullptr;
    for (unsigned i = 0; i < CLDR_MAX_ICON_ENTRY_IDX; ++i) {
        // Takes the first named entry with this value. If the copy then fails for lack of memory
        // the result is null, the same as for an unknown value.
        if (table[i].icon != value || !table[i].name) continue;
        const std::size_t n = std::strlen(table[i].name);
        auto* copy = static_cast<char*>(os_block_alloc(static_cast<std::uint32_t>(n + 1)));
        if (copy) std::memcpy(copy, table[i].name, n + 1);
        return copy;
    }
    return nullptr;
}

// ---- Text helpers ----

int vcal_birth_year_take(ucs2_char* text, std::uint16_t* year) {
    mon_trace_point(VCAL_TRACE | 0x0A);
    if (!text) return 0;
    std::uint32_t i = 0;
    while (text[i] == ' ') ++i;
    unsigned value = 0;
    for (std::uint32_t k = 0; k < 4; ++k) {
        const ucs2_char c = text[i + k];
        // The terminator is no digit either, so a text shorter than four characters stops here
        // before anything past its end is read.
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    // Followed by a space, or alone: the writer gives the year alone to a
    // birthday without subject.
    const ucs2_char after = text[i + 4];
    if (after != ' ' && after != 0) return 0;
    if (value < 1000 || value > 2099) return 0;
    if (year) *year = static_cast<std::uint16_t>(value);
    const std::uint32_t cut = i + 4;
    std::uint32_t k = cut;
    while (text[k] != 0) ++k;
    // Moves the rest down with its terminator, hence the + 1. " 1975 Party" has i = 1 and cut = 5,
    // so 7 units move and " Party" stays.
    std::memmove(text, text + cut, (k - cut + 1) * sizeof(ucs2_char));
    return 1;
}

int vcal_call_number_take(ucs2_char* text, ucs2_char** number) {
    mon_trace_point(VCAL_TRACE | 0x0B);
    if (number) *number = nullptr;
    if (!text) return 0;
    std::uint32_t i = 0;
    while (text[i] == ' ') ++i;
    std::uint32_t n = 0;
    while (n < VCAL_NUMBER_MAX && DialChar(text[i + n])) ++n;
    if (n == 0) return 0;
    auto* out = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!out) return 0;
    // For "  12,3 Office" i is 2 and n is 4: the number becomes "12p3", one following space is
    // dropped as well and "Office" stays in the text.
    for (std::uint32_t k = 0; k < n; ++k) out[k] = text[i + k] == ',' ? ucs2_char{'p'} : text[i + k];
    out[n] = 0;
    std::uint32_t cut = i + n;
    if (text[cut] == ' ') ++cut;
    std::uint32_t k = cut;
    while (text[k] != 0) ++k;
    std::memmove(text, text + cut, (k - cut + 1) * sizeof(ucs2_char));
    // A caller that passes no pointer still gets the number cut from the text; the copy is then
    // released here.
    if (number)
        *number = out;
    else
        os_block_dealloc(out);
    return 1;
}

// ---- Reading an entry ----

int vcal_template_to_entry(int slot, VcalEntry* entry) {
    mon_trace_point(VCAL_TRACE | 0x0C);
    // Expects a zeroed entry, since fields without a property are left untouched: year 0 then
    // means no date and repeat 0 no repetition.
    if (!entry) return VCAL_REFUSED;
    Reader reader{slot};

    // Kind: the entry's BEGIN, or the object's when the entry's slot is empty.
    const char* begin = Raw(slot, VCAL_IX_BEGIN_ENTRY);
    if (!begin) begin = Raw(slot, VCAL_IX_BEGIN_OBJECT);
    if (begin && WordIs(begin, "VEVENT")) {
        entry->kind = VCAL_KIND_EVENT;
    } else if (begin && WordIs(begin, "VTODO")) {
        entry->kind = VCAL_KIND_TODO;
    } else {
        return Refuse(entry, "not a VEVENT or VTODO");
    }

    // Note type, then the icon.
    const char* category = Raw(slot, VCAL_IX_CATEGORIES);
    if (!category) category = Raw(slot, VCAL_IX_EPOC_TYPE);
    // Settled ahead of the texts, because birthdays and calls have their texts read differently.
    entry->note_type = TypeOfCategory(category);
    const char* icon = Raw(slot, VCAL_IX_VLT_CAT);
    // A given name decides even when the table does not know it: the icon is then 0, not the one
    // of the note type.
    entry->icon = icon ? vcal_icon_by_name(icon) : IconOfType(entry->note_type);

    // Start.
    if (entry->kind == VCAL_KIND_EVENT) {
        bool found = false;
        // The first value that parses becomes the start, so an event with nothing but an alarm
        // starts at its alarm. A bad date here just moves the search on.
        for (VcalSlot which : {VCAL_IX_DTSTART, VCAL_IX_AALARM, VCAL_IX_DALARM, VCAL_IX_DTEND}) {
            const char* value = Raw(slot, which);
            if (value && reader.Date(value, &entry->start) == 0) {
                found = true;
                break;
            }
        }
        if (!found) return Refuse(entry, "an event without a usable date");
    } else if (const char* due = Raw(slot, VCAL_IX_DUE)) {
        // A to-do may lack DUE and then keeps start year 0, but a DUE that is present has to be
        // valid.
        if (reader.Date(due, &entry->start) != 0) return Refuse(entry, "a to-do with a bad DUE");
    }

    // Texts: the description first, then the subject before it.
    bool year_from_start = false;
    // The order fills the fields: the description goes to text1 and moves to text2 when a summary
    // follows. An entry with a description alone thus shows it as its subject.
    for (VcalSlot which : {VCAL_IX_DESCRIPTION, VCAL_IX_SUMMARY}) {
        ucs2_char* text = TextCopy(slot, which, VCAL_TEXT_MAX);
        if (!text) continue;
        if (entry->note_type == VCAL_TYPE_BIRTHDAY) {
            if (!vcal_birth_year_take(text, &entry->birth_year) && !year_from_start) {
                // Set so that the second text cannot repeat this step: start.year is 2002 by then
                // and would be stored as the birth year.
                year_from_start = true;
                entry->birth_year = entry->start.year;
                entry->start.year = 2002;
            }
        } else if (entry->note_type == VCAL_TYPE_CALL) {
            ucs2_char* number = nullptr;
            vcal_call_number_take(text, &number);
            // The first number found stays, which is the description's if both texts have one. The
            // second is cut from its text too, then freed.
            if (number && !entry->text3)
                entry->text3 = number;
            else if (number)
                os_block_dealloc(number);
        }
        if (which == VCAL_IX_DESCRIPTION) {
            entry->text1 = text;
        } else {
            entry->text2 = entry->text1;
            entry->text1 = text;
        }
    }

    // Location.
    if (entry->note_type != VCAL_TYPE_CALL) {
        // Calls are left out because their text3 holds the number, which would be overwritten and
        // lost.
        if (ucs2_char* location = TextCopy(slot, VCAL_IX_LOCATION, VCAL_LOCATION_MAX)) {
            entry->text3 = location;
        }
    }

    // Alarm.
    const char* aalarm = Raw(slot, VCAL_IX_AALARM);
    const char* dalarm = Raw(slot, VCAL_IX_DALARM);
    if (aalarm || dalarm) {
        // The audible alarm wins when both are given. Its date must be valid even if the start
        // came from DTSTART and did not need it.
        entry->alarm_kind = aalarm ? VCAL_ALARM_AUDIBLE : VCAL_ALARM_DISPLAY;
        if (reader.Date(aalarm ? aalarm : dalarm, &entry->alarm) != 0) return Refuse(entry, "a bad alarm time");
    }

    // End.
    if (const char* end = Raw(slot, VCAL_IX_DTEND)) {
        if (reader.Date(end, &entry->end) != 0) return Refuse(entry, "a bad DTEND");
    }

    entry->priority = PriorityOfValue(Raw(slot, VCAL_IX_PRIORITY));
    entry->status = StatusOfWord(Raw(slot, VCAL_IX_STATUS));

    // UTC times to local time.
    if (reader.utc && g_zone != 0) {
        // Dates still at year 0 are skipped, as shifting them would turn "not set" into a date.
        for (VcalDateTime* dt : {&entry->start, &entry->alarm, &entry->end})
            if (DateSet(*dt)) vcal_datetime_to_local(dt);
    }

    if (const char* rule = Raw(slot, VCAL_IX_RRULE)) entry->repeat = vcal_rrule_parse(rule);
    return 0;
}

// ---- Texts ----

void vcal_entry_texts_free(VcalEntry* entry) {
    mon_trace_point(VCAL_TRACE | 0x0D);
    if (!entry) return;
    for (ucs2_char** text : {&entry->text1, &entry->text2, &entry->text3}) {
        // The pointers are nulled so that a second call, for instance vcal_entry_clear after a
        // refusal, finds nothing to free.
        if (*text) os_block_dealloc(*text);
        *text = nullptr;
    }
}

void vcal_entry_clear(VcalEntry* entry) {
    mon_trace_point(VCAL_TRACE | 0x0E);
    if (!entry) return;
    vcal_entry_texts_free(entry);
    // Dates, types and the other fields keep their old values; an entry meant for
    // vcal_template_to_entry still has to be zeroed.
    entry->reference = 0;
}
