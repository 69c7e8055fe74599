/*
 * Builds the texts of a multipart editor line (start value, blank form, lowest and highest value,
 * separators) from a date, a time or a caller's number template, and turns the edited text back
 * into numbers. Dates and times use two-digit parts, and years of two or four digits, so their
 * parsers read at fixed offsets. Numbers are split at their separators instead. For them
 * mp_number_editor_build must run first: it fills the MultipartLimits that mp_number_live_check
 * updates after edits and mp_number_accept applies to the final text.
 */
#include "multipart_edit.h"

#include <cstring>

#include "time_lib.h"

namespace {

// Marks a number part without a value; the builder shows it as spaces. Largest stops at 0xFFFE, so
// a wrapped part cannot turn into this mark.
constexpr std::uint16_t kEmptyPart = 0xFFFF;

// A small writer into a field of MP_FIELD_UNITS units that never overruns.
struct Writer {
    ucs2_char* out;
    unsigned size = 0;
    explicit Writer(ucs2_char* o) : out(o) { out[0] = 0; }
    void put(ucs2_char c) {
        // One unit stays reserved for the terminator, which is rewritten after each character. The
        // field is thus a valid string at any moment, and characters that no longer fit are
        // dropped.
        if (size + 1 < MP_FIELD_UNITS) {
            out[size++] = c;
            out[size] = 0;
        }
    }
    // Fills from the right and keeps the low `count` digits: 7 in two digits gives "07", 123 gives
    // "23".
    void digits(unsigned value, unsigned count) {
        ucs2_char tmp[MP_FIELD_UNITS];
        if (count > MP_FIELD_UNITS) count = MP_FIELD_UNITS;
        for (unsigned i = 0; i < count; ++i) {
            tmp[count - 1 - i] = static_cast<ucs2_char>('0' + value % 10);
            value /= 10;
        }
        for (unsigned i = 0; i < count; ++i) put(tmp[i]);
    }
    void text(const char* s) {
        while (*s) put(static_cast<ucs2_char>(*s++));
    }
    void repeat(ucs2_char c, unsigned n) {
        for (unsigned i = 0; i < n; ++i) put(c);
    }
};

bool IsDigit(ucs2_char c) { return c >= '0' && c <= '9'; }

// A null text counts as empty, which lets Split and mp_copy_bounded take null pointers.
unsigned Length(const ucs2_char* s) {
    unsigned n = 0;
    while (s && s[n]) ++n;
    return n;
}

// The number in `count` characters from `at`; characters that are not
// digits are skipped, the text's end stops the reading.
unsigned NumberAt(const ucs2_char* text, unsigned at, unsigned count) {
    // A blank part and a typed zero both read as 0: " 7" gives 7, "  " gives 0. A start beyond the
    // text's end gives 0 too.
    const unsigned length = Length(text);
    unsigned value = 0;
    for (unsigned i = at; i < at + count && i < length; ++i)
        if (IsDigit(text[i])) value = value * 10 + static_cast<unsigned>(text[i] - '0');
    return value;
}

// With a null or empty separator list nothing separates, so Split returns the whole text as one
// part.
bool IsSeparator(ucs2_char c, const ucs2_char* separators) {
    for (unsigned i = 0; separators && separators[i]; ++i)
        if (separators[i] == c) return true;
    return false;
}

// A part of a text: its start, length and the separator after it (0 at the end).
struct Part {
    unsigned start;
    unsigned length;
    ucs2_char separator;
};
// Splits at separator characters; empty runs are not parts.
unsigned Split(const ucs2_char* text, const ucs2_char* separators, Part parts[MP_MAX_PARTS]) {
    // "12::30" split at ':' gives {0, 2, ':'} and {4, 2, 0}. Once MP_MAX_PARTS parts are found the
    // rest of the text is ignored, which keeps `parts` within its bounds.
    const unsigned length = Length(text);
    unsigned count = 0;
    unsigned p = 0;
    while (p < length && count < MP_MAX_PARTS) {
        unsigned e = p;
        while (e < length && !IsSeparator(text[e], separators)) ++e;
        if (e > p) parts[count++] = {p, e - p, e < length ? text[e] : ucs2_char{0}};
        p = e + 1;
    }
    return count;
}

// The highest value a part of that width can show: 2 digits give 99. Five digits would give 99999,
// which does not fit the 16-bit values, so the result is capped.
unsigned Largest(unsigned digits) {
    unsigned v = 0;
    for (unsigned i = 0; i < digits && i < 5; ++i) v = v * 10 + 9;
    return v > 0xFFFE ? 0xFFFE : v;
}

}  // namespace

