// Writing a VcalEntry as a vCalendar 1.0 entry, and the object's header
// and footer. Dates are written in local time, without "Z".
#include <cstdio>
#include <cstring>

#include "cldr_icon.h"
#include "os_fast_trace.h"
#include "os_mem.h"
#include "prod_info.h"
#include "vcal_format.h"
#include "versit_charset.h"

namespace {

// The last argument decides whether CR LF follows the text. Line passes 1 and so ends the line;
// code that builds a line in pieces passes 0 until its last piece.
void Line(VersitBuffer* buffer, const char* text) { versit_buf_append_str(buffer, text, 1); }

// "NAME:" and the date-time (empty when unset), CR LF.
void DateLine(VersitBuffer* buffer, const char* name, const VcalDateTime& dt) {
    char text[16];
    vcal_datetime_format(&dt, text);
    versit_buf_append_str(buffer, name, 0);
    Line(buffer, text);
}

// The digit is the interval, so W2 is every second week. vcal_write_entry appends " #0" to the
// word, which in vCalendar 1.0 means the rule repeats without end.
const char* RuleWord(std::int16_t repeat) {
    switch (repeat) {
        case VCAL_REPEAT_DAILY: return "D1";
        case VCAL_REPEAT_WEEKLY: return "W1";
        case VCAL_REPEAT_TWO_WEEKS: return "W2";
        case VCAL_REPEAT_MONTHLY: return "MD1";
        case VCAL_REPEAT_YEARLY: return "YD1";
        default: return "";
    }
}

const char* CategoryWord(std::uint16_t type) {
    switch (type) {
        case VCAL_TYPE_CALL: return "PHONE CALL";
        case VCAL_TYPE_BIRTHDAY: return "SPECIAL OCCASION";
        case VCAL_TYPE_MEMO: return "MISCELLANEOUS";
        case VCAL_TYPE_REMINDER: return "REMINDER";
        default: return "MEETING";
    }
}

// The status is the index into the table, so the order of the words must not change: 1 gives
// COMPLETED and 5 gives CONFIRMED. A value of 8 or more falls back to NEEDS ACTION instead of
// reading past the table.
const char* StatusWord(std::uint8_t status) {
    static constexpr const char* kWords[8] = {"NEEDS ACTION", "COMPLETED", "ACCEPTED", "SENT",
                                              "TENTATIVE",    "CONFIRMED", "DELEGATED", "DECLINED"};
    return status < 8 ? kWords[status] : kWords[0];
}

char PriorityDigit(std::uint8_t priority) {
    if (priority == VCAL_PRIORITY_HIGH) return '1';
    if (priority == VCAL_PRIORITY_LOW) return '3';
    return '2';
}

std::uint32_t Length(const ucs2_char* text) {
    std::uint32_t n = 0;
    if (text)
        while (text[n]) ++n;
    return n;
}

// A new text: `prefix` (ASCII or UCS-2, either may be null), a space and
// `text`; the prefix alone without text; `text` alone without prefix. Null
// when both are null.
ucs2_char* Joined(const char* ascii, const ucs2_char* prefix, const ucs2_char* text) {
    // The ASCII prefix wins when both prefixes are given; Length counts a null UCS-2 prefix as 0.
    const std::uint32_t np = ascii ? static_cast<std::uint32_t>(std::strlen(ascii)) : Length(prefix);
    const bool has_prefix = ascii || prefix;
    const std::uint32_t nt = Length(text);
    if (!has_prefix && !text) return nullptr;
    // The space is counted just when prefix and text are both present. "1980" and a text of 3
    // characters give 4 + 1 + 3 = 8 units, and 9 are allocated for the terminator. A prefix that
    // is empty but not null still brings its space.
    const std::uint32_t total = (has_prefix ? np : 0) + (has_prefix && text ? 1 : 0) + nt;
    auto* out = static_cast<ucs2_char*>(os_block_alloc((total + 1) * sizeof(ucs2_char)));
    if (!out) return nullptr;
    std::uint32_t k = 0;
    if (has_prefix) {
        for (std::uint32_t i = 0; i < np; ++i)
            out[k++] = ascii ? static_cast<ucs2_char>(static_cast<unsigned char>(ascii[i])) : prefix[i];
        if (text) out[k++] = ' ';
    }
    for (std::uint32_t i = 0; i < nt; ++i) out[k++] = text[i];
    out[k] = 0;
    return out;
}

// "NAME", the value's parameters and the value, CR LF; nothing for null.
void TextLine(VersitBuffer* buffer, const char* name, ucs2_char* text, int qp, bool owned) {
    if (!text) return;
    versit_buf_append_str(buffer, name, 0);
    versit_write_value(buffer, text, qp);
    versit_buf_append_crlf(buffer);
    if (owned) os_block_dealloc(text);
}

bool IconKnown(std::uint32_t icon) {
    const CldrIconEntry* table = cldr_icon_table;
    if (!table) return false;
    for (unsigned i = 0; i < CLDR_MAX_ICON_ENTRY_IDX; ++i)
        if (table[i].icon == icon) return true;
    return false;
}

}  // namespace

void vcal_write_header(VersitBuffer* buffer) {
    mon_trace_point(VCAL_TRACE | 0x20);
    if (!buffer) return;
    Line(buffer, "BEGIN:VCALENDAR");
    Line(buffer, "VERSION:1.0");
}

void vcal_write_footer(VersitBuffer* buffer) {
    mon_trace_point(VCAL_TRACE | 0x21);
    if (!buffer) return;
    Line(buffer, "END:VCALENDAR");
}

