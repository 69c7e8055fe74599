/*
 * Decides which fields a calendar note of each type offers for editing, what every dialog starts
 * with and how an accepted answer is written back into the note. The field looked up by type and
 * index is held in the work state's item; a list, editor or fetch request is then prepared from
 * it, and the answer goes to the matching choice, check, store or take function. These steps
 * communicate through CldrEditorWork: work_days and work_minutes hold an alarm offset still being
 * chosen, days_before the settled one, today and now the last clock reading. No dialog is opened
 * here; results are flags, outcome codes or the id of an error text. Final saving fills gaps and
 * corrects values that do not fit together.
 */
#include "cldr_fields.h"

#include <algorithm>
#include <cstring>

#include "cldr_icon.h"
#include "cldr_time_msg.h"
#include "kmf_params.h"
#include "os_mem.h"
#include "text.h"

namespace {

// ---- Field tables ----

struct Cell {
    std::uint8_t kind;
    // Separates fields of the same kind: a date-or-time field may stand for the start time, the
    // birth year or the end date, and most functions below switch on this value.
    std::uint32_t sub;
    // Title and prompt are text ids, with 0 for none. The maximum counts text units and is 0 for
    // fields that are not text or number.
    std::uint16_t title, prompt, max;
};
struct Row {
    std::uint16_t type;
    const Cell* cells;  // index 1 on, ended by kind CLDR_FIELD_END
};

// Ends every cell table; Lookup relies on it to stop, as the tables carry no length.
constexpr Cell kEnd = {CLDR_FIELD_END, CLDR_SUB_PLAIN, 0, 0, 0};

// The order of the cells is the order of the field indexes, starting at 1: the subject is 1, the
// number text 2, the start time 3.
constexpr Cell kFullMeeting[] = {
    {CLDR_FIELD_TEXT, 1, 0x666, 0, CLDR_SUBJECT_MAX},
    {CLDR_FIELD_TEXT, CLDR_SUB_NUMBER_TEXT, 0xF4, 0, CLDR_NUMBER_MAX},
    {CLDR_FIELD_DATE_TIME, CLDR_SUB_START_TIME, 0x665, 0xEA, 0},
    {CLDR_FIELD_DATE_TIME, CLDR_SUB_END_TIME, 0x63A, 0xEA, 0},
    {CLDR_FIELD_ALARM, 1, 0, 0x7D9, 0},
    {CLDR_FIELD_LEAD, 1, 0x979, 0x7D8, 0},
    kEnd};
// The subject stands directly after the number, and cldr_fields_fetch_take depends on it: a
// contact fills both, and the index is moved on by one.
constexpr Cell kFullCall[] = {
    {CLDR_FIELD_NUMBER, 1, 0x669, 0, CLDR_NUMBER_MAX},
    {CLDR_FIELD_TEXT, CLDR_SUB_FLAGGED_TEXT, 0x64F, 0, CLDR_SUBJECT_MAX},
    {CLDR_FIELD_DATE_TIME, CLDR_SUB_START_TIME, 0x979, 0xE9, 0},
    {CLDR_FIELD_ALARM, 1, 0, 0x7D9, 0},
    {CLDR_FIELD_LEAD, 1, 0x979, 0x7D8, 0},
    kEnd};
// The days-before field has the day-and-month sub kind, so its alarm date is worked out without
// regard to the note's year.
constexpr Cell kFullBirthday[] = {
    {CLDR_FIELD_TEXT, 1, 0x64F, 0, CLDR_SUBJECT_MAX},
    {CLDR_FIELD_DATE_TIME, CLDR_SUB_BIRTH_YEAR, 0x62B, 0xE8, 0},
    {CLDR_FIELD_ALARM, 1, 0, 0x7D9, 0},
    {CLDR_FIELD_DAYS, CLDR_SUB_DAY_MONTH, 0x62E, 0x7D8, 0},
    kEnd};
constexpr Cell kFullReminder[] = {
    {CLDR_FIELD_TEXT, 1, 0x666, 0, CLDR_SUBJECT_MAX},
    {CLDR_FIELD_DATE_TIME, CLDR_SUB_END_DATE, 0x638, 0xEB, 0},
    {CLDR_FIELD_ALARM, 1, 0, 0x7D9, 0},
    {CLDR_FIELD_DAYS, CLDR_SUB_START_DATE, 0x62E, 0x7D8, 0},
    kEnd};
// The alarm time follows the on/off choice because it is skipped when the alarm has been switched
// off; see cldr_fields_value_prepare.
constexpr Cell kFullReminderNote[] = {
    {CLDR_FIELD_TEXT, 1, 0x3E6, 0, CLDR_SUBJECT_MAX},
    {CLDR_FIELD_ALARM, CLDR_SUB_ALARM_ON_OFF, 0, 0xE7, 0},
    {CLDR_FIELD_DATE_TIME, CLDR_SUB_ALARM_TIME, 0x668, 0xEC, 0},
    kEnd};
constexpr Cell kFullTodo[] = {
    {CLDR_FIELD_TEXT, 1, 0, 0x7D9, CLDR_SUBJECT_MAX},
    {CLDR_FIELD_DATE_TIME, 1, 0, 0, 0},
    {CLDR_FIELD_ALARM, 1, 0, 0x7D9, 0},
    {CLDR_FIELD_LEAD, 1, 0, 0, 0},
    kEnd};
constexpr Cell kFullAddDate[] = {
    {CLDR_FIELD_DATE_TIME, CLDR_SUB_START_DATE, 0x49F, 0x853, 0},
    {CLDR_FIELD_DATE_TIME, CLDR_SUB_START_TIME, 0x4A0, 0x853, 0},
    {CLDR_FIELD_ALARM, 1, 0, 0x7D9, 0},
    {CLDR_FIELD_DAYS, CLDR_SUB_START_DATE, 0x62E, 0x7D8, 0},
    kEnd};

constexpr Row kFull[] = {
    {CLDR_TYPE_MEETING, kFullMeeting},   {CLDR_TYPE_CALL, kFullCall},
    {CLDR_TYPE_BIRTHDAY, kFullBirthday}, {CLDR_TYPE_REMINDER, kFullReminder},
    {CLDR_TYPE_REMINDER_NOTE, kFullReminderNote}, {CLDR_TYPE_TODO, kFullTodo},
    {CLDR_TYPE_ADD_DATE, kFullAddDate},
};

constexpr Cell kMoveTimed[] = {
    {CLDR_FIELD_DATE_TIME, CLDR_SUB_START_DATE, 0x62E, 0x7DA, 0},
    {CLDR_FIELD_DATE_TIME, CLDR_SUB_START_TIME, 0x979, 0x83A, 0},
    {CLDR_FIELD_ALARM, 1, 0, 0x7D9, 0},
    {CLDR_FIELD_LEAD, 1, 0, 0, 0},
    kEnd};
constexpr Cell kMoveBirthday[] = {
    {CLDR_FIELD_DATE_TIME, CLDR_SUB_DAY_MONTH, 0x62E, 0x7DA, 0},
    {CLDR_FIELD_ALARM, 1, 0, 0x7D9, 0},
    {CLDR_FIELD_DAYS, CLDR_SUB_DAY_MONTH, 0, 0x7D8, 0},
    kEnd};
constexpr Cell kMoveReminder[] = {
    {CLDR_FIELD_DATE_TIME, CLDR_SUB_START_DATE, 0x62E, 0x7DA, 0},
    {CLDR_FIELD_ALARM, 1, 0, 0x7D9, 0},
    {CLDR_FIELD_DAYS, CLDR_SUB_START_DATE, 0, 0x7D8, 0},
    kEnd};
constexpr Cell kMoveReminderNote[] = {
    {CLDR_FIELD_DATE_TIME, CLDR_SUB_START_DATE, 0x62E, 0x7DA, 0},
    {CLDR_FIELD_ALARM, CLDR_SUB_ALARM_ON_OFF, 0, 0xE7, 0},
    {CLDR_FIELD_DATE_TIME, CLDR_SUB_ALARM_TIME, 0x668, 0xEC, 0},
    kEnd};

// There is no row for CLDR_TYPE_ADD_DATE, so a move lookup for that type answers
// CLDR_FIELD_NO_TABLE.
constexpr Row kMove[] = {
    {CLDR_TYPE_MEETING, kMoveTimed},     {CLDR_TYPE_CALL, kMoveTimed},
    {CLDR_TYPE_TODO, kMoveTimed},        {CLDR_TYPE_BIRTHDAY, kMoveBirthday},
    {CLDR_TYPE_REMINDER, kMoveReminder}, {CLDR_TYPE_REMINDER_NOTE, kMoveReminderNote},
};

// Walks the cells of a type's row up to the index. For a reminder note, index 3 gives the alarm
// time and index 4 meets the end cell; index 9 also stops at that cell, so too large an index
// never reads past the table.
template <std::size_t N>
std::uint8_t Lookup(const Row (&rows)[N], std::uint16_t type, std::uint16_t index, CldrFieldItem* item) {
    CldrFieldItem plain = {CLDR_SUB_PLAIN, 0, 0, 0};
    // Written first, so that every answer other than a real field leaves a plain item without
    // title, prompt or length.
    if (item) *item = plain;
    const Row* row = nullptr;
    for (const Row& r : rows)
        if (r.type == type) row = &r;
    if (!row) return CLDR_FIELD_NO_TABLE;
    // Index 0 lies before the first field, which lets a caller step backwards and notice that it
    // has left the note's fields.
    if (index == 0) return CLDR_FIELD_BEFORE;
    for (std::uint16_t i = 1;; ++i) {
        const Cell& c = row->cells[i - 1];
        if (i == index || c.kind == CLDR_FIELD_END) {
            if (c.kind == CLDR_FIELD_END) return CLDR_FIELD_END;
            if (item) *item = CldrFieldItem{c.sub, c.title, c.prompt, c.max};
            return c.kind;
        }
    }
}

// ---- Type flags: bit i of a type's entry is flag i ----

struct FlagRow {
    std::uint16_t type;
    std::uint8_t flags;
};
// Bits count from the right: the birthday's 0b0000110 sets flags 1 and 2. A type without a row,
// such as CLDR_TYPE_ADD_DATE, has none of the flags.
constexpr FlagRow kFlags[] = {
    {CLDR_TYPE_MEETING, 0b0111001},      // timed, option all, 09:00, end time follows
    {CLDR_TYPE_CALL, 0b0011101},         // timed, lead 0, option all, 09:00
    {CLDR_TYPE_BIRTHDAY, 0b0000110},     // yearly, lead 0
    {CLDR_TYPE_REMINDER, 0b1000100},     // lead 0, end date follows
    {CLDR_TYPE_REMINDER_NOTE, 0b0011101},
    {CLDR_TYPE_TODO, 0b0011001},         // timed, option all, 09:00
};

// ---- Dates and times ----

constexpr std::uint8_t kUnset = 0xFF;
// Marks a date that has only day and month, or a birth year not given; it also makes a date
// without a year fail the validity check.
constexpr std::uint16_t kNoYear = 0xFFFF;
constexpr std::int64_t kDay = 86400;

time_date StartDate(const CldrNote* n) { return {n->start_year, n->start_month, n->start_day}; }
time_date EndDate(const CldrNote* n) { return {n->end_year, n->end_month, n->end_day}; }
void SetStartDate(CldrNote* n, const time_date& d) {
    n->start_year = d.year, n->start_month = d.month, n->start_day = d.day;
}
void SetEndDate(CldrNote* n, const time_date& d) { n->end_year = d.year, n->end_month = d.month, n->end_day = d.day; }
bool DateValid(const time_date& d) { return time_date_is_valid(&d); }
// Also rejects an unset time, since 0xFF is above both limits.
bool HourMinuteValid(std::uint8_t h, std::uint8_t m) { return h < 24 && m < 60; }
bool StartTimeValid(const CldrNote* n) { return HourMinuteValid(n->start_hour, n->start_minute); }
bool HasAlarm(const CldrNote* n) { return n->alarm_lead != CLDR_NO_ALARM; }
// Signed, so that differences with other minute values can go below zero. Callers test HasAlarm
// first, because the no-alarm marker is not a number of minutes.
std::int32_t Lead(const CldrNote* n) { return static_cast<std::int32_t>(n->alarm_lead); }

// Seconds since the epoch of a valid date at h:m (signed, for differences).
std::int64_t Secs(const time_date& d, std::uint8_t h, std::uint8_t m) {
    const time_of_day t{h, m, 0};
    return static_cast<std::int64_t>(time_date_time_to_secs(&t, &d, nullptr));
}
std::int64_t DaySecs(const time_date& d) { return Secs(d, 0, 0); }
// Takes negative days as well. The start date must be valid; callers check it before.
time_date AddDays(time_date d, std::int64_t days) {
    // In steps the signed seconds of the date library hold.
    while (days != 0) {
        // 20000 days are 1,728,000,000 seconds, which still fits in 32 signed bits. A shift of
        // 25000 days is done as 20000 and then 5000.
        const std::int64_t step = std::clamp<std::int64_t>(days, -20000, 20000);
        date_add_days(&d, static_cast<std::int32_t>(step * kDay));
        days -= step;
    }
    return d;
}
int CompareDate(const time_date& a, const time_date& b) {
    if (a.year != b.year) return a.year < b.year ? -1 : 1;
    if (a.month != b.month) return a.month < b.month ? -1 : 1;
    if (a.day != b.day) return a.day < b.day ? -1 : 1;
    return 0;
}

// The minutes of the day m minutes before h:m, wrapping within the day.
time_of_day MinusMinutes(std::uint8_t h, std::uint8_t m, std::int32_t minutes) {
    // For 00:10 less 30 minutes this gives -20, as the remainder keeps the sign; adding 1440 makes
    // it 1420, which is 23:40. Negative minutes move the time forward in the same way.
    std::int32_t at = (h * 60 + m - minutes) % 1440;
    if (at < 0) at += 1440;
    return {static_cast<std::uint8_t>(at / 60), static_cast<std::uint8_t>(at % 60), 0};
}

// ---- Texts of a note ----

template <typename L>
bool TextSet(ucs2_char*& part, L& length, const ucs2_char* text, std::uint32_t units) {
    // The old text is released before the new one is copied, so the source must not lie inside the
    // field being set. If the allocation fails, the field is left empty with length 0 and the
    // result is false.
    os_block_dealloc(part);
    part = nullptr;
    length = 0;
    // A missing or empty text clears the field and counts as success.
    if (!text || units == 0) return true;
    auto* copy = static_cast<ucs2_char*>(os_block_alloc((units + 1) * sizeof(ucs2_char)));
    if (!copy) return false;
    std::memcpy(copy, text, units * sizeof(ucs2_char));
    copy[units] = 0;
    part = copy;
    length = static_cast<L>(units);
    return true;
}
// Length up to the terminator, but never more than max, so it also serves texts that have no
// terminator within their stored length. Null gives 0.
std::uint32_t Units(const ucs2_char* text, std::uint32_t max) {
    std::uint32_t n = 0;
    while (text && n < max && text[n]) ++n;
    return n;
}
// An empty subject takes the type's name text.
void DefaultSubject(CldrNote* n) {
    if (n->subject_length != 0 && n->subject) return;
    const ucs2_char* name = text_get(TEXT_ID(cldr_fields_type_name_text(n->type)), text_current_language);
    // Cut to the subject's maximum, so that the substitute obeys the same limit as a typed
    // subject.
    TextSet(n->subject, n->subject_length, name, Units(name, CLDR_SUBJECT_MAX));
}

// ---- Option lists ----

void ListStart(CldrEditorWork* w, std::uint16_t title) {
    // Resets the whole request, so that no icons, flags or items of the previous list remain. It
    // must run before items or flags are set.
    w->options = OptListDelegStart{};
    w->options.title = title ? TEXT_ID(title) : nullptr;
    w->options.texts[0] = TEXT_ID(0xAD8);
    w->options.texts[1] = TEXT_ID(0xAAB);
}
void ListItems(CldrEditorWork* w, const std::uint16_t* texts, std::uint8_t count, std::uint8_t selected) {
    for (std::uint8_t i = 0; i < count; ++i) w->options.items[i] = TEXT_ID(texts[i]);
    w->options.count = count;
    w->options.selected = selected;
}

// Six texts but five values: the last text is the free choice, which leads on to a date editor
// instead of giving a number of days.
constexpr std::uint16_t kDaysTexts[] = {0x620, 0x619, 0x61A, 0x61C, 0x622, 0x61E};
constexpr std::int32_t kDaysValues[] = {0, 1, 2, 3, 7};
// Built like the days list, with the values in minutes; the sixth text again stands for a lead of
// the user's own.
constexpr std::uint16_t kLeadTexts[] = {0x621, 0x61D, 0x617, 0x618, 0x61B, 0x61F};
constexpr std::int32_t kLeadValues[] = {0, 5, 10, 15, 30};
constexpr std::uint16_t kOnOffTexts[] = {0xF9, 0xF8};
constexpr std::uint16_t kOptionTexts[] = {0x650, 0x625, 0x624};
// Both the number of fixed values and the index of the free choice behind them; it must change
// along with the two value arrays.
constexpr std::uint8_t kFixedCount = 5;

// A value not in the list selects the free choice: 7 days give index 4, 4 days give index 5.
std::uint8_t DaysIndex(std::int32_t days) {
    for (std::uint8_t i = 0; i < kFixedCount; ++i)
        if (kDaysValues[i] == days) return i;
    return kFixedCount;
}
std::uint8_t LeadIndex(std::int32_t lead) {
    for (std::uint8_t i = 0; i < kFixedCount; ++i)
        if (kLeadValues[i] == lead) return i;
    return kFixedCount;
}

// The alarm date of "other date": the start date less the working days; a
// day-and-month field counts in 2010 and gives the date back without year.
void PrepareAlarmDate(CldrEditorWork* w) {
    time_date start = StartDate(w->note);
    const bool day_month = w->item.sub_kind == CLDR_SUB_DAY_MONTH;
    // A fixed year makes the subtraction possible. 2 January less 3 days becomes 30 December 2009,
    // and dropping the year again leaves 30 December.
    if (day_month) start.year = 2010;
    // The day arithmetic needs a valid date; any other start is taken over unshifted.
    time_date alarm = DateValid(start) ? AddDays(start, -w->work_days) : start;
    if (day_month) alarm.year = kNoYear;
    w->alarm_date = alarm;
    // The date editor is built from edit_date, so the value must be here before
    // cldr_fields_date_editor_build is called.
    w->edit_date = alarm;
}

}  // namespace