// `units` counts the terminator and must be at least 1, because even a refusal writes dst[0]. A
// text that is too long leaves dst empty instead of cut short; a null source copies as an empty
// text and succeeds.
bool mp_copy_bounded(ucs2_char* dst, const ucs2_char* src, unsigned units) {
    const unsigned n = Length(src);
    if (n + 1 > units) {
        dst[0] = 0;
        return false;
    }
    for (unsigned i = 0; i < n; ++i) dst[i] = src[i];
    dst[n] = 0;
    return true;
}

// ---- Dates ----

std::uint8_t mp_date_layout(std::uint8_t date_format, std::uint8_t order) {
    switch (date_format) {
    // Order 2 puts the year first in a full date; without its year that leaves month before day,
    // hence the same layout as order 1.
    case 0: return order == 1 || order == 2 ? MP_LAYOUT_MD : MP_LAYOUT_DM;
    case 1:
        if (order == 1 || order == 0x11) return MP_LAYOUT_MDY;
        return order == 2 ? MP_LAYOUT_YMD : MP_LAYOUT_DMY;
    case 2:
    case 3: return MP_LAYOUT_YEAR;
    default: return MP_LAYOUT_BAD;
    }
}

ucs2_char mp_date_separator(std::uint8_t code) {
    switch (code) {
    case 4: return '/';
    case 8: return '-';
    case 0x20: return ' ';
    default: return '.';
    }
}

// The block is cleared first, so a refused format leaves it empty, with `*layout` set to
// MP_LAYOUT_BAD. On success the caller has to keep `*layout` and the same year_digits for
// mp_date_parse, which finds the parts by them.
bool mp_date_editor_build(MultipartEditorBlock* b, std::uint8_t date_format, std::uint8_t order,
                          std::uint8_t separator_code, std::uint8_t year_digits, const MultipartDate& d,
                          std::uint8_t* layout) {
    std::memset(b, 0, sizeof *b);
    *layout = mp_date_layout(date_format, order);
    if (*layout == MP_LAYOUT_BAD) return false;
    const ucs2_char s = mp_date_separator(separator_code);
    const unsigned yd = year_digits == 2 ? 2 : 4;
    const unsigned year = yd == 2 ? d.year % 100 : d.year % 10000;
    const char* ymin = yd == 2 ? "00" : "2002";
    const char* ymax = yd == 2 ? "99" : "2101";
    Writer v(b->value), lo(b->minimum), hi(b->maximum);
    // Each call extends value, minimum and maximum together, so the three texts keep their parts
    // and separators at the same positions.
    auto two = [&](unsigned value, const char* min, const char* max, bool sep) {
        v.digits(value, 2), lo.text(min), hi.text(max);
        if (sep) v.put(s), lo.put(s), hi.put(s);
    };
    auto yr = [&](bool sep) {
        v.digits(year, yd), lo.text(ymin), hi.text(ymax);
        if (sep) v.put(s), lo.put(s), hi.put(s);
    };
    // Where the year starts: behind two two-digit parts and their separators, as in "24.12.2024",
    // unless the layout puts it first.
    unsigned year_at = 6;
    switch (*layout) {
    case MP_LAYOUT_MD: two(d.month, "01", "12", true), two(d.day, "01", "31", false); break;
    case MP_LAYOUT_DM: two(d.day, "01", "31", true), two(d.month, "01", "12", false); break;
    case MP_LAYOUT_MDY: two(d.month, "01", "12", true), two(d.day, "01", "31", true), yr(false); break;
    case MP_LAYOUT_YMD:
        yr(true), two(d.month, "01", "12", true), two(d.day, "01", "31", false);
        year_at = 0;
        break;
    case MP_LAYOUT_DMY: two(d.day, "01", "31", true), two(d.month, "01", "12", true), yr(false); break;
    default:  // the year-only formats, always with four digits
        if (date_format == 3) v.repeat(' ', 4);
        else v.digits(d.year % 10000, 4);
        lo.text("1000"), hi.text("2101");
        year_at = 0;
        break;
    }
    std::memcpy(b->templ, b->value, sizeof b->value);
    // Digits become zeros and separators stay: "24.12.2024" gives "00.00.0000".
    for (unsigned i = 0; i < MP_FIELD_UNITS && b->value[i]; ++i) b->blank[i] = IsDigit(b->value[i]) ? '0' : b->value[i];
    // Format 3 starts with spaces, which the loop above copies as they are. Writing the year's
    // zeros here gives it the blank form "0000" as well.
    if (date_format != 0) {
        const unsigned digits = *layout == MP_LAYOUT_YEAR ? 4 : yd;
        for (unsigned i = 0; i < digits; ++i) b->blank[year_at + i] = '0';
    }
    // The list names all four possible separators, whichever one the text uses. Format 3 gets
    // none: its start value consists of spaces, and a space in the list would count as a
    // separator.
    if (date_format != 3) {
        const ucs2_char set[] = {'/', '.', '-', ' ', 0};
        std::memcpy(b->separators, set, sizeof set);
    }
    return true;
}

