// cldr_notelistApplication: the time, the list of the day or the class,
// the list panel; the notes are read one position at a time as the panel
// asks for them and handed to it as items with their column records.
#include "cldr_notelist.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "cldr_time_msg.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "panel.h"
#include "text.h"
#include "time_text.h"
#include "ui_types.h"
#include "vcs_cal_msg.h"

namespace {

using A = cldr_notelistApplication;

// The one list that may exist at a time: cldr_notelistApplication_create sets it and refuses a
// second list while it is set, and Free clears it.
A* g_live = nullptr;

constexpr std::uint8_t kTimeResource = 0x19;
// MessageIn matches these codes as keys with the resource in the high byte, so the time indication
// is 0x19 << 8 | 15 = 0x190F.
constexpr std::uint8_t kTimeGetReq = 10, kTimeGetResp = 11, kTimeInd = 15;
constexpr std::uint8_t kSbDateTime = 1, kSbStatus = 4;
constexpr std::uint32_t kTitleUnits = 15;
// Marks a missing year in a note or a list request, and in due_date that no due moment is pending.
constexpr std::uint16_t kNoYear = 0xFFFF;

A* Self(void* o) { return static_cast<A*>(o); }

void Trace(const char* what) { std::fprintf(stderr, "NOTELIST : %s\n", what); }

void Command(A* a, std::uint16_t code, OocWord first, OocWord second) {
    PanelApp_SendPanelCommand(a, code, first, second, 0);
}

// The bytes start at zero, so a caller sets just the ones that differ. Null when no memory is
// left, which Send reports as a failure.
std::uint8_t* Message(std::uint16_t length) {
    std::uint8_t* m = CM_KMFMes_Alloc(length);
    if (m) std::memset(m, 0, length);
    return m;
}

// A null message counts as not sent, so callers can pass on the result of a failed allocation or
// packing without a check of their own.
bool Send(A* a, std::uint8_t resource, std::uint8_t* m) {
    if (!m) return false;
    return CM_ComMgr_SendToResource(resource, a, m) == 0;
}

void End(A* a, std::uint32_t code);
void TimeRequest(A* a);

// ---- Panel ----

void PanelRequest(A* a) {
    // Opened compares panel_owner with NOTELIST_ST_SHOWN, the value passed here, before it fills
    // the panel.
    SM_PanelRequest(a, SM_REQUEST_OPEN_ANEW, NOTELIST_ST_SHOWN, &a->panel_state,
                    const_cast<PANEL_DEFINITION*>(&notelist_panel), 0, &a->pending_descriptor, &a->pending_argument,
                    &a->panel_owner);
}

void PanelRelease(A* a) {
    SM_PanelRequest(a, SM_REQUEST_GIVE_UP, 0, &a->panel_state, nullptr, 0, &a->pending_descriptor,
                    &a->pending_argument, &a->panel_owner);
}

// ---- Dates ----

std::uint32_t PackedDate(std::uint16_t year, std::uint8_t month, std::uint8_t day) {
    // Year in the low 16 bits, then month, then day on top: 2024-03-05 gives 0x050307E8. This is
    // the layout for the text functions; it does not sort by date, which is why Compare builds its
    // own numbers.
    return static_cast<std::uint32_t>(year) | static_cast<std::uint32_t>(month) << 16 |
           static_cast<std::uint32_t>(day) << 24;
}

// Hour in the low byte, minute above it: 14:30 gives 0x1E0E.
std::uint32_t PackedTime(std::uint8_t hour, std::uint8_t minute) {
    return static_cast<std::uint32_t>(hour) | static_cast<std::uint32_t>(minute) << 8;
}

// -1, 0 or 1 as the first moment is before, at or after the second.
int Compare(const time_date& d1, const time_of_day& t1, const time_date& d2, const time_of_day& t2) {
    // The year goes on top so that a plain integer comparison orders the dates: 2024-03-05 becomes
    // 0x07E80305. The time is looked at only when the dates are equal.
    const std::uint32_t a = static_cast<std::uint32_t>(d1.year) << 16 | d1.month << 8 | d1.day;
    const std::uint32_t b = static_cast<std::uint32_t>(d2.year) << 16 | d2.month << 8 | d2.day;
    if (a != b) return a < b ? -1 : 1;
    const std::uint32_t x = static_cast<std::uint32_t>(t1.hours) << 16 | t1.minutes << 8 | t1.seconds;
    const std::uint32_t y = static_cast<std::uint32_t>(t2.hours) << 16 | t2.minutes << 8 | t2.seconds;
    if (x != y) return x < y ? -1 : 1;
    return 0;
}

// A to-do's due moment: its start; a note without a time is due at the
// start of its day.
void DueOf(const CldrNoteRead* n, time_date* date, time_of_day* time) {
    *date = {n->start_year, n->start_month, n->start_day};
    // One missing field is enough to drop the time: hour 9 with minute 0xFF is due at 00:00:00,
    // not at 09:00.
    const bool timed = n->start_hour != 0xFF && n->start_minute != 0xFF;
    *time = {timed ? n->start_hour : std::uint8_t{0}, timed ? n->start_minute : std::uint8_t{0}, 0};
}

bool Done(const CldrNoteRead* n) { return n->todo_state == 1; }

// ---- Texts of an item ----

struct Text {
    ucs2_char* at;
    std::uint32_t length;
    // Counts characters without the closing zero, so the buffer behind at must hold limit + 1
    // units.
    std::uint32_t limit;
    void put(ucs2_char c) {
        // Characters beyond the limit are dropped silently; the zero is written again on each
        // call, so the text is terminated at every moment.
        if (length < limit) at[length++] = c;
        at[length] = 0;
    }
    // Stops at n characters or at a zero unit, whichever comes first. A null source appends
    // nothing; without n the zero alone ends the copy.
    void append(const ucs2_char* s, std::uint32_t n = 0xFFFFFFFF) {
        for (std::uint32_t i = 0; s && i < n && s[i]; ++i) put(s[i]);
    }
};

void DateText(Text& t, const CldrNoteRead* n, std::uint8_t order, std::uint8_t separator) {
    // A note without a year adds nothing, so the text keeps what it held before.
    if (n->start_year == kNoYear) return;
    ucs2_char buffer[DATE_TEXT_UNITS + 1] = {};
    date_text_format(PackedDate(n->start_year, n->start_month, n->start_day), buffer, order, separator);
    t.append(buffer);
}

void TimeText(Text& t, std::uint8_t hour, std::uint8_t minute, std::uint8_t clock) {
    ucs2_char buffer[TIME_TEXT_UNITS + 1] = {};
    time_text_format(PackedTime(hour, minute), buffer, clock, false, true);
    t.append(buffer);
}

}  // namespace