// ---- Types and icons ----

std::uint32_t cldr_makenote_type_icon_get(std::uint16_t type) {
    switch (type) {
        case CLDR_TYPE_MEETING: return 0x8000005E;
        case CLDR_TYPE_CALL: return 0x8000005D;
        case CLDR_TYPE_BIRTHDAY: return 0x8000005C;
        case CLDR_TYPE_REMINDER: return 0x8000005F;
        case CLDR_TYPE_REMINDER_NOTE: return 0x80000084;
        // Types without a case of their own, CLDR_TYPE_TODO among them, share the meeting icon.
        default: return CLDR_ICON_MEETING;
    }
}

// Either pointer may be null when the caller wants only the other value.
void cldr_makenote_default_type_get(std::uint16_t* type, std::uint32_t* icon) {
    if (type) *type = CLDR_TYPE_REMINDER;
    if (icon) *icon = CLDR_ICON_REMINDER;
}

std::uint16_t cldr_fields_type_name_text(std::uint16_t type) {
    srvcldr_icon_table_build();
    std::uint16_t meeting = 0x64B;
    for (unsigned i = 0; i < CLDR_MAX_ICON_ENTRY_IDX; ++i) {
        if (cldr_icon_table[i].type == type) return cldr_icon_table[i].text_id_alt;
        // Only matters when no entry matches: the whole table has then been walked, and the
        // meeting's name serves as the substitute. The constant above is left for a table without
        // a meeting entry.
        if (cldr_icon_table[i].type == CLDR_TYPE_MEETING) meeting = cldr_icon_table[i].text_id_alt;
    }
    return meeting;
}