// Expects the text in the form mp_date_editor_build laid out. `*out` is written only on success,
// so a refused date leaves the caller's value alone.
bool mp_date_parse(const ucs2_char* text, std::uint8_t layout, std::uint8_t year_digits, std::uint16_t current_year,
                   MultipartDate* out) {
    const unsigned yd = year_digits == 2 ? 2 : 4;
    unsigned day = 0, month = 0, year = 0;
    switch (layout) {
    case MP_LAYOUT_YMD:
        // The offsets follow the year's width: with four digits the month is at 5 and the day at
        // 8, with two digits at 3 and 6.
        year = NumberAt(text, 0, yd), month = NumberAt(text, yd + 1, 2), day = NumberAt(text, yd + 4, 2);
        break;
    case MP_LAYOUT_DMY: day = NumberAt(text, 0, 2), month = NumberAt(text, 3, 2), year = NumberAt(text, 6, yd); break;
    case MP_LAYOUT_MDY: month = NumberAt(text, 0, 2), day = NumberAt(text, 3, 2), year = NumberAt(text, 6, yd); break;
    // 0xFFFF stands for "no year" and is passed on in the result, while the validity check below
    // uses a substitute.
    case MP_LAYOUT_MD: month = NumberAt(text, 0, 2), day = NumberAt(text, 3, 2), year = 0xFFFF; break;
    case MP_LAYOUT_DM: day = NumberAt(text, 0, 2), month = NumberAt(text, 3, 2), year = 0xFFFF; break;
    case MP_LAYOUT_YEAR: {
        // A leading space means no year was typed. That succeeds with year 0, whereas a typed
        // "0000" is refused on the next line, so the caller can take 0 as "none".
        year = text[0] == ' ' ? 0xFFFF : NumberAt(text, 0, 4);
        if (year == 0) return false;
        const bool partial = Length(text) > 3 && text[3] == ' ';
        if (partial && year != 0xFFFF) return false;
        *out = {static_cast<std::uint16_t>(year == 0xFFFF ? 0 : year), 0xFF, 0xFF};
        return true;
    }
    default: return false;
    }
    if (day == 0 || month == 0 || year == 0) return false;
    // Two-digit years belong to the 2000s: 24 becomes 2024. This has to come before the check,
    // since leap years depend on the full year.
    if (year != 0xFFFF && yd == 2 && (layout == MP_LAYOUT_YMD || layout == MP_LAYOUT_DMY || layout == MP_LAYOUT_MDY))
        year += 2000;
    // A day and month without a year are checked against the current year, so 29 February depends
    // on that year. If the current year is unknown too, 2002 is used, which is no leap year.
    time_date check{static_cast<std::uint16_t>(year == 0xFFFF ? (current_year == 0xFFFF ? 2002 : current_year) : year),
                    static_cast<std::uint8_t>(month > 255 ? 255 : month), static_cast<std::uint8_t>(day > 255 ? 255 : day)};
    if (!time_date_is_valid(&check)) return false;
    *out = {static_cast<std::uint16_t>(year), check.month, check.day};
    return true;
}