// Turns a note that was read into the texts the panel shows. On false the item is left untouched.
// The position is not set here; Item adds it afterwards, because TakeBack depends on it.
bool notelist_item_fill(const CldrNoteRead* n, std::uint8_t category, std::uint16_t list_style,
                        std::uint8_t clock_format, std::uint8_t date_order, std::uint8_t date_separator,
                        NoteListItem* item) {
    if (!n || !item || n->status != CLDR_STATUS_DONE) return false;
    std::memset(static_cast<void*>(item), 0, sizeof *item);
    item->note_id = n->note_id;
    item->type = n->type;
    std::uint8_t flags[SRVVCS_FIELD_FLAGS] = {};
    // Only the day list (category 0) takes its field flags from the note's own type; every other
    // category lays out all its notes like type 0x40.
    srvvcs_msg_fields_init(category == 0 ? n->type : std::uint16_t{0x40}, flags);
    Text text{item->text, 0, NOTELIST_TEXT_MAX};
    Text date{item->date_text, 0, NOTELIST_TEXT_MAX};
    // A note without a subject may still carry a length, so the length is used only together with
    // the pointer.
    const std::uint32_t subject_length = n->subject ? n->subject_length : 0;
    if (flags[4]) {
        if (n->number) text.append(n->number, n->number_length);
        // The line feed is written even when there is no number, so the subject starts on the
        // second line in either case.
        text.put(0x000A);
    }
    // The second column shows the date here, and the start time in the other branch, where
    // flags[3] adds the separator and the end time.
    if (!flags[2] || flags[5]) {
        DateText(date, n, date_order, date_separator);
        text.append(n->subject, subject_length);
    } else {
        TimeText(date, n->start_hour, n->start_minute, clock_format);
        if (flags[3]) {
            date.append(text_get(TEXT_ID(NOTELIST_TEXT_SEPARATOR), text_current_language));
            TimeText(date, n->end_hour, n->end_minute, clock_format);
        }
        text.append(n->subject, subject_length);
    }
    if (flags[0] && n->number && n->number_length) {
        text.put(u' ');
        text.append(n->number, n->number_length);
    }
    // The age is the difference of the years alone, without regard to month and day: born 1982,
    // note in 2024, gives 42.
    if (flags[1] && n->birth_year != kNoYear && n->start_year >= n->birth_year) {
        ucs2_char age[8] = {};
        unsigned years = n->start_year - n->birth_year, digits = 0;
        ucs2_char reversed[8] = {};
        // Digits come out lowest first, so 42 is stored as 2, 4 and turned round below. The loop
        // runs at least once, so an age of 0 still shows a digit, and the limit of 7 leaves a
        // closing zero in the 8 units.
        do {
            reversed[digits++] = text_digit_char(static_cast<std::uint8_t>(years % 10), text_current_language);
            years /= 10;
        } while (years && digits < 7);
        for (unsigned i = 0; i < digits; ++i) age[i] = reversed[digits - 1 - i];
        // The space and the digits go in together or not at all, so an age is never cut short to a
        // wrong number.
        if (text.length + 1 + digits < NOTELIST_TEXT_MAX) {
            text.put(u' ');
            text.append(age);
        }
    }
    if (flags[14] && list_style == 3) {
        // The column is emptied by hand, since DateText may add nothing and is not called for type
        // 0x80; without this the time written above would stay visible.
        date.length = 0;
        date.at[0] = 0;
        if (n->type != 0x80) DateText(date, n, date_order, date_separator);
    }
    return true;
}