bool cldr_type_flag(std::uint16_t type, unsigned flag) {
    // A type's entry has seven flags, 0 to 6; anything higher is answered with false.
    if (flag > 6) return false;
    for (const FlagRow& r : kFlags)
        if (r.type == type) return (r.flags >> flag) & 1;
    return false;
}

std::uint8_t cldr_field_full_lookup(std::uint16_t type, std::uint16_t index, CldrFieldItem* item) {
    return Lookup(kFull, type, index, item);
}
std::uint8_t cldr_field_move_lookup(std::uint16_t type, std::uint16_t index, CldrFieldItem* item) {
    return Lookup(kMove, type, index, item);
}

// ---- Working state ----

void cldr_fields_work_init(CldrEditorWork* w) { std::memset(static_cast<void*>(w), 0, sizeof *w); }

void cldr_fields_work_clean(CldrEditorWork* w) {
    os_block_dealloc(w->edit_buffer);
    os_block_dealloc(w->header_copy);
    w->edit_buffer = nullptr;
    w->header_copy = nullptr;
    // The editor request points into edit_buffer, so its pointer has to go together with the
    // buffer.
    w->text_editor.text = nullptr;
}

void cldr_fields_type_list(CldrEditorWork* w) {
    // The rows are in the order of the icon table, so the index the user picks is the entry that
    // cldr_fields_new_note expects.
    srvcldr_icon_table_build();
    ListStart(w, 0x7DD);
    w->options.flags = OPT_FLAG_ICONS;
    std::uint8_t selected = 0;
    for (unsigned i = 0; i < CLDR_MAX_ICON_ENTRY_IDX; ++i) {
        w->options.icons[i] = static_cast<OocWord>(cldr_icon_table[i].icon);
        w->options.items[i] = TEXT_ID(cldr_icon_table[i].text_id_alt);
        // Preselects the row with the note's icon. A note without an icon, or with one not in the
        // table, leaves the first row selected.
        if (w->note && w->note->icon != 0 && cldr_icon_table[i].icon == w->note->icon)
            selected = static_cast<std::uint8_t>(i);
    }
    w->options.count = CLDR_MAX_ICON_ENTRY_IDX;
    w->options.selected = selected;
}

// ---- 1 to 3: new, dated and read notes ----

bool cldr_fields_new_note(CldrEditorWork* w, unsigned entry) {
    srvcldr_icon_table_build();
    // Checked before anything is written, so a false result leaves the note as it was.
    if (entry >= CLDR_MAX_ICON_ENTRY_IDX || !w->note) return false;
    CldrNote* n = w->note;
    cldr_note_write_req_clean(n);
    const CldrIconEntry& e = cldr_icon_table[entry];
    n->transaction = 1;
    n->message = CLDR_NOTE_WRITE_REQ;
    n->note_id = w->note_id;
    n->reserved8 = w->reserved;
    n->category = 0;
    n->type = e.type;
    n->icon = e.icon;
    SetStartDate(n, w->default_date);
    SetEndDate(n, w->default_date);
    // Marks the time as not entered; cldr_fields_save_own recognises the marker and puts in a
    // default time.
    n->start_hour = n->start_minute = kUnset;
    n->end_hour = n->end_minute = kUnset;
    // In minutes before the start: a new call note gets 0, a new meeting 10.
    n->alarm_lead = cldr_type_flag(e.type, CLDR_FLAG_LEAD_ZERO) ? 0 : 10;
    n->repeat = cldr_type_flag(e.type, CLDR_FLAG_YEARLY) ? CLDR_REPEAT_YEARLY : CLDR_REPEAT_NONE;
    n->birth_year = kNoYear;
    n->alarm_option = cldr_type_flag(e.type, CLDR_FLAG_OPTION_ALL) ? CLDR_OPTION_ALL : 0;
    n->priority = CLDR_PRIORITY_NORMAL;
    n->todo_state = 0;
    return true;
}

void cldr_fields_undated_to_dated(CldrEditorWork* w) {
    CldrNote* n = w->note;
    // Acts only on an undated note. The type becomes a meeting with date and time still unset, so
    // the user has to be asked for them.
    if (!n || n->type != CLDR_TYPE_UNDATED) return;
    n->type = CLDR_TYPE_MEETING;
    SetStartDate(n, {kNoYear, kUnset, kUnset});
    SetEndDate(n, {kNoYear, kUnset, kUnset});
    n->start_hour = n->start_minute = n->end_hour = n->end_minute = kUnset;
    n->alarm_lead = 0;
    n->alarm_option = 0;
    n->repeat = CLDR_REPEAT_NONE;
}

void cldr_fields_after_read(CldrEditorWork* w, bool move_or_copy) {
    const CldrNote* n = w->note;
    if (!n) return;
    // A default date that is already valid is kept; the note's own date serves only when there was
    // none.
    if (!DateValid(w->default_date)) w->default_date = StartDate(n);
    if (move_or_copy) {
        // The start as it was read is the reference against which cldr_fields_move_adjust measures
        // the shift, so this must run before the user changes the note's date or time.
        w->read_start_date = StartDate(n);
        w->read_start_hour = n->start_hour;
        w->read_start_minute = n->start_minute;
    }
}