// ---- Times ----

namespace {
// Describes a format as a run of consecutive fields: part i shows field first + i. Code 6 has two
// parts from field 1, so it shows minutes and seconds. first + parts must not exceed 3, as there
// is no field after the seconds.
struct TimeCode {
    std::uint16_t code;
    std::uint8_t parts;     // 1 to 3
    std::uint8_t first;     // 0 hours, 1 minutes, 2 seconds
    bool twelve;
};
constexpr TimeCode kTimeCodes[] = {{1, 2, 0, true},  {2, 2, 0, false}, {4, 3, 0, true},  {5, 3, 0, false},
                                   {6, 2, 1, false}, {8, 1, 0, true},  {9, 1, 0, false}, {10, 1, 1, false},
                                   {11, 1, 2, false}};
const TimeCode* FindCode(std::uint16_t code) {
    for (const TimeCode& c : kTimeCodes)
        if (c.code == code) return &c;
    return nullptr;
}
}  // namespace

bool mp_time_code_known(std::uint16_t code) { return FindCode(code) != nullptr; }
// An unknown code also gives false, so this does not tell a 24-hour code from a bad one;
// mp_time_code_known does.
bool mp_time_code_12_hour(std::uint16_t code) {
    const TimeCode* c = FindCode(code);
    return c && c->twelve;
}

bool mp_time_editor_build(MultipartEditorBlock* b, std::uint16_t code, bool entry_24, const MultipartTime& t) {
    std::memset(b, 0, sizeof *b);
    const TimeCode* c = FindCode(code);
    if (!c) return false;
    // All five texts grow part by part in step, which puts part i at offset 3 * i, where
    // mp_time_parse looks for it.
    Writer tp(b->templ), bl(b->blank), lo(b->minimum), hi(b->maximum), v(b->value);
    for (unsigned i = 0; i < c->parts; ++i) {
        if (i > 0) tp.put(':'), bl.put(':'), lo.put(':'), hi.put(':'), v.put(':');
        const unsigned field = c->first + i;
        tp.text("XX"), bl.text("00");
        unsigned value = field == 0 ? t.hour : field == 1 ? t.minute : t.second;
        if (field == 0) {
            // Hour 0 shows as 12, 13 as 01, and 12 stays. The text holds no am/pm mark, so the
            // caller has to keep that half of the day itself. entry_24 widens the bounds but does
            // not change how the start value is shown.
            if (c->twelve) {
                if (value == 0) value = 12;
                else if (value > 12) value -= 12;
                lo.text(entry_24 ? "00" : "01"), hi.text(entry_24 ? "23" : "12");
            } else {
                lo.text("00"), hi.text("23");
            }
        } else {
            lo.text("00"), hi.text("59");
        }
        v.digits(value, 2);
    }
    // The parts are split at the colons: without them the line takes the
    // whole time as one number, and the typed time reads back wrong.
    if (c->parts > 1) {
        const ucs2_char set[] = {':', 0};
        std::memcpy(b->separators, set, sizeof set);
    }
    return true;
}