void notelist_icons(const CldrNoteRead* n, std::uint8_t category, const time_date* now_date,
                    const time_of_day* now_time, OocWord* icon, OocWord* mark) {
    *icon = n->icon;
    *mark = 0;
    // Outside category 1 the note keeps its own icon and gets no mark. In category 1 the priority
    // picks the icon, and any value other than 0x10 and 0x30 counts as normal.
    if (category != 1) return;
    *icon = n->priority == 0x10   ? NOTELIST_ICON_PRIORITY_LOW
            : n->priority == 0x30 ? NOTELIST_ICON_PRIORITY_HIGH
                                  : NOTELIST_ICON_PRIORITY_NORMAL;
    // Type 0x80 takes part in neither mark, whatever its state or date; Item leaves it out of the
    // next due moment as well.
    if (n->type == 0x80) return;
    time_date d{};
    time_of_day t{};
    DueOf(n, &d, &t);
    // Done is tested first, so a finished note is never shown as overdue. A note due exactly now
    // is already overdue, as Compare then gives 0.
    if (Done(n)) *mark = NOTELIST_ICON_DONE;
    else if (Compare(d, t, *now_date, *now_time) <= 0) *mark = NOTELIST_ICON_OVERDUE;
}

namespace {

// ---- Items the panel holds ----

void Hand(A* a, NoteListItem* item) {
    // The item is entered here before the panel hears of it, since TakeBack accepts only pointers
    // found in these slots. items_out must match the filled slots: Closing waits until it is 0.
    for (NoteListItem*& slot : a->handed)
        if (!slot) {
            slot = item;
            ++a->items_out;
            return;
        }
    Trace("no room for another item: given back at once");
    os_block_dealloc(item);
}

// An item given back: the one at the selected position goes to the
// result; false for an item the panel was not given.
bool TakeBack(A* a, NoteListItem* item) {
    // The pointer is compared with the slots before it is read, so a null or unknown one is
    // refused without being touched.
    for (NoteListItem*& slot : a->handed)
        if (slot && slot == item) {
            // The selected note reaches the result only on this path, which is why Report has to
            // wait until the items are back. The values are copied before the block is freed.
            if (item->position == a->selected) {
                a->result.note_id = item->note_id;
                a->result.type = item->type;
                a->result.position = item->position;
                a->result.flag = item->flag;
            }
            os_block_dealloc(item);
            slot = nullptr;
            --a->items_out;
            return true;
        }
    return false;
}

// Everything the closed panel held comes back.
void TakeAllBack(A* a) {
    // The loop holds a copy of each slot, so TakeBack can clear the slot itself.
    for (NoteListItem* item : a->handed)
        if (item) TakeBack(a, item);
}

void FreeColumns(A* a) {
    // Records already sent to the panel are no longer in this array, because Item clears their
    // slots; only unsent ones are freed here.
    for (NoteListColumn*& c : a->columns) SM_Free(c);
    a->columns_alive = 0;
}

void FreeRequests(A* a) {
    cldr_note_list_req_free(&a->list_request);
    cldr_note_list_resp_free(&a->list_reply);
    cldr_note_read_at_resp_free(&a->note);
    cldr_note_read_at_req_free(&a->read_request);
}

void RestoreDateByte(A* a) {
    if (!a->date_byte_set) return;
    // Cleared first, so the setting is put back once although both Report and Free come through
    // here.
    a->date_byte_set = 0;
    std::uint8_t bytes[5] = {};
    // The setting is read again so that only byte 3 goes back to its old value and the other four
    // keep what they hold now.
    if (date_format_setting_read(bytes) != 0) return;
    bytes[3] = a->saved_date_byte;
    date_format_setting_write(bytes);
}

// ---- Steps ----

void Report(A* a) {
    // The day list reports the day it last showed, which may differ from the one it was started
    // with after a day step; other lists report the current date.
    const bool day = a->start.category == 0;
    a->result.year = day ? a->start.year : a->now_date.year;
    a->result.month = day ? a->start.month : a->now_date.month;
    a->result.day = day ? a->start.day : a->now_date.day;
    RestoreDateByte(a);
    a->state = NOTELIST_ST_NONE;
    // The setting is already restored when the owner gets the result. The pointer leads into this
    // object, which the terminate message below may delete, so the owner must take what it needs
    // during the call.
    if (a->owner) ooc_send1(a->owner, NOTELIST_RESULT, ooc_ptr(&a->result));
    ooc_send0(a, NOTELIST_TERMINATE);
}

// With the panel still there or items still out, this only starts the closing, and Closing reports
// later. Otherwise Report runs at once and may delete the object, so a caller must not use it
// after this call.
void End(A* a, std::uint32_t code) {
    FreeRequests(a);
    a->result.code = code;
    if (a->panel_state != SM_PANEL_NONE || a->items_out) {
        a->state = NOTELIST_ST_CLOSING;
        PanelRelease(a);
        return;
    }
    Report(a);
}

// First step of every round, restarts included, so each list is built against a fresh time. The
// state is set before sending because MessageIn accepts a reply only in the matching state.
void TimeRequest(A* a) {
    a->state = NOTELIST_ST_TIME;
    std::uint8_t* m = Message(2);
    if (m) m[1] = kTimeGetReq;
    if (!Send(a, kTimeResource, m)) {
        Trace("the time request could not be sent");
        End(a, NOTELIST_EXIT);
    }
}

void ListRequest(A* a) {
    cldr_note_list_req_free(&a->list_request);
    a->list_request = cldr_note_list_req_new();
    std::uint8_t* m = nullptr;
    if (a->list_request) {
        cldr_note_list_req& r = *a->list_request;
        if (a->start.category == 0) {
            // First and last are the same day, so the request covers exactly that day; the other
            // categories send all date fields as missing instead.
            r.first_year = r.last_year = a->start.year;
            r.first_month = r.last_month = a->start.month;
            r.first_day = r.last_day = a->start.day;
        } else {
            r.first_year = r.last_year = kNoYear;
            r.first_month = r.last_month = r.first_day = r.last_day = 0xFF;
        }
        r.type_mask = 0xFFFF;
        // With a note id the reply's position becomes the focus; with 0, ListReply uses the start
        // position.
        r.note_id = a->start.note_id;
        r.category = a->start.category;
        r.order = a->start.order;
        m = cldr_kmf_note_list_req_pack(CLDR_NOTE_LIST_REQ, &r);
    }
    a->state = NOTELIST_ST_LISTING;
    if (!Send(a, CLDR_RESOURCE, m)) {
        Trace("the list request could not be sent");
        End(a, NOTELIST_EXIT);
    }
}

// Asks for the single note at position. Category, order and day are repeated so that the position
// counts in the same list as in ListRequest.
void ReadRequest(A* a) {
    cldr_note_read_at_req_free(&a->read_request);
    a->read_request = cldr_note_read_at_req_new();
    std::uint8_t* m = nullptr;
    if (a->read_request) {
        cldr_note_read_at_req& r = *a->read_request;
        r.position = a->position;
        r.year = a->start.year;
        r.month = a->start.month;
        r.day = a->start.day;
        r.order = a->start.order;
        r.category = a->start.category;
        m = cldr_kmf_note_read_at_req_pack(CLDR_NOTE_READ_AT_REQ, &r);
    }
    // The packed message is all that is needed from here on, so the request goes at once, whether
    // or not packing worked.
    cldr_note_read_at_req_free(&a->read_request);
    a->state = NOTELIST_ST_READING;
    if (!Send(a, CLDR_RESOURCE, m)) {
        Trace("the read request could not be sent");
        End(a, NOTELIST_EXIT);
    }
}

void TimeReply(A* a, const std::uint8_t* p) {
    const std::uint32_t length = CM_KMFMes_GetLength(p);
    bool usable = false;
    // Bytes 2 and 3 are read next, so shorter messages are turned away first; the search then gets
    // the remaining length - 4 bytes as its bound.
    if (length >= 4 && p[2] == 1) {
        const std::uint8_t* first = p + CLDR_TIME_SB_FIRST;
        const std::uint8_t* sb = cldr_sb_find(first, p[3], kSbDateTime, length - 4);
        const std::uint8_t* status = cldr_sb_find(first, p[3], kSbStatus, length - 4);
        // Byte 1 of the status must be at least 3 before byte 2 is looked at; of its values only 1
        // and 3 make the time usable.
        if (sb && status && status[1] >= 3 && (status[2] == 1 || status[2] == 3)) {
            time_of_day t{};
            time_date d{};
            cldr_sb_datetime_get(sb, &t, &d);
            if (time_date_is_valid(&d) && time_time_is_valid(&t)) {
                a->now_date = d;
                a->now_time = t;
                usable = true;
            }
        }
    }
    // Only the day list needs a valid start date; for the other categories these fields are not
    // checked.
    const time_date start{a->start.year, a->start.month, a->start.day};
    if (!usable || (a->start.category == 0 && !time_date_is_valid(&start))) {
        Trace(usable ? "the day is not a valid date" : "no usable time from the time server");
        End(a, NOTELIST_EXIT);
        return;
    }
    ListRequest(a);
}

void ListReply(A* a, const std::uint8_t* p) {
    cldr_note_list_resp_free(&a->list_reply);
    a->list_reply = cldr_note_list_resp_new();
    if (!a->list_reply || !cldr_kmf_note_list_resp_unpack(p, a->list_reply)) {
        Trace("an unreadable list reply");
        End(a, NOTELIST_EXIT);
        return;
    }
    const cldr_note_list_resp& r = *a->list_reply;
    // The wanted note may not be in the list. The request is then repeated once without it, from
    // the top; as note_id is now 0, a second such status ends the list below.
    if (r.status == CLDR_STATUS_INVALID && a->start.note_id != 0) {
        a->start.note_id = 0;
        a->start.position = 0;
        cldr_note_list_resp_free(&a->list_reply);
        ListRequest(a);
        return;
    }
    if (r.status != CLDR_STATUS_DONE) {
        End(a, NOTELIST_EXIT);
        return;
    }
    a->count = r.count && r.items ? r.items[0] : 0;
    a->focus = a->start.note_id != 0 ? r.position : a->start.position;
    // Keeps the focus on an existing entry: 5 notes and focus 7 give 4, and an empty list gives 0
    // instead of wrapping below zero.
    if (a->focus >= a->count) a->focus = a->count ? a->count - 1 : 0;
    // The focused note counts as selected until the panel reports a move.
    a->selected = a->focus;
    cldr_note_list_resp_free(&a->list_reply);
    cldr_note_list_req_free(&a->list_request);

    SM_Free(a->title);
    a->title = SM_AllocZeroed<ucs2_char>(kTitleUnits);
    // title_attrs was allocated in Start, and a failure there is noticed only here.
    if (!a->title || !a->title_attrs) {
        Trace("no memory for the title");
        End(a, NOTELIST_EXIT);
        return;
    }
    const bool day = a->start.category == 0;
    const std::uint32_t shown = day ? PackedDate(a->start.year, a->start.month, a->start.day)
                                    : PackedDate(a->now_date.year, a->now_date.month, a->now_date.day);
    date_text_format(shown, a->title, a->date_order, a->date_separator);
    a->title_attrs[0] = 4;
    a->title_attrs[1] = attr_long(0x3004);
    // The panel gets this pointer by way of Fill, so the title must live until the panel has
    // closed; Closing frees it then.
    a->title_attrs[2] = ooc_ptr(a->title);
    a->title_attrs[3] = attr_short(0xC006, 1);
    // Empty lists have headers of their own; the list style matters only for a list outside
    // category 0 that has notes.
    if (day) a->header = a->count ? &notelist_header_day : &notelist_header_day_empty;
    else if (!a->count) a->header = &notelist_header_all_empty;
    else a->header = a->list_style == 6 ? &notelist_header_all_style6 : &notelist_header_all_style3;
    a->state = NOTELIST_ST_SHOWN;
    PanelRequest(a);
}

void Fill(A* a) {
    Command(a, NOTELIST_CMD_HEADER, 0, ooc_ptr(a->header));
    if (a->start.category == 1) Command(a, NOTELIST_CMD_MARKS, 0, 0);
    // The focus counts from 1 here but from 0 in the range command. With 5 notes and focus 2 the
    // panel gets focus 3, range 4 and 2, and count 5.
    Command(a, NOTELIST_CMD_FOCUS, 0, a->focus + 1);
    if (!a->count) Command(a, NOTELIST_CMD_EMPTY, 0, 0);
    Command(a, NOTELIST_CMD_RANGE, a->count ? a->count - 1 : 0, a->focus);
    Command(a, NOTELIST_CMD_VALUE, 0, a->value163);
    // An empty list is still announced with one line, after the command for the empty list above.
    Command(a, NOTELIST_CMD_COUNT, 0, a->count > 1 ? a->count : 1);
    Command(a, NOTELIST_CMD_TITLE, 0, ooc_ptr(a->title_attrs));
}

NoteListColumn* Column(A* a, unsigned index, std::uint16_t code, OocWord first, OocWord second) {
    SM_Free(a->columns[index]);
    NoteListColumn* c = SM_AllocZeroed<NoteListColumn>();
    if (!c) return nullptr;
    *c = NoteListColumn{code, 0x7DCB, first, second, 0};
    a->columns[index] = c;
    // Counts records until the panel returns them, not just those in the array; a restart for a
    // new time waits until the count is 0. On null the caller simply leaves this column out.
    ++a->columns_alive;
    return c;
}

// Builds one item from the note just read and hands it over. A note that cannot be shown is
// skipped, and ReadReply still moves on to the next position.
void Item(A* a) {
    const CldrNoteRead* n = a->note;
    NoteListItem* item = SM_AllocZeroed<NoteListItem>();
    if (!item) {
        Trace("no memory for an item");
        return;
    }
    if (!notelist_item_fill(n, a->start.category, a->list_style, static_cast<std::uint8_t>(a->clock_format),
                            a->date_order, a->date_separator, item)) {
        os_block_dealloc(item);
        return;
    }
    item->position = a->position;
    OocWord icon = 0, mark = 0;
    notelist_icons(n, a->start.category, &a->now_date, &a->now_time, &icon, &mark);
    // The record points into the item's own buffers, so the item must stay allocated while the
    // panel uses the record.
    NoteListColumn* texts = Column(a, 0, NOTELIST_COLUMN_TEXTS, ooc_ptr(item->text), ooc_ptr(item->date_text));
    NoteListColumn* icons = Column(a, 1, NOTELIST_COLUMN_ICONS, icon, mark);
    NoteListColumn* done = nullptr;
    if (a->start.category == 1 && Done(n)) done = Column(a, 2, NOTELIST_COLUMN_DONE, 0, 0);
    // The panel takes the column records and gives them back (169).
    for (NoteListColumn* c : {texts, icons, done}) {
        if (!c) continue;
        // The slot is cleared before the record is sent: from then on it is freed when the panel
        // returns it, and FreeColumns must not free it a second time.
        for (NoteListColumn*& slot : a->columns)
            if (slot == c) slot = nullptr;
        Command(a, NOTELIST_CMD_COLUMN, 0, ooc_ptr(c));
    }
    Hand(a, item);
    Command(a, NOTELIST_CMD_ITEM, 0, ooc_ptr(item));
    if (a->start.category == 1 && !Done(n) && n->type != 0x80) {
        time_date d{};
        time_of_day t{};
        DueOf(n, &d, &t);
        // Keeps the earliest due moment still ahead. At 09:00, notes due 08:00, 14:00 and 11:00
        // leave 11:00: the first has passed, and the last is earlier than the second. The starting
        // year 0xFFFF lets any real date win.
        if (Compare(d, t, a->now_date, a->now_time) > 0 && Compare(d, t, a->due_date, a->due_time) < 0) {
            a->due_date = d;
            a->due_time = t;
        }
    }
}

void ReadReply(A* a, const std::uint8_t* p) {
    cldr_note_read_at_resp_free(&a->note);
    a->note = cldr_note_read_at_resp_new();
    if (a->note && cldr_kmf_note_read_at_resp_unpack(p, a->note)) Item(a);
    else Trace("an unreadable note: no item");
    cldr_note_read_at_resp_free(&a->note);
    // Moves on even after an unreadable note, so one bad entry cannot hold up the rest of the
    // range.
    ++a->position;
    if (a->reads_left) --a->reads_left;
    if (a->reads_left) {
        ReadRequest(a);
        return;
    }
    // A range the panel asked for during this reading follows now. Notified keeps just one such
    // range, so a later request replaces an earlier one.
    if (a->second_count) {
        a->position = a->second_first;
        a->reads_left = a->second_count;
        a->second_count = 0;
        ReadRequest(a);
        return;
    }
    a->state = NOTELIST_ST_SHOWN;
    if (a->panel_state == SM_PANEL_NONE) PanelRequest(a);
}

// The list starts again (result 5) or ends, once the panel is closed and
// every item is back.
void Closing(A* a) {
    // Called after the panel has closed and after each returned item, since either may come last;
    // whichever call finds all conditions met goes on.
    if (a->state != NOTELIST_ST_CLOSING || a->panel_state != SM_PANEL_NONE || a->items_out) return;
    SM_Free(a->title);
    if (a->result.code == NOTELIST_RESTART) {
        // Drops the code and the note collected while closing, so they cannot show up in a later
        // result. The start values stay, with any new day set by DayStep.
        a->result = NoteListResult{};
        a->rebrowse = 0;
        a->second_count = 0;
        // The next round finds its due moments anew; an old one left here would trigger another
        // restart at the next time indication.
        a->due_date = {kNoYear, 0, 0};
        a->due_time = {};
        TimeRequest(a);
        return;
    }
    Report(a);
}

// Ends a shown list: the code is kept, and Closing later decides by it between a new round and the
// report.
void Leave(A* a, std::uint32_t code) {
    a->result.code = code;
    a->state = NOTELIST_ST_CLOSING;
    PanelRelease(a);
}

void DayStep(A* a, std::int32_t seconds) {
    if (a->start.category != 0) return;
    time_date d{a->start.year, a->start.month, a->start.day};
    // The step is given in seconds, one day forward or back, not as a number of days.
    date_add_days(&d, seconds);
    if (!time_date_is_valid(&d)) return;  // before 2002-01-01 or after 2101-12-31
    // The start day changes only after the check, so at either end of the calendar the key has no
    // effect and the list stays open.
    a->start.year = d.year, a->start.month = d.month, a->start.day = d.day;
    Leave(a, NOTELIST_RESTART);
}

// ---- Handlers ----

void Free(A* a) {
    // Ended by its owner before its report: the date byte is restored all
    // the same.
    RestoreDateByte(a);
    TakeAllBack(a);
    FreeColumns(a);
    FreeRequests(a);
    SM_Free(a->title);
    SM_Free(a->title_attrs);
    // Kept in a local, as the object is gone after the delete message. The owner is told last,
    // with g_live already cleared, so it can create a new list while handling that message.
    void* owner = a->owner;
    if (g_live == a) g_live = nullptr;
    if (a->app.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(a);
    ooc_send0(a, OOC_DELETE);
    if (owner) ooc_send0(owner, NOTELIST_ENDED);
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&cldr_notelistApplication_Class, o, id, a1, a2, a3);
    A* a = Self(o);
    void* owner = a->owner;
    // Zeroes everything after the PanelApp part, which the superclass has just set up. The owner
    // was stored before construction and lies in the cleared range, so it is saved and put back.
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof(A) - sizeof(PanelApp));
    a->owner = owner;
    a->state = NOTELIST_ST_NONE;
    a->stack = SM_StateStackN<4>{};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    // Static, so the arrays remain valid after this handler returns.
    static const std::uint16_t kKeys[] = {0xFFFF, kTimeResource << 8 | kTimeInd, 0};
    static const std::uint16_t* const kSubscriptions[] = {kKeys, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    CM_ComMgr_SetReady(o);
    a->state = NOTELIST_ST_READY;
    return ooc_ptr(o);
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Self(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    if (key == (kTimeResource << 8 | kTimeInd)) {
        // The message is lent to TimeChanged through this field for the length of one call, then
        // goes on to the superclass; unlike the replies below, it is not freed here.
        a->time_indication = p;
        ooc_send0(o, NOTELIST_TIME_CHANGED);
        a->time_indication = nullptr;
        return ooc_send_super(&cldr_notelistApplication_Class, o, id, a1, a2, a3);
    }
    void (*step)(A*, const std::uint8_t*) = nullptr;
    // A reply counts only in the state that waits for it. One that arrives late, for instance
    // while the list is closing, goes to the superclass instead.
    if (key == (kTimeResource << 8 | kTimeGetResp) && a->state == NOTELIST_ST_TIME) step = TimeReply;
    else if (key == (CLDR_RESOURCE << 8 | CLDR_NOTE_LIST_RESP) && a->state == NOTELIST_ST_LISTING) step = ListReply;
    else if (key == (CLDR_RESOURCE << 8 | CLDR_NOTE_READ_AT_RESP) && a->state == NOTELIST_ST_READING)
        step = ReadReply;
    if (!step) return ooc_send_super(&cldr_notelistApplication_Class, o, id, a1, a2, a3);
    // The step may end the list: the message is freed here, after it.
    step(a, p);
    CM_KMFMes_Free(p);
    return 0;
}

OocWord TimeChanged(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    const std::uint8_t* p = a->time_indication;
    if (!p || a->start.category != 1 || (a->state != NOTELIST_ST_READING && a->state != NOTELIST_ST_SHOWN)) return 0;
    const std::uint32_t length = CM_KMFMes_GetLength(p);
    if (length < 4) return 0;
    const std::uint8_t* sb = cldr_sb_find(p + CLDR_TIME_SB_FIRST, p[3], kSbDateTime, length - 4);
    time_of_day t{};
    time_date d{};
    if (!sb) return 0;
    cldr_sb_datetime_get(sb, &t, &d);
    if (!time_date_is_valid(&d) || !time_time_is_valid(&t)) {
        Trace("a time indication without a valid date and time");
        return 0;
    }
    // Stored even when no restart follows, so notes read from now on get their marks by the new
    // time.
    a->now_date = d;
    a->now_time = t;
    // Reached counts as due: a note due 14:00 triggers at 14:00:00, when Compare gives 0.
    const bool due = a->due_date.year != kNoYear && Compare(a->due_date, a->due_time, d, t) <= 0;
    const bool midnight = t.hours == 0 && t.minutes == 0;
    if (!due && !midnight) return 0;
    // A restart has to wait for a finished reading and for all column records; otherwise it is
    // remembered, and Notified carries it out when the last record comes back.
    if (a->state == NOTELIST_ST_SHOWN && a->columns_alive == 0) Leave(a, NOTELIST_RESTART);
    else a->rebrowse = 1;
    return 0;
}

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    const auto* s = ooc_as<const NoteListStart>(a1);
    // Only the first start takes effect, as TimeRequest leaves the ready state at once.
    if (a->state != NOTELIST_ST_READY || !s) return 0;
    a->start = *s;
    a->list_style = s->order == 1 || s->order == 2 ? 6 : 3;
    std::uint8_t date_bytes[5] = {};
    if (date_format_setting_read(date_bytes) == 0) {
        // Byte 3 is set to 1 while the list lives. The flag is raised only if the write succeeds,
        // so RestoreDateByte never undoes a change that was not made.
        a->saved_date_byte = date_bytes[3];
        date_bytes[3] = 1;
        a->date_byte_set = date_format_setting_write(date_bytes) == 0;
    }
    std::uint8_t formats[3] = {TIME_CLOCK_DEFAULT, DATE_ORDER_DEFAULT, DATE_SEP_SLASH};
    if (time_format_setting_read(formats) != 0) {
        // The defaults are set again, since a failed read may already have written part of the
        // array.
        formats[0] = TIME_CLOCK_DEFAULT;
        formats[1] = DATE_ORDER_DEFAULT;
        formats[2] = DATE_SEP_SLASH;
    }
    a->clock_format = formats[0];
    a->date_order = formats[1];
    a->date_separator = formats[2];
    a->due_date = {kNoYear, 0, 0};
    a->due_time = {};
    a->items_out = 0;
    a->title_attrs = SM_AllocZeroed<OocWord>(4);
    TimeRequest(a);
    return 0;
}

OocWord Terminate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    a->state = NOTELIST_ST_NONE;
    // With a panel still open the object lives on until Closed gets the end answer and frees it.
    // The state set above keeps Closing from reporting in the meantime.
    if (SM_EndRequested(a, &a->panel_state) == SM_Next::end) Free(a);
    return 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Self(o);
    const auto code = static_cast<std::uint16_t>(a1);
    const bool shown = a->state == NOTELIST_ST_SHOWN;
    const bool listing = shown || a->state == NOTELIST_ST_READING;
    switch (code) {
    case NOTELIST_NTF_WANT:
        if (!a2 && a3 == 0) break;
        if (shown && a3) {
            // The panel names a first position and a count: 10 and 8 read the notes at positions
            // 10 to 17, one request after the other.
            a->position = static_cast<std::uint16_t>(a2);
            a->reads_left = static_cast<std::uint16_t>(a3);
            ReadRequest(a);
        } else if (a->state == NOTELIST_ST_READING && a3) {
            // A request is still under way, so the range is put aside for ReadReply instead of
            // disturbing position and reads_left.
            a->second_first = static_cast<std::uint16_t>(a2);
            a->second_count = static_cast<std::uint16_t>(a3);
        }
        break;
    case NOTELIST_NTF_MOVED:
        if (listing) a->selected = static_cast<std::uint32_t>(a2);
        break;
    case NOTELIST_NTF_COLUMN_BACK: {
        auto* c = ooc_as<NoteListColumn>(a3);
        if (!c) break;
        // Freed in every state, because the panel may return records while the list is already
        // closing.
        os_block_dealloc(c);
        if (a->columns_alive) --a->columns_alive;
        if (listing && a->rebrowse && a->columns_alive == 0) {
            a->rebrowse = 0;
            Leave(a, NOTELIST_RESTART);
        }
        break;
    }
    case NOTELIST_NTF_ITEM_BACK:
        // Taken in every state: an item never stays behind.
        if (TakeBack(a, ooc_as<NoteListItem>(a2))) Closing(a);
        break;
    case NOTELIST_NTF_BACK:
        // This and the other keys work only while the list is shown; during reading they are
        // ignored.
        if (shown) Leave(a, NOTELIST_BACK);
        break;
    case NOTELIST_NTF_OPTIONS:
        if (shown) Leave(a, NOTELIST_OPTIONS);
        break;
    case NOTELIST_NTF_SELECT:
        if (shown) Leave(a, NOTELIST_SELECTED);
        break;
    case NOTELIST_NTF_EXIT:
        if (shown) Leave(a, NOTELIST_EXIT);
        break;
    case NOTELIST_NTF_NEXT_DAY:
        if (shown) DayStep(a, static_cast<std::int32_t>(TIME_SECS_PER_DAY));
        break;
    case NOTELIST_NTF_PREV_DAY:
        if (shown) DayStep(a, -static_cast<std::int32_t>(TIME_SECS_PER_DAY));
        break;
    case NOTELIST_NTF_TODAY:
        if (shown) {
            // Today is the date of the last time reply or indication that was accepted; no new
            // time is asked for until the restart does so.
            a->start.year = a->now_date.year, a->start.month = a->now_date.month, a->start.day = a->now_date.day;
            Leave(a, NOTELIST_RESTART);
        }
        break;
    default: break;
    }
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    // The closed panel holds nothing any more.
    TakeAllBack(a);
    // Comes after the items are taken back, because Closing goes on only with none out. If the end
    // was already requested, the object is freed here and must not be touched again.
    const SM_Next next = SM_PanelClosed(a, &a->panel_state, &a->pending_descriptor, &a->pending_argument);
    if (next == SM_Next::end) {
        Free(a);
        return 0;
    }
    Closing(a);
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    if (SM_PanelOpened(a, &a->panel_state) != SM_Next::fill) return 0;
    a->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    // Fill sends pointers to the header and the title, which ListReply prepared before it asked
    // for the panel.
    if (a->panel_owner == NOTELIST_ST_SHOWN) Fill(a);
    return 0;
}