// ---- 4: days before ----

bool cldr_fields_days_list(CldrEditorWork* w) {
    w->work_days = w->days_before;
    // Negative means that the alarm is off, so there is nothing to choose and no list is built.
    if (w->days_before < 0) return false;
    // Kept because the alarm time editor later changes the item's title;
    // cldr_fields_alarm_time_back restores the field from here.
    w->days_item = w->item;
    w->days_index = DaysIndex(w->days_before);
    ListStart(w, 0x7D8);
    ListItems(w, kDaysTexts, 6, w->days_index);
    return true;
}

// True means that the free choice was taken and the date editor is ready to open. A fixed choice
// only sets work_days; it reaches days_before when cldr_fields_alarm_time_check accepts the time.
bool cldr_fields_days_choice(CldrEditorWork* w, std::uint8_t index) {
    if (index < kFixedCount) {
        w->work_days = kDaysValues[index];
        w->days_index = index;
        return false;
    }
    w->days_index = kFixedCount;
    PrepareAlarmDate(w);
    cldr_fields_date_editor_build(w);
    return true;
}

// Returns 0 when the date is accepted, with work_days and alarm_date updated, and otherwise the id
// of the text that explains the refusal.
std::uint16_t cldr_fields_alarm_date_check(CldrEditorWork* w, const time_date* entered) {
    const CldrNote* n = w->note;
    if (w->item.sub_kind == CLDR_SUB_DAY_MONTH) {
        // 2008 is a leap year, so 29 February passes this first test; whether it suits the note is
        // settled further down.
        const time_date check{2008, entered->month, entered->day};
        if (!DateValid(check)) {
            // Remembers what the user typed, so that the editor can open again with it.
            w->edit_date = {kNoYear, entered->month, entered->day};
            return CLDR_TEXT_INVALID_DATE;
        }
        // Day and month in one year: a leap year for a note on a leap
        // year's date or on 29 February, so that 29 February is a date.
        const bool leap_day = n->start_month == 2 && n->start_day == 29;
        const std::uint16_t y = time_is_leap_year(n->start_year) || leap_day ? 2008 : 2010;
        const bool later = entered->month > n->start_month ||
                           (entered->month == n->start_month && entered->day > n->start_day);
        const time_date note{y, n->start_month, n->start_day};
        // An alarm day later in the year than the note's day must belong to the year before. For a
        // note on 5 January and an alarm on 30 December, 30 December 2009 is set against 5 January
        // 2010, which makes 6 days.
        const time_date alarm{static_cast<std::uint16_t>(later ? y - 1 : y), entered->month, entered->day};
        // Refuses 29 February as alarm day for a note counted in 2010, where that date does not
        // exist.
        if (!DateValid(note) || !DateValid(alarm)) return CLDR_TEXT_INVALID_DATE;
        w->work_days = static_cast<std::int32_t>((DaySecs(note) - DaySecs(alarm)) / kDay);
        w->alarm_date = {kNoYear, entered->month, entered->day};
        return 0;
    }
    if (!DateValid(*entered)) return CLDR_TEXT_INVALID_DATE;
    const time_date start = StartDate(n);
    // The alarm may fall on the start date itself, giving 0 days, but not after it.
    if (!DateValid(start) || CompareDate(*entered, start) > 0) return CLDR_TEXT_ALARM_PAST;
    // Both sides are taken at midnight, so the division gives whole days.
    w->work_days = static_cast<std::int32_t>((DaySecs(start) - DaySecs(*entered)) / kDay);
    w->alarm_date = *entered;
    return 0;
}

void cldr_fields_alarm_time_back(CldrEditorWork* w, bool after_alarm_date) {
    // Comes first, because PrepareAlarmDate and the editor read the sub kind, title and prompt of
    // the restored item.
    w->item = w->days_item;
    if (after_alarm_date) {
        PrepareAlarmDate(w);
        cldr_fields_date_editor_build(w);
    }
}

// ---- 5 and 6: the alarm time ----

void cldr_fields_default_alarm_time(CldrEditorWork* w) {
    const CldrNote* n = w->note;
    const std::int32_t minutes = w->work_minutes;
    time_of_day t{9, 0, 0};
    // Timed notes ring relative to their start, so the proposal is the start less work_minutes.
    // The value -1 comes from switching the alarm off and gives the start time itself.
    if (cldr_type_flag(n->type, CLDR_FLAG_TIMED)) {
        // Without a valid start time, 09:00 is the base.
        const std::uint8_t h = StartTimeValid(n) ? n->start_hour : 9, m = StartTimeValid(n) ? n->start_minute : 0;
        t = minutes == -1 ? time_of_day{h, m, 0} : MinusMinutes(h, m, minutes);
    } else if (!StartTimeValid(n)) {
        t = {9, 0, 0};
    } else if (n->type == CLDR_TYPE_BIRTHDAY) {
        // A birthday's lead counts back from 23:59. A part of 899 minutes gives 23 - 14 = 9 hours
        // and 59 - 59 = 0 minutes, so 09:00. The clamp keeps both results within one day.
        const std::int32_t part = std::clamp<std::int32_t>(minutes, 0, 1439);
        t = {static_cast<std::uint8_t>(23 - part / 60), static_cast<std::uint8_t>(59 - part % 60), 0};
    } else {
        // For the other untimed types the note's start time is the alarm time, so it is offered as
        // it stands.
        t = {n->start_hour, n->start_minute, 0};
    }
    w->edit_time = t;
    // Overwrites the title of the current item only; the saved days_item still holds the original
    // one.
    w->item.title = 0x979;
    cldr_fields_time_editor_build(w);
}

// Turns the entered time and work_days into the note's lead. All refusals come before the first
// write, so false leaves both the note and days_before unchanged.
bool cldr_fields_alarm_time_check(CldrEditorWork* w, const time_of_day* entered) {
    CldrNote* n = w->note;
    const time_date date = StartDate(n);
    if (!DateValid(date) || !HourMinuteValid(entered->hours, entered->minutes)) return false;
    const std::int64_t days = w->work_days > 0 ? w->work_days : 0;
    // The moment of the alarm: the start date at the entered time, moved back by the chosen days.
    std::int64_t alarm = Secs(date, entered->hours, entered->minutes) - days * kDay;
    std::int32_t minutes = 0;
    if (cldr_type_flag(n->type, CLDR_FLAG_TIMED)) {
        const std::int64_t start = Secs(date, StartTimeValid(n) ? n->start_hour : 9, StartTimeValid(n) ? n->start_minute : 0);
        // An alarm later than the start is read as meant for the evening before: with a start at
        // 09:00, no days and 22:00 entered, it moves back a day and the lead becomes 660 minutes.
        // Notes of a category other than 0 are refused instead.
        if (alarm > start) {
            if (n->category != 0) return false;
            alarm -= kDay;
        }
        // Only a note that does not repeat can be too late; a repeating one has further
        // occurrences ahead.
        if (n->repeat == CLDR_REPEAT_NONE && alarm <= static_cast<std::int64_t>(w->now)) return false;
        // The lead without its whole days, which are added again at the end. Start 09:00, entered
        // 08:30, 2 days: 2910 minutes apart, less 2880, leaves 30. The part is negative when the
        // alarm on an earlier day has a later clock time than the start.
        minutes = static_cast<std::int32_t>((start - alarm) / 60 - days * 1440);
    } else {
        if (n->repeat == CLDR_REPEAT_NONE && alarm <= static_cast<std::int64_t>(w->now)) return false;
        if (n->type == CLDR_TYPE_BIRTHDAY) {
            // The birthday's start is fixed at 23:59, so that any alarm time of the day lies at or
            // before it. For 09:00 the lead is 1439 - 540 = 899 minutes, which
            // cldr_fields_default_alarm_time turns back into 09:00.
            n->start_hour = 23, n->start_minute = 59;
            minutes = 1439 - (entered->hours * 60 + entered->minutes);
        } else {
            // Here the entered time itself becomes the start time, and the lead consists of whole
            // days only.
            n->start_hour = entered->hours, n->start_minute = entered->minutes;
            minutes = 0;
        }
    }
    n->alarm_lead = static_cast<std::uint32_t>(minutes + static_cast<std::int32_t>(days) * 1440);
    w->days_before = static_cast<std::int32_t>(days);
    return true;
}