// "14:05:30" is read at offsets 0, 3 and 6. Fields the format lacks stay 0, and a 12-hour value
// comes back as typed, without am/pm applied. An unknown code gives 0:00:00, the same as midnight,
// so check the code beforehand.
MultipartTime mp_time_parse(const ucs2_char* text, std::uint16_t code) {
    MultipartTime t{0, 0, 0};
    const TimeCode* c = FindCode(code);
    if (!c) return t;
    for (unsigned i = 0; i < c->parts; ++i) {
        const auto value = static_cast<std::uint8_t>(NumberAt(text, 3 * i, 2));
        const unsigned field = c->first + i;
        (field == 0 ? t.hour : field == 1 ? t.minute : t.second) = value;
    }
    return t;
}

// ---- Numbers ----

bool mp_number_editor_build(MultipartEditorBlock* b, MultipartLimits* limits, const MultipartNumberStrings& s,
                            const std::uint16_t values[MP_MAX_PARTS], std::uint8_t check_mode) {
    std::memset(b, 0, sizeof *b);
    std::memset(limits, 0, sizeof *limits);
    if (!s.templ || !mp_copy_bounded(b->templ, s.templ, MP_FIELD_UNITS)) return false;
    if (s.separators && !mp_copy_bounded(b->separators, s.separators, MP_SEPARATORS_UNITS)) return false;
    if (s.blank && !mp_copy_bounded(b->blank, s.blank, MP_FIELD_UNITS)) return false;
    // Local copies, because the block may receive different bounds from those requested. A missing
    // bound stays empty and its parts read as 0.
    ucs2_char request_min[MP_FIELD_UNITS] = {}, request_max[MP_FIELD_UNITS] = {};
    if (s.minimum && !mp_copy_bounded(request_min, s.minimum, MP_FIELD_UNITS)) return false;
    if (s.maximum && !mp_copy_bounded(request_max, s.maximum, MP_FIELD_UNITS)) return false;
    // A digit as separator would split the value at its own digits.
    for (unsigned i = 0; b->separators[i]; ++i)
        if (IsDigit(b->separators[i])) return false;

    Part parts[MP_MAX_PARTS];
    const unsigned count = Split(b->templ, b->separators, parts);
    if (count == 0) return false;
    // The bounds "00" and "59" written for the later parts are two characters wide, so any other
    // width would shift the bounds against the template.
    if (check_mode == 3) {
        if (count > 3) return false;
        for (unsigned i = 1; i < count; ++i)
            if (parts[i].length != 2) return false;
    }
    ucs2_char built_min[MP_FIELD_UNITS], built_max[MP_FIELD_UNITS];
    Writer lo(built_min), hi(built_max), v(b->value);
    for (unsigned i = 0; i < count; ++i) {
        const Part& p = parts[i];
        if (check_mode != 2) {
            // The request's bounds are read at the template's positions and must share its layout:
            // for "HH:MM" a minimum of "01:30" gives 1 and 30.
            limits->minimum[i] = static_cast<std::uint16_t>(NumberAt(request_min, p.start, p.length));
            limits->maximum[i] = static_cast<std::uint16_t>(NumberAt(request_max, p.start, p.length));
            // Only the first part gets the requested bounds; later parts get their full range.
            // With 01:30 to 12:15 the minutes must still accept 45 at hour 5, so the line's bounds
            // become "01:00" and "12:59" in mode 3. The exact limits are left to
            // mp_number_live_check and mp_number_accept.
            if (i == 0) {
                for (unsigned k = 0; k < p.length && request_min[k]; ++k) lo.put(request_min[k]);
                for (unsigned k = 0; k < p.length && request_max[k]; ++k) hi.put(request_max[k]);
            } else if (check_mode == 3) {
                lo.text("00"), hi.text("59");
            } else {
                lo.repeat('0', p.length), hi.repeat('9', p.length);
            }
            if (p.separator) lo.put(p.separator), hi.put(p.separator);
        }
        if (values[i] == kEmptyPart) {
            v.repeat(' ', p.length);
        } else {
            unsigned value = values[i];
            v.digits(value, p.length);
        }
        if (p.separator) v.put(p.separator);
        limits->last[i] = values[i];
    }
    limits->count = static_cast<std::uint8_t>(count);
    // Moves the last part's limits inward to odd numbers, 10 to 20 becoming 11 to 19, so that
    // clamping to a limit gives an odd value. A maximum of 0 is kept, as one less would wrap
    // around.
    if (check_mode == 1) {
        const unsigned last = count - 1;
        if (limits->minimum[last] % 2 == 0) ++limits->minimum[last];
        if (limits->maximum[last] % 2 == 0 && limits->maximum[last] > 0) --limits->maximum[last];
    }
    // With a single part no other part affects its range, and without checks no limits were built,
    // so the requested bounds go to the line unchanged.
    if (check_mode == 2 || count == 1) {
        std::memcpy(b->minimum, request_min, sizeof request_min);
        std::memcpy(b->maximum, request_max, sizeof request_max);
    } else {
        std::memcpy(b->minimum, built_min, sizeof built_min);
        std::memcpy(b->maximum, built_max, sizeof built_max);
    }
    return true;
}