// Swallows the timer message, so it does not reach the superclass.
OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kEvents[] = {
    {CL_MESSAGE_IN, MessageIn},
    {NOTELIST_TIME_CHANGED, TimeChanged},
    {NOTELIST_START, Start},
    {CM_TIMER_EXPIRY, Nothing},
    {NOTELIST_TERMINATE, Terminate},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},
    {PANELAPP_OPENED, Opened},
    {OOC_CONSTRUCT, Construct},
    {0, nullptr},
};

}  // namespace

const OocClass cldr_notelistApplication_Class = {&cldr_notelistApplication_Class, &PanelApp_Class, kEvents,
                                                 static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                                 sizeof(cldr_notelistApplication), "cldr_notelistApplication"};

void* cldr_notelistApplication_create(unsigned long object, void* owner) {
    if (g_live) return nullptr;
    auto* a = static_cast<A*>(os_block_alloc(sizeof(A)));
    if (!a) return nullptr;
    std::memset(static_cast<void*>(a), 0, sizeof *a);
    // Set before construction, so Free can tell whether there is a registration to undo.
    a->app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    a->owner = owner;
    // Set before the constructor runs, so notelist_current already finds the list during
    // construction.
    g_live = a;
    ooc_new(&cldr_notelistApplication_Class, a, static_cast<OocWord>(object), 0);
    return a;
}

// Null before a list is created and again once Free has run.
cldr_notelistApplication* notelist_current() { return g_live; }