// ---- 7: alarm lead ----

bool cldr_fields_lead_list(CldrEditorWork* w) {
    // With the alarm off there is no lead to choose, and the caller gets false instead of a list.
    if (!HasAlarm(w->note)) return false;
    ListStart(w, 0x7D8);
    ListItems(w, kLeadTexts, 6, LeadIndex(Lead(w->note)));
    return true;
}

// False means that a fixed lead has been stored and the field is done. True asks for the alarm
// time, for which work_days is set up as cldr_fields_alarm_time_check needs it.
bool cldr_fields_lead_choice(CldrEditorWork* w, std::uint8_t index) {
    if (index < kFixedCount) {
        w->note->alarm_lead = static_cast<std::uint32_t>(kLeadValues[index]);
        return false;
    }
    w->work_days = w->days_before;
    return true;
}

// Answers whether the alarm still lies ahead. Everything the question does not apply to passes:
// other types, repeating notes, notes without an alarm and those without a complete start.
bool cldr_fields_lead_check(const CldrEditorWork* w) {
    const CldrNote* n = w->note;
    if (n->type != CLDR_TYPE_MEETING && n->type != CLDR_TYPE_CALL) return true;
    if (n->repeat != CLDR_REPEAT_NONE || !HasAlarm(n)) return true;
    const time_date date = StartDate(n);
    if (!DateValid(date) || !StartTimeValid(n)) return true;
    // Widened before the multiplication, so that a long lead in minutes does not overflow as
    // seconds.
    const std::int64_t alarm = Secs(date, n->start_hour, n->start_minute) - static_cast<std::int64_t>(Lead(n)) * 60;
    return alarm > static_cast<std::int64_t>(w->now);
}

// ---- 8: alarm ----

void cldr_fields_alarm_list(CldrEditorWork* w) {
    CldrNote* n = w->note;
    w->work_days = 0;
    w->work_minutes = 0;
    std::uint8_t selected = 0;
    if (!HasAlarm(n)) {
        // The marker for an alarm that is off; cldr_fields_days_list then offers no list. The
        // minutes still get the type's usual lead as a proposal.
        w->days_before = -1;
        w->work_minutes = cldr_type_flag(n->type, CLDR_FLAG_LEAD_ZERO) ? 0 : 10;
    } else {
        const std::int32_t lead = Lead(n);
        // Splits the lead into whole days and the rest: 2910 minutes are 2 days and 30 minutes.
        w->days_before = static_cast<std::int32_t>(static_cast<std::int64_t>(lead) * 60 / kDay);
        w->work_minutes = lead - w->days_before * 1440;
        const time_date date = StartDate(n);
        if (lead != 0 && n->category != 0 && DateValid(date) && StartTimeValid(n)) {
            const std::int64_t start = Secs(date, n->start_hour, n->start_minute);
            const std::int64_t alarm = start - static_cast<std::int64_t>(w->work_minutes) * 60;
            // When the rest reaches back over midnight, one more day is counted and the minutes go
            // negative. A start at 00:10 with a lead of 30 becomes 1 day and -1410 minutes: still
            // 30 in sum, and the proposed time comes out as 23:40.
            if (alarm < DaySecs(date) || alarm >= DaySecs(date) + kDay) {
                w->days_before += 1;
                w->work_minutes -= 1440;
            }
        }
    }
    if (w->item.sub_kind == CLDR_SUB_ALARM_ON_OFF) {
        // The two lists run in opposite directions: in the on/off list row 0 is on, in the list of
        // three row 0 is off. cldr_fields_alarm_choice reads the index by the same rule, so both
        // must change together.
        selected = HasAlarm(n) ? 0 : 1;
        ListStart(w, w->item.prompt);
        ListItems(w, kOnOffTexts, 2, selected);
    } else {
        selected = !HasAlarm(n) ? 0 : n->alarm_option == 0 ? 1 : 2;
        ListStart(w, w->item.prompt);
        ListItems(w, kOptionTexts, 3, selected);
    }
}

void cldr_fields_alarm_choice(CldrEditorWork* w, std::uint8_t index) {
    CldrNote* n = w->note;
    const bool on_off = w->item.sub_kind == CLDR_SUB_ALARM_ON_OFF;
    const bool off = on_off ? index != 0 : index == 0;
    if (off) {
        // Both offsets go to -1 along with the lead, so that the days list is skipped and the time
        // proposal does not count back from the start.
        w->days_before = -1;
        w->work_minutes = -1;
        n->alarm_lead = CLDR_NO_ALARM;
        return;
    }
    // Only the middle row of the three-row list sets option 0; switching on through the on/off
    // list always gives CLDR_OPTION_ALL.
    n->alarm_option = !on_off && index == 1 ? 0 : CLDR_OPTION_ALL;
    // An alarm that was already on keeps its lead; only one being switched on starts at 0.
    if (!HasAlarm(n)) {
        n->alarm_lead = 0;
        // An alarm switched on counts no days before; the days-before
        // field is then shown.
        w->days_before = 0;
    }
}

// ---- 9: dates and times ----

CldrValueDialog cldr_fields_value_prepare(CldrEditorWork* w) {
    CldrNote* n = w->note;
    // The value has to be chosen before the second switch, because the editor builders read it
    // from the work state.
    switch (w->item.sub_kind) {
        case CLDR_SUB_START_TIME:
            w->edit_time = StartTimeValid(n) ? time_of_day{n->start_hour, n->start_minute, 0} : time_of_day{9, 0, 0};
            break;
        case CLDR_SUB_END_TIME:
            // The proposal for a missing end time is the start time, and 09:00 if that is missing
            // too.
            if (HourMinuteValid(n->end_hour, n->end_minute))
                w->edit_time = {n->end_hour, n->end_minute, 0};
            else
                w->edit_time = StartTimeValid(n) ? time_of_day{n->start_hour, n->start_minute, 0} : time_of_day{9, 0, 0};
            break;
        case CLDR_SUB_ALARM_TIME:
            // Without an alarm there is no time to ask for: the note gets 09:00, and the caller is
            // told to pass over the field.
            if (!HasAlarm(n)) {
                n->start_hour = 9, n->start_minute = 0;
                return CLDR_VALUE_SKIPPED;
            }
            w->edit_time = StartTimeValid(n) ? time_of_day{n->start_hour, n->start_minute, 0} : time_of_day{9, 0, 0};
            break;
        case CLDR_SUB_DAY_MONTH: w->edit_date = {kNoYear, n->start_month, n->start_day}; break;
        case CLDR_SUB_BIRTH_YEAR: w->edit_date = {n->birth_year, kUnset, kUnset}; break;
        case CLDR_SUB_START_DATE: w->edit_date = StartDate(n); break;
        // A missing end date is proposed as the start date, the earliest that
        // cldr_fields_date_store accepts.
        case CLDR_SUB_END_DATE: w->edit_date = DateValid(EndDate(n)) ? EndDate(n) : StartDate(n); break;
        // A sub kind without a case has no value to edit, and no editor is built.
        default: return CLDR_VALUE_NONE;
    }
    switch (w->item.sub_kind) {
        case CLDR_SUB_START_TIME:
        case CLDR_SUB_END_TIME:
        case CLDR_SUB_ALARM_TIME: cldr_fields_time_editor_build(w); return CLDR_VALUE_TIME;
        default: cldr_fields_date_editor_build(w); return CLDR_VALUE_DATE;
    }
}

// True for a note of a category other than 0 whose date has no year. The caller must then have a
// clock reading in w->today, taken by cldr_fields_today_take, before the editor is built.
bool cldr_fields_date_needs_today(const CldrEditorWork* w) {
    return w->note && w->note->category != 0 && w->edit_date.year == kNoYear;
}

void cldr_fields_date_editor_build(CldrEditorWork* w) {
    multipart_date_req& r = w->date_editor;
    r = multipart_date_req{};
    r.texts = MultipartTexts{w->item.title ? TEXT_ID(w->item.title) : nullptr,
                             w->item.prompt ? TEXT_ID(w->item.prompt) : nullptr, TEXT_ID(0xACD), TEXT_ID(0xAAB)};
    time_date d = w->edit_date;
    // Today goes only into the request; edit_date keeps its unset year.
    if (cldr_fields_date_needs_today(w)) d = w->today;
    r.year = d.year, r.month = d.month, r.day = d.day;
    switch (w->item.sub_kind) {
        case CLDR_SUB_DAY_MONTH: r.date_format = 0; break;
        // The format depends on whether a birth year is known already, 2 if so and 3 if not.
        case CLDR_SUB_BIRTH_YEAR: r.date_format = w->edit_date.year != kNoYear ? 2 : 3; break;
        default: r.date_format = 1; break;
    }
}