// Compares the parts with the limits from left to right, as one mixed-radix number: a later part
// matters only while the earlier ones sit on their limit. out.text is filled only when something
// was corrected.
MultipartCheck mp_number_live_check(const ucs2_char* text, const ucs2_char* separators, MultipartLimits* limits,
                                    std::uint8_t key_kind, std::uint8_t check_mode) {
    MultipartCheck out{};
    Part parts[MP_MAX_PARTS];
    const unsigned count = Split(text, separators, parts);
    unsigned numbers[MP_MAX_PARTS] = {};
    int changed = -1;
    for (unsigned i = 0; i < count; ++i) {
        numbers[i] = NumberAt(text, parts[i].start, parts[i].length);
        // The first part that differs from the previous call is taken as the one the key changed.
        if (changed < 0 && numbers[i] != limits->last[i]) changed = static_cast<int>(i);
    }
    const unsigned walk = count < limits->count ? count : limits->count;
    bool corrected = false;
    bool passed_all = false;
    if (walk > 0 && numbers[0] < limits->maximum[0] && numbers[0] <= limits->minimum[0]) {
        for (unsigned i = 0; i < walk; ++i) {
            // With minimum 01:30, 00:45 becomes 01:45: the hour is raised to its limit and 45 is
            // already above 30. Stepping the minutes down from 01:30 gives 29, which wraps to 59
            // in mode 3 instead of sticking at 30.
            if (numbers[i] < limits->minimum[i]) {
                if (static_cast<int>(i) == changed && key_kind == MP_KEY_DECREASE)
                    numbers[i] = check_mode == 3 ? 59 : Largest(parts[i].length);
                else
                    numbers[i] = limits->minimum[i];
                corrected = true;
                if (numbers[i] > limits->minimum[i]) break;
            } else if (numbers[i] > limits->minimum[i]) {
                break;
            }
        }
    } else if (walk > 0 && numbers[0] >= limits->maximum[0]) {
        unsigned i = 0;
        for (; i < walk; ++i) {
            // The mirror case: with maximum 12:15, stepping the minutes up to 16 wraps to 00, or
            // to 01 in mode 1, where the last part must be odd. Without the increase key the part
            // is set to 15.
            if (numbers[i] > limits->maximum[i]) {
                if (static_cast<int>(i) == changed && key_kind == MP_KEY_INCREASE)
                    numbers[i] = check_mode == 1 ? 1 : 0;
                else
                    numbers[i] = limits->maximum[i];
                corrected = true;
                if (numbers[i] < limits->maximum[i]) break;
            } else if (numbers[i] < limits->maximum[i]) {
                break;
            }
        }
        // True if the walk got as far as the last part, so the earlier parts are at their maximum
        // and the last part's own maximum applies to it.
        passed_all = i + 1 >= walk;
    }
    if (check_mode == 1 && walk > 0) {
        const unsigned last = walk - 1;
        // An even number moves on in the key's direction: 7 stepped down to 6 becomes 5, otherwise
        // 8 becomes 9. Stepping down to 0 wraps to the top: at 12:00 with maximum 12:15 to 15, at
        // a lower hour to 99.
        if (numbers[last] % 2 == 0) {
            if (key_kind == MP_KEY_DECREASE && changed == static_cast<int>(last)) {
                numbers[last] = numbers[last] == 0 ? (passed_all ? limits->maximum[last] : Largest(parts[last].length))
                                                   : numbers[last] - 1;
            } else {
                numbers[last] += 1;
            }
            corrected = true;
        }
    }
    if (corrected) {
        Writer w(out.text);
        for (unsigned i = 0; i < count; ++i) {
            w.digits(numbers[i], parts[i].length);
            if (parts[i].separator) w.put(parts[i].separator);
        }
        // The part to stand on after the text is replaced: the changed one for increase and
        // decrease, otherwise its neighbour. Of three parts, going on from the last gives 3, which
        // returns to 0.
        int target = 0;
        if (changed >= 0) {
            if (key_kind == MP_KEY_INCREASE || key_kind == MP_KEY_DECREASE) target = changed;
            else if (key_kind == MP_KEY_PREVIOUS) target = changed - 1;
            else target = changed + 1;
            if (target >= static_cast<int>(limits->count)) target = 0;
        }
        out.moves = target;
        out.corrected = true;
    }
    // Stores the corrected numbers, not the typed ones, because the next call sees the replaced
    // text; otherwise the correction itself would look like a change.
    for (unsigned i = 0; i < count; ++i) limits->last[i] = static_cast<std::uint16_t>(numbers[i]);
    return out;
}