// Returns 0 when written, 1 for a null argument and VCAL_NO_ROOM when the buffer is too full. The
// entry is used up by the call: its texts are released both after writing and on VCAL_NO_ROOM, so
// a caller cannot retry with the same texts. A null argument returns before anything is released.
int vcal_write_entry(VersitBuffer* buffer, VcalEntry* entry, int qp) {
    mon_trace_point(VCAL_TRACE | 0x22);
    if (!buffer || !entry) return 1;
    // The first comparison keeps the subtraction from wrapping when length is past capacity. The
    // room is tested before the first append, so a refused entry leaves no half-written object in
    // the buffer.
    if (buffer->capacity < buffer->length || buffer->capacity - buffer->length < VCAL_WRITE_FREE_MIN) {
        vcal_entry_texts_free(entry);
        return VCAL_NO_ROOM;
    }
    const bool todo = entry->kind == VCAL_KIND_TODO;
    const bool birthday = entry->note_type == VCAL_TYPE_BIRTHDAY;
    const bool call = entry->note_type == VCAL_TYPE_CALL;

    Line(buffer, todo ? "BEGIN:VTODO" : "BEGIN:VEVENT");
    versit_buf_append_str(buffer, "PRODID:-//Velto//", 0);
    const char* product = nullptr;
    const std::uint16_t product_length = prod_info_string_get(PROD_INFO_PRODUCT_NAME, &product);
    // The reported length just decides whether a name is written; the bytes copied run up to the
    // name's terminator.
    if (product && product_length > 1)
        versit_buf_append_bytes(buffer, reinterpret_cast<const std::uint8_t*>(product),
                                static_cast<std::uint32_t>(std::strlen(product)));
    Line(buffer, "//EN");

    const VcalDateTime& start = entry->start;
    // A start date with a zero year, month or day counts as unset. Everything down to CATEGORIES
    // is then left out, and the object holds its frame, PRODID and possibly LOCATION.
    if (start.year != 0 && start.month != 0 && start.day != 0) {
        if (todo) {
            DateLine(buffer, "DUE:", start);
        } else {
            DateLine(buffer, "DTSTART:", start);
            if (!birthday) DateLine(buffer, "DTEND:", entry->end);
        }
        // Year 0 means no alarm. An audible alarm gets both AALARM and DALARM with the same time,
        // any other kind DALARM alone.
        if (entry->alarm.year != 0) {
            if (entry->alarm_kind == VCAL_ALARM_AUDIBLE) DateLine(buffer, "AALARM:", entry->alarm);
            DateLine(buffer, "DALARM:", entry->alarm);
        }
        if (todo) {
            const char priority[] = {'P', 'R', 'I', 'O', 'R', 'I', 'T', 'Y', ':', PriorityDigit(entry->priority), 0};
            Line(buffer, priority);
            versit_buf_append_str(buffer, "STATUS:", 0);
            Line(buffer, StatusWord(entry->status));
        }
        if (IconKnown(entry->icon)) {
            // The name is a block this function owns, so it is freed as soon as its line is
            // written.
            if (char* name = vcal_icon_name(entry->icon)) {
                versit_buf_append_str(buffer, "X-VLT-CAT:", 0);
                Line(buffer, name);
                os_block_dealloc(name);
            }
        }
        // This overwrites the caller's entry, not a copy: a birthday leaves here as yearly
        // whatever repeat it came with.
        if (birthday) entry->repeat = VCAL_REPEAT_YEARLY;
        if (entry->repeat != VCAL_REPEAT_NONE) {
            versit_buf_append_str(buffer, "RRULE:", 0);
            versit_buf_append_str(buffer, RuleWord(entry->repeat), 0);
            Line(buffer, " #0");
        }

        // A birthday's year and a call's number lead both texts. A birth
        // year of 0 (none read) or 0xFFFF (none kept) is not written.
        char year[8] = {};
        const bool with_year = birthday && entry->birth_year != 0xFFFF && entry->birth_year != 0;
        // A year below 1000 is padded to four digits, so 985 becomes "0985".
        if (with_year) std::snprintf(year, sizeof year, "%04u", static_cast<unsigned>(entry->birth_year));
        // `number` borrows the entry's text3. It stays valid until vcal_entry_texts_free at the
        // end.
        const ucs2_char* number = call ? entry->text3 : nullptr;
        if (with_year)
            TextLine(buffer, "SUMMARY", Joined(year, nullptr, entry->text1), qp, true);
        else if (number)
            TextLine(buffer, "SUMMARY", Joined(nullptr, number, entry->text1), qp, true);
        else
            TextLine(buffer, "SUMMARY", entry->text1, qp, false);

        // DESCRIPTION is written even without a text, and then without the year or number. SUMMARY
        // differs: a missing text1 leaves the year or number alone on the line, or no line at all.
        if (!entry->text2)
            Line(buffer, "DESCRIPTION:");
        else if (with_year)
            TextLine(buffer, "DESCRIPTION", Joined(year, nullptr, entry->text2), qp, true);
        else if (number)
            TextLine(buffer, "DESCRIPTION", Joined(nullptr, number, entry->text2), qp, true);
        else
            TextLine(buffer, "DESCRIPTION", entry->text2, qp, false);

        versit_buf_append_str(buffer, "CATEGORIES:", 0);
        Line(buffer, CategoryWord(entry->note_type));
    }
    // A call's text3 is its number, already placed in front of the texts, so it must not appear as
    // a location too.
    if (!call && entry->text3) TextLine(buffer, "LOCATION", entry->text3, qp, false);
    Line(buffer, todo ? "END:VTODO" : "END:VEVENT");
    // Has to come after the last use of text1, text2 and text3, since the lines above read them in
    // place.
    vcal_entry_texts_free(entry);
    return 0;
}