void cldr_fields_time_editor_build(CldrEditorWork* w) {
    multipart_time_req& r = w->time_editor;
    r = multipart_time_req{};
    r.texts = MultipartTexts{w->item.title ? TEXT_ID(w->item.title) : nullptr,
                             w->item.prompt ? TEXT_ID(w->item.prompt) : nullptr, TEXT_ID(0xACD), TEXT_ID(0xAAB)};
    r.hour = w->edit_time.hours, r.minute = w->edit_time.minutes, r.second = w->edit_time.seconds;
}

// Returns 0 once the value is in the note, otherwise an error text id with the note unchanged.
std::uint16_t cldr_fields_date_store(CldrEditorWork* w, const time_date* entered) {
    CldrNote* n = w->note;
    switch (w->item.sub_kind) {
        case CLDR_SUB_DAY_MONTH: {
            const time_date check{2008, entered->month, entered->day};
            if (!DateValid(check)) {
                w->edit_date = {kNoYear, entered->month, entered->day};
                return CLDR_TEXT_INVALID_DATE;
            }
            n->start_month = entered->month, n->start_day = entered->day;
            return 0;
        }
        case CLDR_SUB_BIRTH_YEAR: {
            // Year 0 is the answer for no birth year; the note's own years then stay as they are.
            if (entered->year == 0) {
                n->birth_year = kNoYear;
                return 0;
            }
            // A birthday on 29 February cannot have a birth year in which that day did not exist.
            if (n->start_month == 2 && n->start_day == 29 && !time_is_leap_year(entered->year))
                return CLDR_TEXT_INVALID_DATE;
            n->birth_year = entered->year;
            // The note's years follow the birth year within 2002..2101.
            const std::uint16_t y = std::clamp<std::uint16_t>(entered->year, TIME_EPOCH_YEAR, TIME_LAST_YEAR);
            n->start_year = n->end_year = y;
            return 0;
        }
        case CLDR_SUB_START_DATE:
            if (!DateValid(*entered)) return CLDR_TEXT_INVALID_DATE;
            SetStartDate(n, *entered);
            return 0;
        case CLDR_SUB_END_DATE:
            if (!DateValid(*entered)) return CLDR_TEXT_INVALID_DATE;
            // The same day is allowed. Without a valid start date there is nothing to compare
            // with, so the end date is taken.
            if (DateValid(StartDate(n)) && CompareDate(*entered, StartDate(n)) < 0) return CLDR_TEXT_END_DATE_EARLY;
            SetEndDate(n, *entered);
            return 0;
        default: return CLDR_TEXT_INVALID_DATE;
    }
}

std::uint16_t cldr_fields_time_store(CldrEditorWork* w, const time_of_day* entered) {
    CldrNote* n = w->note;
    switch (w->item.sub_kind) {
        case CLDR_SUB_START_TIME:
        case CLDR_SUB_ALARM_TIME:
            // The alarm time has no field of its own; it is stored as the start time, as
            // cldr_fields_value_prepare reads it.
            n->start_hour = entered->hours, n->start_minute = entered->minutes;
            return 0;
        case CLDR_SUB_END_TIME:
            // Compared in minutes of the day, without the dates; an end equal to the start is
            // accepted.
            if (StartTimeValid(n) && entered->hours * 60 + entered->minutes < n->start_hour * 60 + n->start_minute)
                return CLDR_TEXT_END_TIME_EARLY;
            n->end_hour = entered->hours, n->end_minute = entered->minutes;
            return 0;
        default: return 0;
    }
}

// Answers whether the reminder would still ring. Unlike cldr_fields_lead_check, an incomplete date
// or time counts as a failure here, while a repeating note always passes.
bool cldr_fields_reminder_time_check(const CldrEditorWork* w) {
    const CldrNote* n = w->note;
    if (n->repeat != CLDR_REPEAT_NONE) return true;
    const time_date date = StartDate(n);
    if (!DateValid(date) || !StartTimeValid(n)) return false;
    // The -1 of an alarm that is off counts as no days.
    const std::int64_t days = w->days_before > 0 ? w->days_before : 0;
    return Secs(date, n->start_hour, n->start_minute) - days * kDay > static_cast<std::int64_t>(w->now);
}

// ---- 10 and 11: received notes, today ----

bool cldr_fields_received_needs_date(CldrEditorWork* w) {
    CldrNote* n = w->note;
    // The mask leaves out bit 7 and the bits above bit 9, so types that differ from a meeting only
    // there are treated as meetings too.
    if ((n->type & 0x37F) != CLDR_TYPE_MEETING || DateValid(StartDate(n))) return false;
    // Today is entered as the proposal, and the item is set by hand to the start date, so that the
    // ordinary value step can ask for it. w->today must have been read before.
    SetStartDate(n, w->today);
    w->item = CldrFieldItem{CLDR_SUB_START_DATE, 0, 0x7DA, 0};
    return true;
}

bool cldr_fields_today_take(CldrEditorWork* w, const std::uint8_t* reply) {
    CldrDateTimeReading r{};
    // Preset to invalid values, so that parts which the reply does not fill in fail the checks
    // below.
    r.date = {kNoYear, kUnset, kUnset};
    r.time = {kUnset, kUnset, kUnset};
    cldr_datetime_reply_read(reply, &r);
    if (r.status != TIME_OK || (r.kind != 3 && r.kind != 5)) return false;
    if (!time_date_is_valid(&r.date) || !time_time_is_valid(&r.time)) return false;
    // Today and now come from the same reply and change together; after a refused reply both keep
    // their earlier values.
    w->today = r.date;
    w->now = time_date_time_to_secs(&r.time, &r.date, nullptr);
    return true;
}

// ---- 12: moves and copies ----

void cldr_fields_move_adjust(CldrEditorWork* w, bool copy) {
    // Expects the new start already in the note and the old one in the read_start fields, which
    // cldr_fields_after_read fills for a move or copy.
    CldrNote* n = w->note;
    const time_date start = StartDate(n), old = w->read_start_date;
    if (cldr_type_flag(n->type, CLDR_FLAG_END_TIME_FOLLOWS) && DateValid(start) && DateValid(old)) {
        const bool timed = StartTimeValid(n) && HourMinuteValid(w->read_start_hour, w->read_start_minute);
        if (timed && (CompareDate(start, old) != 0 || n->start_hour != w->read_start_hour ||
                      n->start_minute != w->read_start_minute)) {
            // The distance moved, in seconds; adding it to the old end keeps the length of the
            // note.
            const std::int64_t delta = Secs(start, n->start_hour, n->start_minute) -
                                       Secs(old, w->read_start_hour, w->read_start_minute);
            const bool end_timed = HourMinuteValid(n->end_hour, n->end_minute);
            // Missing parts of the end are taken from the old start, which amounts to a note of no
            // length.
            const time_date end = DateValid(EndDate(n)) ? EndDate(n) : old;
            const std::int64_t shifted = Secs(end, end_timed ? n->end_hour : w->read_start_hour,
                                              end_timed ? n->end_minute : w->read_start_minute) + delta;
            std::int64_t of_day = shifted % kDay;
            if (of_day < 0) of_day += kDay;
            std::uint8_t h = static_cast<std::uint8_t>(of_day / 3600), m = static_cast<std::uint8_t>(of_day % 3600 / 60);
            // The end has to stay on the start's day. A note from 10:00 to 11:30 moved to 14:00
            // ends at 15:30, but moved to 23:00 its end would be 00:30, so it becomes 23:59.
            if (h * 60 + m < n->start_hour * 60 + n->start_minute) h = 23, m = 59;
            n->end_hour = h, n->end_minute = m;
        }
        // Also done when no times were shifted, since a note of this kind ends on the day it
        // starts.
        SetEndDate(n, start);
    }
    if (cldr_type_flag(n->type, CLDR_FLAG_END_DATE_FOLLOWS) && DateValid(start) && DateValid(old) &&
        CompareDate(start, old) != 0 && DateValid(EndDate(n))) {
        // Whole days from start to start; an end on 5 May follows to 12 May when the start goes
        // from 3 to 10 May.
        const std::int64_t days = (DaySecs(start) - DaySecs(old)) / kDay;
        const time_date end = EndDate(n);
        time_date moved = AddDays(end, days);
        // Only a move to a later date can push the end past the last year of the calendar.
        if (days > 0) {
            const std::uint8_t eh = HourMinuteValid(n->end_hour, n->end_minute) ? n->end_hour : 0;
            const std::uint8_t em = HourMinuteValid(n->end_hour, n->end_minute) ? n->end_minute : 0;
            const std::uint8_t sh = HourMinuteValid(w->read_start_hour, w->read_start_minute) ? w->read_start_hour : 0;
            const std::uint8_t sm = HourMinuteValid(w->read_start_hour, w->read_start_minute) ? w->read_start_minute : 0;
            const std::int64_t length = Secs(end, eh, em) - Secs(old, sh, sm);
            const time_date last{TIME_LAST_YEAR, 12, 31};
            // The seconds from the new start to 23:59:59 on the last day. If the note is at least
            // that long, its end is set to that day.
            const std::int64_t room = Secs(last, 23, 59) + 59 - Secs(start, StartTimeValid(n) ? n->start_hour : 0,
                                                                      StartTimeValid(n) ? n->start_minute : 0);
            if (length >= room) moved = last;
        }
        SetEndDate(n, moved);
    }
    // A copy is saved under its own id; a move keeps the id and so replaces the note.
    if (copy) n->note_id = w->new_id;
    w->default_date.month = n->start_month;
    w->default_date.day = n->start_day;
    // A birthday's year follows its birth year, so it would carry the default date off to a year
    // the user is not looking at.
    if (n->type != CLDR_TYPE_BIRTHDAY) w->default_date.year = n->start_year;
}