// Applies the limits once more to the final text, without the wrapping of the live check. Parts
// the text does not have are returned as 0.
void mp_number_accept(const ucs2_char* text, const ucs2_char* separators, const ucs2_char* request_minimum,
                      const MultipartLimits& limits, std::uint8_t check_mode, std::uint16_t values[MP_MAX_PARTS]) {
    Part parts[MP_MAX_PARTS];
    const unsigned count = Split(text, separators, parts);
    for (unsigned i = 0; i < MP_MAX_PARTS; ++i) values[i] = 0;
    for (unsigned i = 0; i < count; ++i) {
        unsigned v = NumberAt(text, parts[i].start, parts[i].length);
        // Mode 2 has no limits to compare with, so each part is raised to the requested minimum on
        // its own, regardless of the parts before it.
        if (check_mode == 2 && request_minimum) {
            const unsigned floor = NumberAt(request_minimum, parts[i].start, parts[i].length);
            if (v < floor) v = floor;
        }
        // Five digits can exceed 16 bits: 70000 is returned as 65535 instead of wrapping to 4464.
        values[i] = static_cast<std::uint16_t>(v > 0xFFFF ? 0xFFFF : v);
    }
    if (check_mode == 2 || limits.count == 0) return;
    // Same left-to-right rule as in the live check: with minimum 01:30, 01:15 becomes 01:30 and
    // 00:45 becomes 01:45. The first part above its limit ends the walk, since the whole value is
    // then high enough.
    if (values[0] <= limits.minimum[0])
        for (unsigned i = 0; i < limits.count; ++i) {
            if (values[i] > limits.minimum[i]) break;
            values[i] = limits.minimum[i];
        }
    // Likewise downward: with maximum 12:15, 13:10 becomes 12:10 and 12:40 becomes 12:15.
    if (values[0] >= limits.maximum[0])
        for (unsigned i = 0; i < limits.count; ++i) {
            if (values[i] < limits.maximum[i]) break;
            values[i] = limits.maximum[i];
        }
}