// ---- 13 and 14: saving ----

void cldr_fields_save_own(CldrEditorWork* w) {
    CldrNote* n = w->note;
    // Notes of a category other than 0 have no end of their own: it is set equal to the start, and
    // none of the defaults below apply.
    if (n->category != 0) {
        n->end_year = n->start_year, n->end_month = n->start_month, n->end_day = n->start_day;
        n->end_hour = n->start_hour, n->end_minute = n->start_minute;
        return;
    }
    DefaultSubject(n);
    // Types with the CLDR_FLAG_NINE flag start at 09:00, the others at 12:00. An alarm that is on
    // is reset to ring at that time, as its lead was not chosen for it.
    if (n->start_hour == kUnset) {
        n->start_hour = cldr_type_flag(n->type, CLDR_FLAG_NINE) ? 9 : 12;
        n->start_minute = 0;
        if (HasAlarm(n)) n->alarm_option = 0, n->alarm_lead = 0;
    }
    if (n->end_year == kNoYear) SetEndDate(n, StartDate(n));
    // Must follow the default start time; done earlier it would copy the unset marker.
    if (n->end_hour == kUnset) n->end_hour = n->start_hour, n->end_minute = n->start_minute;
}

void cldr_fields_save_received(CldrNote* n) {
    srvcldr_icon_table_build();
    bool icon_known = false;
    for (unsigned i = 0; i < CLDR_MAX_ICON_ENTRY_IDX; ++i)
        if (n->icon != 0 && cldr_icon_table[i].icon == n->icon) icon_known = true;
    if (n->category != 0) {
        if (!icon_known) n->icon = CLDR_ICON_MEETING;
        // Without a valid date the note is stored as undated, and its time and alarm are cleared
        // with it, as neither means anything without a day.
        if (!DateValid(StartDate(n))) {
            n->type = CLDR_TYPE_UNDATED;
            SetStartDate(n, {kNoYear, kUnset, kUnset});
            n->start_hour = n->start_minute = kUnset;
            n->alarm_lead = CLDR_NO_ALARM;
        } else {
            n->type = CLDR_TYPE_MEETING;
        }
        // Done after the start has been settled, so that the end takes over either the valid date
        // or the unset one.
        SetEndDate(n, StartDate(n));
        n->end_hour = n->start_hour, n->end_minute = n->start_minute;
        n->repeat = CLDR_REPEAT_NONE;
        if (n->priority != CLDR_PRIORITY_LOW && n->priority != CLDR_PRIORITY_NORMAL && n->priority != CLDR_PRIORITY_HIGH)
            n->priority = CLDR_PRIORITY_NORMAL;
        if (n->todo_state > CLDR_TODO_STATE_MAX) n->todo_state = 0;
    } else {
        // Must come before the flag lookup below, because the type decides the default time.
        if (!icon_known) n->icon = CLDR_ICON_MEETING, n->type = CLDR_TYPE_MEETING;
        if (!StartTimeValid(n)) {
            n->start_hour = cldr_type_flag(n->type, CLDR_FLAG_NINE) ? 9 : 12;
            n->start_minute = 0;
            n->end_hour = n->start_hour, n->end_minute = n->start_minute;
            if (HasAlarm(n)) n->alarm_option = 0, n->alarm_lead = 0;
        }
        // Date and time of the end are each made valid first; only then can the comparison below
        // tell whether the end lies before the start.
        if (!HourMinuteValid(n->end_hour, n->end_minute)) n->end_hour = n->start_hour, n->end_minute = n->start_minute;
        if (!DateValid(EndDate(n))) SetEndDate(n, StartDate(n));
        const int by_date = CompareDate(EndDate(n), StartDate(n));
        // An end before the start makes the note end when it starts, rather than swapping the two.
        if (by_date < 0 ||
            (by_date == 0 && n->end_hour * 60 + n->end_minute < n->start_hour * 60 + n->start_minute)) {
            SetEndDate(n, StartDate(n));
            n->end_hour = n->start_hour, n->end_minute = n->start_minute;
        }
        switch (n->repeat) {
            case 0: case 24: case 168: case 336: case CLDR_REPEAT_MONTHLY: case CLDR_REPEAT_YEARLY: break;
            default: n->repeat = CLDR_REPEAT_NONE; break;
        }
        // Comes after the general check, so that a birthday repeats yearly whatever value arrived.
        if (n->type == CLDR_TYPE_BIRTHDAY) n->repeat = CLDR_REPEAT_YEARLY;
    }
    const std::uint16_t subject_max = n->category == 2 ? CLDR_SUBJECT_MAX_CLASS2 : CLDR_SUBJECT_MAX;
    // Only the lengths are reduced; the texts keep their units beyond them. Readers have to go by
    // the length, as the editor preparation does through Units.
    if (n->subject_length > subject_max) n->subject_length = subject_max;
    if (n->text1_length > CLDR_TEXT1_MAX) n->text1_length = CLDR_TEXT1_MAX;
    if (n->number_length > CLDR_NUMBER_MAX) n->number_length = CLDR_NUMBER_MAX;
    // Last, because the type whose name stands in for an empty subject is final only now.
    DefaultSubject(n);
}

// ---- The text editor, 15 ----

bool cldr_fields_text_editor_prepare(CldrEditorWork* w, bool number_field) {
    CldrNote* n = w->note;
    // Releases the buffers of an earlier editor, which would otherwise be lost when the pointers
    // are set anew.
    cldr_fields_work_clean(w);
    const std::uint16_t max = w->item.max_length;
    // The editor copies up to its own limit into the buffer: room for that.
    const std::uint32_t units = std::max<std::uint32_t>(max, EDIT_DELEG_TEXT_MAX) + 1;
    w->edit_buffer = static_cast<ucs2_char*>(os_block_alloc(units * sizeof(ucs2_char)));
    if (!w->edit_buffer) return false;
    // The zeros also provide the terminator behind the initial text, which is copied without one.
    std::memset(w->edit_buffer, 0, units * sizeof(ucs2_char));
    const bool number_text = number_field || w->item.sub_kind == CLDR_SUB_NUMBER_TEXT;
    const ucs2_char* initial = number_text ? n->number : n->subject;
    // Cut to the field's maximum, which is always below the size of the buffer.
    const std::uint32_t initial_units = std::min<std::uint32_t>(number_text ? n->number_length : n->subject_length, max);
    if (initial && initial_units) std::memcpy(w->edit_buffer, initial, Units(initial, initial_units) * sizeof(ucs2_char));
    const ucs2_char* header = TEXT_ID(cldr_fields_type_name_text(n->type));
    if (n->subject && n->subject_length) {
        const std::uint32_t s = Units(n->subject, n->subject_length);
        // The header gets a copy of its own because storing a new subject releases the old one
        // through TextSet.
        w->header_copy = static_cast<ucs2_char*>(os_block_alloc((s + 1) * sizeof(ucs2_char)));
        if (!w->header_copy) {
            // Gives back the edit buffer allocated above, so that a false result leaves nothing
            // allocated here.
            cldr_fields_work_clean(w);
            return false;
        }
        std::memcpy(w->header_copy, n->subject, s * sizeof(ucs2_char));
        w->header_copy[s] = 0;
        header = w->header_copy;
    }
    EditDelegStart& r = w->text_editor;
    r = EditDelegStart{};
    const ucs2_char* title = w->item.title ? TEXT_ID(w->item.title) : nullptr;
    r.label = title;
    r.reserved0 = title;
    r.text = w->edit_buffer;
    r.title_present = TEXT_ID(0x616);
    r.title_empty = TEXT_ID(0x616);
    r.options[0] = TEXT_ID(0xF3);
    r.options[1] = TEXT_ID(0xF0);
    r.soft_key_text = TEXT_ID(0xAD6);
    r.value_302f = reinterpret_cast<OocWord>(header);  // the header word
    r.hidden_when_empty = w->item.sub_kind == CLDR_SUB_FLAGGED_TEXT ? 2 : 0;
    r.hidden_when_present = 2;
    r.maximum = max;
    r.edit_mode = 2;
    r.counter_kind = 2;
    r.options_at_start = 0xFF;
    r.option_count = 2;
    // Depends on the caller's flag alone: a text field holding a number is stored as the number
    // but keeps the ordinary text input.
    r.input_type = number_field ? 11 : 2;
    // The text accepted by the editor's keys goes into the buffer too, not
    // only the one accepted through its options.
    r.copy_back = 1;
    r.attr_c05b = 1, r.attr_c05c = 1, r.attr_c05d = 1;
    return true;
}

// Close code 0 counts as accepted for text fields only; a number field needs one of the two accept
// codes.
bool cldr_fields_text_accepted(bool number_field, std::uint8_t close_code) {
    return close_code == EDIT_END_ACCEPT || close_code == EDIT_END_ACCEPT_2 ||
           (!number_field && close_code == 0);
}

void cldr_fields_text_take(CldrEditorWork* w, bool number_field, std::uint8_t close_code) {
    CldrNote* n = w->note;
    if (cldr_fields_text_accepted(number_field, close_code) && w->edit_buffer) {
        // The item must still be the one the editor was prepared with, as its maximum and sub kind
        // decide how much is taken and where it goes.
        const std::uint32_t units = Units(w->edit_buffer, w->item.max_length);
        if (number_field || w->item.sub_kind == CLDR_SUB_NUMBER_TEXT)
            TextSet(n->number, n->number_length, w->edit_buffer, std::min<std::uint32_t>(units, CLDR_NUMBER_MAX));
        else
            TextSet(n->subject, n->subject_length, w->edit_buffer, units);
    }
    // Done whether or not the text was accepted, so edit_buffer is gone after this call.
    cldr_fields_work_clean(w);
}

// ---- The phonebook fetch, 16 ----

namespace {

// The fetched contact's fields: a name's text at byte 6, a number's index
// at byte 4 and its text at byte 10, within the field's table size.
constexpr unsigned kNameTextAt = 6;
constexpr std::uint8_t kNameBlock = 7;

// Copies the text starting at byte at until a zero unit, the field's end or cap units. The output
// needs cap + 1 units, as the terminator is always written.
std::uint32_t FieldText(const kmf_sb_node* f, unsigned at, std::uint8_t id, ucs2_char* out, std::uint32_t cap) {
    const std::uint8_t* b = kmf_sb_bytes(f);
    std::uint16_t length = kmf_sb_length_field(b);
    const std::uint16_t size = kmf_sb_table_size(id);
    // A length of 0 or one beyond the block's table size is not usable, so the table size takes
    // its place.
    if (length == 0 || length > size) length = size;
    std::uint32_t i = 0;
    // Both bytes of a unit have to lie within the length: with length 10 and a start at byte 6,
    // the units at 6 and 8 are read and the loop ends.
    for (; at + 1 < length && i < cap; at += 2, ++i) {
        ucs2_char c;
        // Copied bytewise, as the position need not be aligned for a 16-bit read.
        std::memcpy(&c, b + at, 2);
        if (!c) break;
        out[i] = c;
    }
    out[i] = 0;
    return i;
}

}  // namespace

// Name and number fetches use the same browser request and differ in two values only,
// browse_value1 and number_mode, which are set opposite to each other.
void cldr_fields_fetch_build(CldrEditorWork* w, bool number_field) {
    MfetchStart& f = w->fetch;
    f = MfetchStart{};
    f.browse_kind = 0xFE;
    f.unused2 = 0xFFFF;
    f.browse_value1 = number_field ? 1 : 0;
    f.number_mode = number_field ? 0 : 1;
    f.browse_byte = 1;
    // The result is to carry the contact's name and numbers.
    f.keep_data = 1;
    f.browse_values[0] = TEXT_ID(0x826);
    f.browse_values[1] = TEXT_ID(0xAD8);
    f.browse_values[2] = TEXT_ID(0xAAB);
}

// Takes over the result: the contact data and the result block are released here, so the caller
// must not use r afterwards. Null gives CLDR_FETCH_FAILED.
CldrFetchOutcome cldr_fields_fetch_take(CldrEditorWork* w, bool number_field, MfetchResult* r) {
    CldrFetchOutcome outcome = CLDR_FETCH_FAILED;
    ucs2_char name[CLDR_SUBJECT_MAX + 1] = {};
    ucs2_char number[CLDR_NUMBER_MAX + 1] = {};
    std::uint32_t name_units = 0, number_units = 0;
    if (r) {
        if (r->kind == 0 || r->kind == 1) {
            outcome = CLDR_FETCH_TAKEN;
            kmf_sb_node* first = r->contact_data ? kmf_sb_seq_first(r->contact_data) : nullptr;
            if (kmf_sb_node* f = kmf_sb_find_first(first, kNameBlock))
                name_units = FieldText(f, kNameTextAt, kNameBlock, name, CLDR_SUBJECT_MAX);
            for (kmf_sb_node* f = kmf_sb_find_first(first, MFETCH_NUMBER_BLOCK); f;
                 f = kmf_sb_find_next(f, MFETCH_NUMBER_BLOCK)) {
                // A contact may hold several numbers; only the one the user picked is taken.
                if (kmf_sb_bytes(f)[MFETCH_NUMBER_INDEX_AT] != r->number_index) continue;
                number_units = FieldText(f, MFETCH_NUMBER_TEXT_AT, MFETCH_NUMBER_BLOCK, number, CLDR_NUMBER_MAX);
                break;
            }
        } else if (r->kind == MFETCH_BROWSER_1 || r->kind == MFETCH_ERROR) {
            // Back out of the browser (2), or a failure the fetch dialog has
            // already told the user about (4): back to the text editor. The
            // end key (3) leaves the note.
            outcome = CLDR_FETCH_CANCELLED;
        }
        // Name and number have been copied to the local arrays by now, so the contact data can be
        // released before they are used.
        kmf_sb_seq_free(r->contact_data);
        os_block_dealloc(r);
    }
    // Without an edit buffer there is no place for the result, but the outcome is still reported.
    if (outcome != CLDR_FETCH_TAKEN || !w->edit_buffer) return outcome;
    CldrNote* n = w->note;
    if (number_field) {
        // Clears the field's full length and its terminator, so that nothing of a longer earlier
        // text is left behind the new one. The buffer has this room as long as the item is the one
        // it was prepared for.
        std::memset(w->edit_buffer, 0, (std::uint32_t{w->item.max_length} + 1) * sizeof(ucs2_char));
        std::memcpy(w->edit_buffer, number, std::min<std::uint32_t>(number_units, w->item.max_length) * sizeof(ucs2_char));
        // The contact's name becomes the subject of the call; a contact without a name clears the
        // subject, and saving then puts in the type's name.
        TextSet(n->subject, n->subject_length, name, name_units);
        // For a call note this goes from 1, the number, to 2, the subject that has just been
        // filled.
        w->field_index = static_cast<std::uint16_t>(w->field_index + 1);
    } else {
        std::memset(w->edit_buffer, 0, (std::uint32_t{w->item.max_length} + 1) * sizeof(ucs2_char));
        // A name longer than the field is not cut but left out, and the editor then opens empty.
        if (name_units && name_units <= w->item.max_length)
            std::memcpy(w->edit_buffer, name, name_units * sizeof(ucs2_char));
    }
    return outcome;
}
