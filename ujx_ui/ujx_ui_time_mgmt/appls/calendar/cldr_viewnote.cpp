// cldr_viewnoteApplication: today from the time server, then the day's list
// and its note (day view) or the caller's note (note view), shown on one of
// the two layouts; previous and next read the neighbouring notes of the
// day, the call key dials a call note's number, the other keys end the view
// with their result.
#include "cldr_viewnote.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "cldr_time_msg.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "dial_gsm.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "panel.h"
#include "text.h"
#include "time_text.h"
#include "ui_types.h"
#include "vcs_cal_msg.h"

namespace {

using A = cldr_viewnoteApplication;

// Doubles as the sign that an instance is still alive: create sets it before construction and
// refuses a second viewer while it is set, Free clears it before the delete, and MessageIn
// compares it with its own pointer after a step that may have ended the viewer.
A* g_live = nullptr;

constexpr std::uint8_t kTimeResource = 0x19;
constexpr std::uint8_t kTimeRead = 0x0A, kTimeReply = 0x0B, kTimeIndication = 0x0F;
constexpr std::uint8_t kSbDateTime = 1, kSbStatus = 4;

constexpr std::uint16_t kTextTo = 0xF6;
constexpr std::uint16_t kTextNotRead = 0x651;
constexpr std::uint16_t kTextDaySecondKey = 0xAD0, kTextNoteSecondKey = 0xACF;
constexpr std::uint16_t kTextNoteSoftKey = 0xABA, kTextDaySoftKey = 0xAAB;

constexpr std::uint16_t kTypeCall = 0x02, kTypeTodo = 0x40, kTypeUndated = 0x80;
constexpr std::uint16_t kNoYear = 0xFFFF;
// In alarm_lead this value means the note has no alarm. Build then leaves the alarm icon at 0 and,
// for notes whose field flags make the time depend on an alarm, leaves the time out too.
constexpr std::uint32_t kNoAlarm = 0xFFFFFFFF;

// States on the stack.
enum : std::uint16_t {
    // The stack is read from the bottom up. A start lays down 13 or 14, then 1, then 20. Once the
    // time is known these give way to 17 or 18 for the rest of the view, with one step (16 before
    // it, or 7, 6, 3, 2 or 5 above it) at a time. The stack says where to return to; the field
    // wait decides which reply, timer or key is accepted at the moment.
    ST_STARTING = 1,
    ST_DIALLING = 2,
    ST_SHOWING = 3,
    ST_BROWSE_NOTE = 5,
    ST_READ_NEXT = 6,
    ST_READ_FIRST = 7,
    ST_DAY_SETUP = 9,
    ST_NOTE_SETUP = 10,
    ST_ENDING = 12,
    ST_DAY = 13,
    ST_NOTE = 14,
    ST_LISTING = 16,
    ST_DAY_RUNNING = 17,
    ST_NOTE_RUNNING = 18,
    ST_TIME = 20,
};

A* Self(void* o) { return static_cast<A*>(o); }

void Trace(const char* what) { std::fprintf(stderr, "CLDR_VIEWNOTE : %s\n", what); }

void Push(A* a, std::uint16_t id) { SM_StatePush(a->stack.stack(), id); }
// The id taken off the top; 0 on an empty stack.
std::uint16_t Pop(A* a) {
    // The id is read before the pop because callers branch on it: TimeReply learns which view was
    // asked for, ReadAtReply whether it handles the first note or a later one.
    const std::uint16_t top = a->stack.depth ? a->stack.ids[a->stack.depth - 1] : 0;
    SM_StatePop(a->stack.stack());
    return top;
}

void Command(A* a, std::uint16_t code, OocWord first, OocWord second) {
    PanelApp_SendPanelCommand(a, code, first, second, 0);
}

// ---- Texts ----

// Appends at most what fits in `units` (the terminator not counted).
void Append(ucs2_char* dst, std::uint32_t units, const ucs2_char* src, std::uint32_t length) {
    // Copying starts at the present end of dst and stops at the first of three limits: length, a
    // zero unit in src, or units. With 3 units in dst, units = 5 and a source of 4, two are copied
    // and the terminator lands at index 5, so each buffer needs units + 1 elements. A null src
    // leaves the text as it was.
    std::uint32_t at = ucs2_strlen(dst);
    for (std::uint32_t i = 0; i < length && src && src[i] && at < units; ++i) dst[at++] = src[i];
    dst[at] = 0;
}
void Append(ucs2_char* dst, std::uint32_t units, const ucs2_char* src) {
    Append(dst, units, src, src ? ucs2_strlen(src) : 0);
}
void AppendChar(ucs2_char* dst, std::uint32_t units, ucs2_char c) {
    const ucs2_char s[2] = {c, 0};
    Append(dst, units, s, 1);
}

void AppendTime(ucs2_char* dst, std::uint32_t units, std::uint8_t hour, std::uint8_t minute, std::uint8_t clock) {
    ucs2_char t[TIME_TEXT_UNITS + 1] = {};
    // The hour sits in the low byte and the minute in the next: 14:30 becomes 0x1E0E.
    const std::uint32_t packed = static_cast<std::uint32_t>(hour) | static_cast<std::uint32_t>(minute) << 8;
    time_text_format(packed, t, clock, false, true);
    Append(dst, units, t);
}

void AppendDate(ucs2_char* dst, std::uint32_t units, std::uint16_t year, std::uint8_t month, std::uint8_t day,
                std::uint8_t order, std::uint8_t separator) {
    ucs2_char t[DATE_TEXT_UNITS + 1] = {};
    // Year in the low 16 bits, month in the next byte, day in the top byte: 15 March 2004 becomes
    // 0x0F0307D4. Each part is widened before the shift so that the day can reach the top byte.
    const std::uint32_t packed = static_cast<std::uint32_t>(year) | static_cast<std::uint32_t>(month) << 16 |
                                 static_cast<std::uint32_t>(day) << 24;
    date_text_format(packed, t, order, separator);
    Append(dst, units, t);
}

void AppendText(ucs2_char* dst, std::uint32_t units, std::uint16_t id) {
    Append(dst, units, text_get(TEXT_ID(id), text_current_language));
}

// ---- The display of a note ----

struct Display {
    // What Build derives from a note besides its texts. The flags say which fields the note's type
    // shows; pending marks a task not done whose start still lies ahead, which ClockChanged uses
    // to decide whether a clock tick matters.
    std::uint8_t flags[SRVVCS_FIELD_FLAGS];
    std::uint32_t alarm_icon, state_icon, priority_icon, title_icon;
    std::uint8_t layout;
    bool pending;
};

// Seconds since 2002-01-01 of the note's start (a note without a time
// starts at midnight); false when the start is not a valid date and time.
bool StartSecs(const CldrNoteRead& n, std::uint32_t* secs) {
    const time_date d{n.start_year, n.start_month, n.start_day};
    time_of_day t{n.start_hour, n.start_minute, 0};
    // An hour of 0xFF stands for no time. The whole time is replaced, minute included, before the
    // validity test, so that an untimed note is judged by its date alone.
    if (n.start_hour == 0xFF) t = time_of_day{0, 0, 0};
    if (!time_date_is_valid(&d) || !time_time_is_valid(&t)) return false;
    time_date_time_to_secs(&t, &d, secs);
    return true;
}

// Strictly later: a note starting at 10:00 is no longer ahead when the clock says 10:00. An
// invalid start also gives false, so Build treats an open task with such a start as overdue. The
// present date and time are converted without a test; TimeReply and ClockChanged validate them
// before storing them.
bool StartAhead(const CldrNoteRead& n, const time_date& now_date, const time_of_day& now_time) {
    std::uint32_t start = 0, now = 0;
    if (!StartSecs(n, &start)) return false;
    time_date_time_to_secs(&now_time, &now_date, &now);
    return start > now;
}

// Works from the field flags rather than from the type itself: srvvcs_msg_fields_init fills them,
// and any note with a category other than 0 gets the flags of type 0x40 whatever its own type
// says. The three buffers are emptied first and every append is bounded, so long notes are cut
// instead of overrunning. It touches no instance, which lets cldr_viewnote_display use it as well.
void Build(const CldrNoteRead& n, const time_date& now_date, const time_of_day& now_time, std::uint8_t clock,
           std::uint8_t order, std::uint8_t separator, ucs2_char* main, ucs2_char* line1, ucs2_char* line2,
           Display* d) {
    std::memset(d, 0, sizeof *d);
    srvvcs_msg_fields_init(n.category != 0 ? kTypeTodo : n.type, d->flags);
    const std::uint8_t* f = d->flags;
    main[0] = line1[0] = line2[0] = 0;

    // Main text.
    const std::uint32_t mu = NOTE_VIEW_MAIN_UNITS;
    // The number has two possible places: in front of the subject on a line of its own (flag 4),
    // or behind the subject after a blank (flag 0). The second form also checks that there is a
    // number, so no stray blank is added.
    if (f[4]) {
        Append(main, mu, n.number, n.number_length);
        AppendChar(main, mu, u'\n');
    }
    Append(main, mu, n.subject, n.subject_length);
    if (f[0] && n.number_length != 0 && n.number && n.number[0]) {
        AppendChar(main, mu, u' ');
        Append(main, mu, n.number, n.number_length);
    }
    // Adds the difference between the year of the note and the year of birth. Born 1970 with a
    // start in 2004 gives " 34"; a birth year of 2010 gives " -6". The smaller year is taken from
    // the larger because the result is unsigned, and the minus sign is written separately. A birth
    // year of 0xFFFF adds nothing.
    if (f[1] && n.birth_year != kNoYear) {
        const bool later = n.birth_year > n.start_year;
        const std::uint32_t age = later ? n.birth_year - n.start_year : n.start_year - n.birth_year;
        ucs2_char digits[12] = {};
        text_number_format(age, digits);
        AppendChar(main, mu, u' ');
        if (later) AppendChar(main, mu, u'-');
        Append(main, mu, digits);
    }
    // A note with no subject, number or age still yields one blank, so the panel is not handed an
    // empty main text.
    if (main[0] == 0) AppendChar(main, mu, u' ');

    // State icon.
    if (f[8] && n.repeat != 0) d->state_icon = NOTE_VIEW_ICON_REPEAT;
    else if (f[13] && n.text1_length != 0) d->state_icon = NOTE_VIEW_ICON_TEXT1;
    // Runs after the repeat and text icons so that it can override them. A finished task gets the
    // done icon; an open one with a date is either pending, keeping the icon chosen above, or
    // overdue. An undated task is neither, so clock ticks do not redraw it.
    if (f[11]) {
        if (n.todo_state == 1) {
            d->state_icon = NOTE_VIEW_ICON_DONE;
        } else if (n.type != kTypeUndated) {
            if (StartAhead(n, now_date, now_time)) d->pending = true;
            else d->state_icon = NOTE_VIEW_ICON_OVERDUE;
        }
    }

    // Priority and title icons.
    if (f[12]) {
        // 0x10 is low and 0x30 is high; every other value counts as normal. With this flag the
        // title shows the priority icon as well, otherwise it shows the note's own icon.
        d->priority_icon = n.priority == 0x10   ? NOTE_VIEW_ICON_PRIORITY_LOW
                           : n.priority == 0x30 ? NOTE_VIEW_ICON_PRIORITY_HIGH
                                                : NOTE_VIEW_ICON_PRIORITY_NORMAL;
        d->title_icon = d->priority_icon;
    } else {
        d->priority_icon = 0;
        d->title_icon = n.icon;
    }
    d->alarm_icon = n.alarm_lead != kNoAlarm ? NOTE_VIEW_ICON_ALARM : 0;

    // Lines.
    const std::uint32_t lu = NOTE_VIEW_LINE_UNITS;
    if (f[2] && (!f[5] || n.alarm_lead != kNoAlarm)) {
        AppendTime(line1, lu, n.start_hour, n.start_minute, clock);
        if (f[3]) {
            AppendText(line1, lu, kTextTo);
            AppendTime(line2, lu, n.end_hour, n.end_minute, clock);
        }
    }
    if (f[6]) {
        line1[0] = 0;
        AppendDate(line1, lu, n.start_year, n.start_month, n.start_day, order, separator);
        if (f[7]) {
            AppendText(line1, lu, kTextTo);
            line2[0] = 0;
            AppendDate(line2, lu, n.end_year, n.end_month, n.end_day, order, separator);
        }
    }
    if (f[14]) {
        line1[0] = line2[0] = 0;
        // An undated task hands the formatters 0xFFFF and 0xFF in place of its start fields,
        // whatever those happen to hold.
        if (n.type == kTypeUndated) {
            AppendDate(line1, lu, 0xFFFF, 0xFF, 0xFF, order, separator);
            AppendTime(line2, lu, 0xFF, 0xFF, clock);
        } else {
            AppendDate(line1, lu, n.start_year, n.start_month, n.start_day, order, separator);
            AppendTime(line2, lu, n.start_hour, n.start_minute, clock);
        }
    }
    // Layout 2 has one line, and Fill passes just line1 to it. The number is reused as the timer
    // purpose in Show, so 1 and 2 have to stay equal to NOTE_VIEW_TIMER_SHOW_1 and
    // NOTE_VIEW_TIMER_SHOW_2.
    d->layout = f[10] ? 2 : 1;
}

// ---- Panel ----

const PANEL_DEFINITION* Layout(std::uint8_t layout) {
    return layout == 2 ? &cldr_viewnote_panel_one_line : &cldr_viewnote_panel_two_lines;
}

// The layout is remembered so that Show can tell whether the panel asked for still fits. The panel
// is not filled here: Opened calls Fill once the panel state machine answers that it is time to.
void PanelRequest(A* a, std::uint8_t layout) {
    a->layout = layout;
    SM_PanelRequest(a, SM_REQUEST_OPEN_ANEW, ST_SHOWING, &a->panel_state, const_cast<PANEL_DEFINITION*>(Layout(layout)),
                    0, &a->pending_descriptor, &a->pending_argument, &a->panel_owner);
}

// Setting the layout to 0 matters as much as giving up the panel: Show compares it with the new
// layout, and without the reset a following note with the same layout would get no panel.
void PanelRelease(A* a) {
    a->layout = 0;
    SM_PanelRequest(a, SM_REQUEST_GIVE_UP, 0, &a->panel_state, nullptr, 0, &a->pending_descriptor,
                    &a->pending_argument, &a->panel_owner);
}

// Sends the values Show has prepared, in an order that depends on the layout: the priority icon
// comes near the end with two lines, but before the state icon with one. Texts are passed as
// addresses of the instance's buffers, and the two-line form puts line2 in the first argument and
// line1 in the second.
void Fill(A* a) {
    const OocWord l1 = ooc_ptr(a->line1), l2 = ooc_ptr(a->line2);
    Command(a, NOTE_VIEW_CMD_EXTRA_VALUE, 0, a->extra_value);
    Command(a, NOTE_VIEW_CMD_ALARM_ICON, 0, a->alarm_icon);
    if (a->two_lines) {
        Command(a, NOTE_VIEW_CMD_STATE_ICON, 0, a->state_icon);
        Command(a, NOTE_VIEW_CMD_MAIN_TEXT, 0, ooc_ptr(a->main_text));
        Command(a, NOTE_VIEW_CMD_LINES, l2, l1);
    } else {
        Command(a, NOTE_VIEW_CMD_PRIORITY_ICON, 0, a->priority_icon);
        Command(a, NOTE_VIEW_CMD_STATE_ICON, 0, a->state_icon);
        Command(a, NOTE_VIEW_CMD_MAIN_TEXT, 0, ooc_ptr(a->main_text));
        Command(a, NOTE_VIEW_CMD_LINES, 0, l1);
    }
    Command(a, NOTE_VIEW_CMD_TITLE_ICON, 0, a->title_icon);
    Command(a, NOTE_VIEW_CMD_EXTRA_FLAG, 0, a->has_extra);
    Command(a, NOTE_VIEW_CMD_SECOND_KEY_FLAG, 0, a->has_second_soft_key);
    Command(a, NOTE_VIEW_CMD_SECOND_KEY_TEXT, 0, ooc_ptr(a->second_soft_key_text));
    if (a->two_lines) Command(a, NOTE_VIEW_CMD_PRIORITY_ICON, 0, a->priority_icon);
    Command(a, NOTE_VIEW_CMD_PANEL_RECORD, 0, ooc_ptr(a->panel_record));
    Command(a, NOTE_VIEW_CMD_SOFT_KEY_TEXT, 0, ooc_ptr(a->soft_key_text));
}

// ---- Date format while viewing ----

void DateByteSet(A* a) {
    // Byte 3 of the date format setting is 1 while a note is viewed. The flag is raised only after
    // a successful read, so DateByteRestore cannot write back a byte that was not saved.
    std::uint8_t bytes[5] = {};
    a->date_byte_set = 0;
    if (date_format_setting_read(bytes) != 0) return;
    a->saved_date_byte = bytes[3];
    a->date_byte_set = 1;
    bytes[3] = 1;
    date_format_setting_write(bytes);
}

void DateByteRestore(A* a) {
    if (!a->date_byte_set) return;
    a->date_byte_set = 0;
    // The setting is read again rather than restored from a full copy, so changes made to the
    // other four bytes during the view are kept.
    std::uint8_t bytes[5] = {};
    if (date_format_setting_read(bytes) != 0) return;
    bytes[3] = a->saved_date_byte;
    date_format_setting_write(bytes);
}

// ---- Steps ----

void FreeTexts(A* a) {
    // Runs in EndSequence and again in Free, so it depends on SM_Free leaving the pointers
    // cleared. The same holds for FreeRequests and for the number, which DialNow allocates again
    // when it finds it null.
    SM_Free(a->line1);
    SM_Free(a->line2);
    SM_Free(a->main_text);
    SM_Free(a->title_text);
}

void FreeRequests(A* a) {
    cldr_note_list_req_free(&a->list_request);
    cldr_note_list_resp_free(&a->list_reply);
    SM_Free(a->read_at_request);
}

void FreeOwnNote(A* a) {
    // In the note view the note belongs to the caller and just the pointer is dropped; in the day
    // view it came from ReadAtReply and is freed here. note_view must therefore be right before
    // any path can end the view.
    if (!a->note_view) cldr_note_read_resp_free(&a->note);
    a->note = nullptr;
}

void Report(A* a, std::uint32_t result) {
    a->result.result = result;
    a->wait = NOTE_VIEW_WAIT_NOTHING;
    // The owner gets the address of a field inside the instance and has to copy what it wants to
    // keep. The terminate request that follows can free the instance at once, so callers return
    // without touching it again. With no owner the result is dropped and the view still ends.
    if (a->owner) ooc_send1(a->owner, NOTE_VIEW_RESULT, ooc_ptr(&a->result));
    ooc_send0(a, NOTE_VIEW_TERMINATE);
}

// The end sequence: the view state given up, the texts freed, the
// date-format byte restored, the result reported, the end asked for.
void EndSequence(A* a, std::uint32_t result) {
    Pop(a);  // the view state, 17 or 18
    Push(a, ST_ENDING);
    FreeTexts(a);
    FreeRequests(a);
    Pop(a);
    DateByteRestore(a);
    Report(a, result);
}

void FillResult(A* a) {
    // Has to run before FreeOwnNote, which clears the note. Without a note the id falls back to
    // the day's current one, which ReadAtReply keeps up to date, and the type is 0.
    a->result.note_id = a->note ? a->note->note_id : a->day.note_id;
    a->result.position = a->position;
    a->result.type = a->note ? a->note->type : 0;
    a->result.spare = 0;
}

// The panel record stays until the instance is freed: the panel, closing
// or under a note, still draws its title from it.
void Leave(A* a, std::uint32_t result) {
    PanelRelease(a);
    FillResult(a);
    FreeOwnNote(a);
    EndSequence(a, result);
}

void Show(A* a) {
    // The one check for the four text buffers, which TimeReply allocates without testing. If any
    // is missing, or there is no note, the view ends with the exit result, so callers must have
    // nothing left to do after Show.
    if (!a->note || !a->line1 || !a->line2 || !a->main_text || !a->title_text) {
        Trace("nothing to show");
        FillResult(a);
        FreeOwnNote(a);
        EndSequence(a, NOTE_VIEW_EXIT);
        return;
    }
    Display d{};
    Build(*a->note, a->now_date, a->now_time, a->clock_format, a->date_order, a->date_separator, a->main_text,
          a->line1, a->line2, &d);
    a->alarm_icon = d.alarm_icon;
    a->state_icon = d.state_icon;
    a->priority_icon = d.priority_icon;
    a->title_icon = d.title_icon;
    a->pending = d.pending ? 1 : 0;
    a->two_lines = d.layout == 1 ? 1 : 0;
    // A note of category 0 uses the title given by the caller. Any other shows today's date,
    // written to the instance's own buffer, which is why ClockChanged redraws at midnight.
    if (a->note->category == 0) {
        a->title = a->note_view ? a->view.title : a->day.title;
    } else {
        a->title_text[0] = 0;
        AppendDate(a->title_text, NOTE_VIEW_TITLE_UNITS, a->now_date.year, a->now_date.month, a->now_date.day,
                   a->date_order, a->date_separator);
        a->title = a->title_text;
    }
    // Allocated at first need and rewritten by each later Show, so its address stays the same for
    // a panel that already has it.
    if (!a->panel_record) a->panel_record = SM_AllocZeroed<OocWord>(4);
    if (a->panel_record) {
        a->panel_record[0] = 4;
        a->panel_record[1] = attr_long(0x3004);
        a->panel_record[2] = ooc_ptr(a->title);
        a->panel_record[3] = attr_short(0xC006, 1);
    }
    if (!a->note_view) a->soft_key_text = TEXT_ID(kTextDaySoftKey);
    // Keys are refused until the timer, started with 0, expires: TimerExpired then takes state 3
    // off the stack and sets the wait to showing. Each call of Show therefore needs a state 3
    // pushed just before it.
    a->wait = d.layout == 1 ? NOTE_VIEW_WAIT_LAYOUT_1 : NOTE_VIEW_WAIT_LAYOUT_2;
    a->timer_purpose = d.layout;
    CM_Timer_Start(a->timer, 0);
    if (a->layout != d.layout) PanelRequest(a, d.layout);
}

void ReadAtReply(A* a, const std::uint8_t* p);

bool SendRequest(A* a, std::uint8_t resource, std::uint8_t* m) {
    // A null message counts as a failed send, so callers can pass the result of a failed
    // allocation or packing straight in and keep a single error path.
    a->last_message = nullptr;
    return m && CM_ComMgr_SendToResource(resource, a, m) == 0;
}

void ReadAt(A* a, std::uint8_t wait) {
    // Asks for the note at a->position in the day's list. The caller must have pushed state 7 or 6
    // first, since ReadAtReply pops it, also when it is called from here after a failed send. That
    // call may end the viewer, so nothing may follow ReadAt in its callers.
    SM_Free(a->read_at_request);
    a->read_at_request = SM_AllocZeroed<cldr_note_read_at_req>();
    std::uint8_t* m = nullptr;
    if (a->read_at_request) {
        cldr_note_read_at_req& r = *a->read_at_request;
        r.position = a->position;
        r.year = a->day.year, r.month = a->day.month, r.day = a->day.day;
        r.order = a->day.order;
        r.category = a->day.category;
        m = cldr_kmf_note_read_at_req_pack(CLDR_NOTE_READ_AT_REQ, &r);
    }
    // Set before the send, because MessageIn passes on a reply only while the wait matches it.
    a->wait = wait;
    if (!SendRequest(a, CLDR_RESOURCE, m)) {
        Trace("the read request could not be sent");
        ReadAtReply(a, nullptr);  // as a reply that found nothing
    }
}

void DaySetup(A* a) {
    a->title = a->day.title;
    a->has_second_soft_key = (a->day.flags & NOTE_VIEW_DAY_SECOND_SOFT_KEY) ? 1 : 0;
    a->second_soft_key_text = a->day.second_soft_key ? a->day.second_soft_key : TEXT_ID(kTextDaySecondKey);
    a->browsing = (a->day.flags & NOTE_VIEW_DAY_BROWSING) ? 1 : 0;
    // The list covers a single day, with first and last date equal and every bit of the type mask
    // set. Of the reply only the number of entries and the starting position are used; the notes
    // themselves are read one by one by position.
    Push(a, ST_LISTING);
    a->list_request = cldr_note_list_req_new();
    a->list_reply = cldr_note_list_resp_new();
    std::uint8_t* m = nullptr;
    if (a->list_request && a->list_reply) {
        cldr_note_list_req& r = *a->list_request;
        r.first_year = r.last_year = a->day.year;
        r.first_month = r.last_month = a->day.month;
        r.first_day = r.last_day = a->day.day;
        r.type_mask = 0xFFFF;
        r.note_id = a->day.note_id;
        r.category = a->day.category;
        r.order = a->day.order;
        m = cldr_kmf_note_list_req_pack(CLDR_NOTE_LIST_REQ, &r);
    }
    a->wait = NOTE_VIEW_WAIT_LIST;
    // A missing request, reply or message leaves m null and comes here too. State 16 is popped
    // before the end sequence, as no running state has been pushed yet.
    if (!SendRequest(a, CLDR_RESOURCE, m)) {
        Trace("the list request could not be sent");
        FreeRequests(a);
        Pop(a);
        FillResult(a);
        EndSequence(a, NOTE_VIEW_DAY_FAILED);
    }
}

void NoteSetup(A* a) {
    a->note = const_cast<CldrNoteRead*>(a->view.note);
    a->title = a->view.title;
    a->has_second_soft_key = (a->view.flags & NOTE_VIEW_NOTE_SECOND_SOFT_KEY) ? 1 : 0;
    a->second_soft_key_text = TEXT_ID(kTextNoteSecondKey);
    a->has_extra = (a->view.flags & NOTE_VIEW_NOTE_EXTRA_VALUE) ? 1 : 0;
    a->extra_value = a->view.extra_value;
    a->soft_key_text = TEXT_ID(static_cast<std::uint16_t>(a->view.soft_key_text ? a->view.soft_key_text
                                                                                   : kTextNoteSoftKey));
    // Must be set before Show: if Show ends the view, FreeOwnNote would otherwise free a note that
    // belongs to the caller.
    a->note_view = 1;
    a->position = 0;
    // 18 stays for the life of the view and is what EndSequence removes; the 3 above it is taken
    // off by TimerExpired.
    Push(a, ST_NOTE_RUNNING);
    Push(a, ST_SHOWING);
    Show(a);
}

// ---- Replies ----

void TimeReply(A* a, const std::uint8_t* p) {
    CldrDateTimeReading reading{};
    reading.status = CLDR_TIME_STATUS_NONE;
    cldr_datetime_reply_read(p, &reading);
    const std::uint32_t length = p ? CM_KMFMes_GetLength(p) : 0;
    const std::uint8_t* state = nullptr;
    // The length is compared first because the subtraction is unsigned and would wrap to a huge
    // value for a short message.
    if (p && length > CLDR_TIME_SB_FIRST)
        state = cldr_sb_find(p + CLDR_TIME_SB_FIRST, p[3], kSbStatus, length - CLDR_TIME_SB_FIRST);
    // The time is accepted only if everything agrees: status 1, a kind carrying both date and time
    // (3 or 5), a clock state of 1 or 3, and valid values. state[1] is tested before state[2] is
    // read, so a status block that is too short counts as a clock not set.
    const bool both = reading.kind == 3 || reading.kind == 5;
    const bool set = state && state[1] >= 3 && (state[2] == 1 || state[2] == 3);
    const bool ok = reading.status == 1 && both && set && time_date_is_valid(&reading.date) &&
                    time_time_is_valid(&reading.time);
    Pop(a);  // 20
    Pop(a);  // 1
    const std::uint16_t view = Pop(a);  // 13 or 14
    if (!ok) {
        Trace("no valid time from the time server");
        // Built by hand since a->note is still null here and FillResult would miss the id and type
        // of the caller's note. Report is called directly because no text has been allocated and
        // the date format is still untouched.
        a->result = NoteViewResult{a->day.note_id, 0, 0, 0, 0};
        if (view == ST_NOTE && a->view.note) {
            a->result.note_id = a->view.note->note_id;
            a->result.type = a->view.note->type;
        }
        Report(a, NOTE_VIEW_EXIT);
        return;
    }
    a->now_date = reading.date;
    a->now_time = reading.time;
    std::uint8_t format[3] = {};
    if (time_format_setting_read(format) != 0) {
        // Used when the setting cannot be read, so the view goes on with fixed formats instead of
        // failing.
        format[0] = 1, format[1] = 3, format[2] = 3;
    }
    a->clock_format = format[0];
    a->date_order = format[1];
    a->date_separator = format[2];
    DateByteSet(a);
    a->line1 = SM_AllocZeroed<ucs2_char>(NOTE_VIEW_LINE_UNITS + 1);
    a->line2 = SM_AllocZeroed<ucs2_char>(NOTE_VIEW_LINE_UNITS + 1);
    a->main_text = SM_AllocZeroed<ucs2_char>(NOTE_VIEW_MAIN_UNITS + 1);
    a->title_text = SM_AllocZeroed<ucs2_char>(NOTE_VIEW_TITLE_UNITS + 1);
    if (view == ST_NOTE) {
        Push(a, ST_NOTE_SETUP);
        Pop(a);
        NoteSetup(a);
    } else {
        Push(a, ST_DAY_SETUP);
        Pop(a);
        DaySetup(a);
    }
}

void ListReply(A* a, const std::uint8_t* p) {
    cldr_note_list_resp r{};
    if (!cldr_kmf_note_list_resp_unpack(p, &r)) {
        Trace("an unreadable note list");
        r.status = CLDR_STATUS_FAILED;
    }
    const bool ok = r.status == CLDR_STATUS_DONE;
    if (ok) {
        // The first item holds the number of notes, guarded against an empty reply. A position
        // outside the list falls back to the first note, for example 5 in a list of 3 becomes 0,
        // and with one note or none the browsing keys are switched off.
        a->count = r.count != 0 && r.items ? r.items[0] : 0;
        a->position = r.position < a->count ? r.position : 0;
        if (a->count <= 1) a->browsing = 0;
    }
    cldr_note_list_resp_clean(&r);
    cldr_note_list_req_free(&a->list_request);
    cldr_note_list_resp_free(&a->list_reply);
    Pop(a);  // 16
    if (!ok) {
        // EndSequence starts by popping one state. The day's running state is not on the stack
        // yet, so this one takes its place.
        Push(a, ST_ENDING);
        FillResult(a);
        EndSequence(a, NOTE_VIEW_DAY_FAILED);
        return;
    }
    Push(a, ST_DAY_RUNNING);
    a->note_view = 0;
    a->step = 0;
    Push(a, ST_READ_FIRST);
    ReadAt(a, NOTE_VIEW_WAIT_READ_AT);
}

void ReadAtReply(A* a, const std::uint8_t* p) {
    SM_Free(a->read_at_request);
    CldrNoteRead* read = cldr_note_read_resp_new();
    if (read && !cldr_kmf_note_read_at_resp_unpack(p, read)) {
        Trace("an unreadable note");
        read->status = CLDR_STATUS_FAILED;
    }
    const bool ok = read && read->status == CLDR_STATUS_DONE;
    const std::uint16_t step = Pop(a);  // 7 or 6
    if (ok) {
        // For a later note the old panel is given up, which also resets the layout and makes Show
        // open a new one. The first note has no panel to release.
        if (step == ST_READ_NEXT) PanelRelease(a);
        // The previous note is freed only now that the new one has been read; after a failed read
        // it stays, and the result can still name it.
        cldr_note_read_resp_free(&a->note);
        a->note = read;
        a->day.note_id = read->note_id;
        Push(a, ST_SHOWING);
        Show(a);
        return;
    }
    cldr_note_read_resp_free(&read);
    if (step == ST_READ_FIRST) {
        PanelRelease(a);
        FillResult(a);
        FreeOwnNote(a);
        EndSequence(a, NOTE_VIEW_DAY_FAILED);
        return;
    }
    // A later note: the information note over the panel, then result 4
    // or 3.
    FillResult(a);
    // The result is filled at this point because Notified ends the view later without calling
    // FillResult. Browse has already moved the position, so it names the entry that could not be
    // read, while id and type are those of the note on display.
    a->result.result = NOTE_VIEW_BROWSE_FAILED;
    a->note_block = text_param_make(TEXT_ID(kTextNotRead));
    Push(a, ST_BROWSE_NOTE);
    a->wait = NOTE_VIEW_WAIT_NOTE;
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&NOTE_NOTICE), ooc_ptr(&a->note_block), 0);
}

// ---- Showing ----

void Browse(A* a, std::int8_t step) {
    if (!a->browsing || a->count == 0) return;
    a->step = step;
    // Computed as int so that a step back from 0 gives -1 and not a large unsigned value. The list
    // wraps both ways: with 3 notes, next from 2 gives 0 and previous from 0 gives 2.
    int position = static_cast<int>(a->position) + step;
    if (position < 0) position = a->count - 1;
    if (position >= a->count) position = 0;
    a->position = static_cast<std::uint16_t>(position);
    Push(a, ST_READ_NEXT);
    ReadAt(a, NOTE_VIEW_WAIT_READ_AT);
}

bool IsCallWithNumber(const CldrNoteRead* n) {
    return n && n->type == kTypeCall && n->number_length != 0 && n->number && n->number[0];
}

void Call(A* a) {
    // The dialling is put off to the timer's expiry, so the key's handler returns first. Changing
    // the wait right away blocks further keys, including a second press of the call key.
    if (!IsCallWithNumber(a->note)) return;
    Push(a, ST_DIALLING);
    a->wait = NOTE_VIEW_WAIT_DIAL_TIMER;
    a->timer_purpose = NOTE_VIEW_TIMER_DIAL;
    CM_Timer_Start(a->timer, 0);
}

void DialNow(A* a) {
    const CldrNoteRead* n = a->note;
    if (!IsCallWithNumber(n)) {
        SM_Free(a->number);
        // State 2 has to go before Leave, whose end sequence expects the running state on top.
        Pop(a);
        Leave(a, NOTE_VIEW_EXIT);
        return;
    }
    if (!a->number) a->number = SM_AllocZeroed<ucs2_char>(NOTE_VIEW_NUMBER_UNITS + 1);
    void* dialler = dial_gsm_common_find();
    if (!a->number || !dialler) {
        Trace(a->number ? "no dialling service" : "no memory for the number");
        SM_Free(a->number);
        Pop(a);
        // A dialling failure does not end the view: the result is noted, state 2 is already gone,
        // and keys are accepted again with the note still shown.
        a->dial_result = static_cast<std::uint8_t>(DIAL_DONE_FAILED);
        a->wait = NOTE_VIEW_WAIT_SHOWING;
        return;
    }
    a->number[0] = 0;
    const std::uint32_t units = n->number_length < NOTE_VIEW_NUMBER_UNITS ? n->number_length : NOTE_VIEW_NUMBER_UNITS;
    Append(a->number, NOTE_VIEW_NUMBER_UNITS, n->number, units);
    // The dialler copies what it keeps; one viewer lives at a time.
    static dial_request request;
    request = dial_request{nullptr, a->number, DIAL_CALL_KIND_VOICE, 0, a};
    // Set before the request goes out, so that DialDone is accepted even if the answer arrives
    // during the send.
    a->wait = NOTE_VIEW_WAIT_DIAL;
    ooc_send2(dialler, DIAL_COMMON_DIAL, ooc_ptr(&request), 1);
}

void ClockChanged(A* a, const std::uint8_t* m) {
    // Ticks matter just for a pending task. One due at 10:00 is left alone at 09:59; at 10:00 its
    // start is no longer ahead and it is redrawn as overdue. At 00:00 it is redrawn even if still
    // ahead, because a title made from today's date has changed.
    if (!m || !a->pending || !a->note) return;
    const std::uint32_t length = CM_KMFMes_GetLength(m);
    if (length < CLDR_TIME_SB_FIRST + CLDR_SB_DATETIME_SIZE) return;
    const std::uint8_t* sb =
        cldr_sb_find(m + CLDR_TIME_SB_FIRST, m[3], kSbDateTime, length - CLDR_TIME_SB_FIRST);
    if (!sb) return;
    time_of_day t{};
    time_date d{};
    const std::uint8_t kind = cldr_sb_datetime_get(sb, &t, &d);
    if (kind != 3 && kind != 5) return;
    if (!time_date_is_valid(&d) || !time_time_is_valid(&t)) return;
    a->now_date = d;
    a->now_time = t;
    const bool midnight = t.hours == 0 && t.minutes == 0;
    if (StartAhead(*a->note, d, t) && !midnight) return;
    // Released first so that Show opens the panel anew even though the layout is the same; the
    // pushed state is the one TimerExpired removes.
    PanelRelease(a);
    Push(a, ST_SHOWING);
    Show(a);
}

// ---- Handlers ----

void Free(A* a) {
    FreeTexts(a);
    FreeRequests(a);
    SM_Free(a->panel_record);
    SM_Free(a->number);
    FreeOwnNote(a);
    // The owner is copied because the instance is gone after the delete. The ended message goes
    // out last, with g_live already cleared, so the owner can create the next viewer from within
    // it.
    void* owner = a->owner;
    if (g_live == a) g_live = nullptr;
    if (a->app.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(a);
    ooc_send0(a, OOC_DELETE);
    if (owner) ooc_send0(owner, NOTE_VIEW_ENDED);
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&cldr_viewnoteApplication_Class, o, id, a1, a2, a3);
    A* a = Self(o);
    // create stores the owner before construction, and the memset clears everything behind the
    // PanelApp part, so it is carried across. The wait is set to start last; until then DayStart
    // and NoteStart ignore requests.
    void* owner = a->owner;
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof(A) - sizeof(PanelApp));
    a->owner = owner;
    a->wait = NOTE_VIEW_WAIT_NOTHING;
    a->stack = SM_StateStackN<4>{};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t kEvents[] = {DialCommonDone, 0};
    static const std::uint16_t kKeys[] = {0xFFFF, kTimeResource << 8 | kTimeIndication, 0};
    static const std::uint16_t* const kSubscriptions[] = {kEvents, kKeys, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    a->timer = CM_Timer_Create(0, 1, o);
    CM_ComMgr_SetReady(o);
    a->wait = NOTE_VIEW_WAIT_START;
    return ooc_ptr(o);
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Self(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    // Clock indications are independent of the wait and are freed here. Each reply is taken only
    // in the wait that belongs to it; one that comes at another time goes to the base class
    // together with the message, which is then not freed here.
    if (key == (kTimeResource << 8 | kTimeIndication)) {
        ooc_send1(o, NOTE_VIEW_CLOCK_CHANGED, ooc_ptr(p));
        CM_KMFMes_Free(p);
        return 0;
    }
    void (*step)(A*, const std::uint8_t*) = nullptr;
    if (key == (CLDR_RESOURCE << 8 | CLDR_NOTE_LIST_RESP) && a->wait == NOTE_VIEW_WAIT_LIST) step = ListReply;
    else if (key == (CLDR_RESOURCE << 8 | CLDR_NOTE_READ_AT_RESP) && a->wait == NOTE_VIEW_WAIT_READ_AT)
        step = ReadAtReply;
    else if (key == (kTimeResource << 8 | kTimeReply) && a->wait == NOTE_VIEW_WAIT_TIME)
        step = TimeReply;
    if (!step) return ooc_send_super(&cldr_viewnoteApplication_Class, o, id, a1, a2, a3);
    a->last_message = p;
    step(a, p);  // may end the viewer: the message is freed after it
    CM_KMFMes_Free(p);
    // Only the pointer value is compared, since the step may have freed the instance.
    if (g_live == a) a->last_message = nullptr;
    return 0;
}

OocWord ClockChangedEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    if (a->wait == NOTE_VIEW_WAIT_SHOWING) ClockChanged(a, ooc_as<const std::uint8_t>(a1));
    return 0;
}

void StartTime(A* a, std::uint16_t view) {
    // Pushed in the order TimeReply pops them in reverse: 20, 1, then the view, which tells it how
    // to go on.
    Push(a, view);
    Push(a, ST_STARTING);
    Push(a, ST_TIME);
    a->wait = NOTE_VIEW_WAIT_TIME;
    std::uint8_t* m = CM_KMFMes_Alloc(2);
    if (m) m[0] = 0, m[1] = kTimeRead;
    if (!SendRequest(a, kTimeResource, m)) {
        Trace("the time request could not be sent");
        Pop(a), Pop(a), Pop(a);
        a->result = NoteViewResult{a->day.note_id, 0, 0, 0, 0};
        Report(a, NOTE_VIEW_EXIT);
    }
}

OocWord DayStart(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    const auto* s = ooc_as<const NoteViewDay>(a1);
    if (a->wait != NOTE_VIEW_WAIT_START || !s) return 0;
    a->day = *s;
    StartTime(a, ST_DAY);
    return 0;
}

OocWord NoteStart(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    const auto* s = ooc_as<const NoteViewNote>(a1);
    if (a->wait != NOTE_VIEW_WAIT_START || !s) return 0;
    // The wait is left at start, so a later request with a note is still accepted.
    if (!s->note) {
        Trace("a note view without a note: ignored");
        return 0;
    }
    // This copies the record but not the note it points to, so the caller's note has to stay valid
    // until the result is reported.
    a->view = *s;
    StartTime(a, ST_NOTE);
    return 0;
}

OocWord BlankStart(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    Trace("the blank day view is not offered");
    return 0;
}

OocWord DialDone(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    // The event is subscribed to, so it is taken only while this viewer waits for its own call.
    // Afterwards the view goes on with the same note.
    if (a->wait != NOTE_VIEW_WAIT_DIAL) return 0;
    a->dial_result = static_cast<std::uint8_t>(a1);
    SM_Free(a->number);
    Pop(a);  // 2
    a->wait = NOTE_VIEW_WAIT_SHOWING;
    return 0;
}

OocWord TimerExpired(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    if (static_cast<std::uint32_t>(a1) != a->timer || a->timer_purpose == 0) return 0;
    // One timer serves both showing and dialling. The purpose is copied and cleared before acting,
    // because DialNow may end the viewer; the check against the wait then drops an expiry that no
    // longer fits.
    const std::uint8_t purpose = a->timer_purpose;
    CM_Timer_Stop(a->timer);
    a->timer_purpose = 0;
    if ((purpose == NOTE_VIEW_TIMER_SHOW_1 && a->wait == NOTE_VIEW_WAIT_LAYOUT_1) ||
        (purpose == NOTE_VIEW_TIMER_SHOW_2 && a->wait == NOTE_VIEW_WAIT_LAYOUT_2)) {
        Pop(a);  // 3
        a->wait = NOTE_VIEW_WAIT_SHOWING;
    } else if (purpose == NOTE_VIEW_TIMER_DIAL && a->wait == NOTE_VIEW_WAIT_DIAL_TIMER) {
        DialNow(a);
    }
    return 0;
}

OocWord Terminate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    if (a->timer) {
        CM_Timer_Delete(a->timer);
        a->timer = 0;
        a->timer_purpose = 0;
    }
    a->wait = NOTE_VIEW_WAIT_NOTHING;
    // The instance is freed here if no panel is in the way; otherwise Closed does it when the
    // panel has gone. The timer is deleted first so that it cannot expire in between.
    if (SM_EndRequested(a, &a->panel_state) == SM_Next::end) Free(a);
    return 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Self(o);
    const auto code = static_cast<std::uint16_t>(a1);
    // Handled ahead of the keys because it belongs to a different wait. If the information note
    // ended with 2 and 0 the result is the browse failure, otherwise exit.
    if (code == NOTE_VIEW_NTF_NOTE_ENDED) {
        if (a->wait != NOTE_VIEW_WAIT_NOTE) return 0;
        a->note_end[0] = static_cast<std::uint8_t>(a2);
        a->note_end[1] = static_cast<std::uint8_t>(a3);
        Pop(a);  // 5
        const bool normal = a2 == 2 && a3 == 0;
        FreeOwnNote(a);
        EndSequence(a, normal ? NOTE_VIEW_BROWSE_FAILED : NOTE_VIEW_EXIT);
        return 0;
    }
    // Keys pressed while a note is being read, prepared or dialled have no effect.
    if (a->wait != NOTE_VIEW_WAIT_SHOWING) return 0;
    switch (code) {
    case NOTE_VIEW_NTF_PREVIOUS: Browse(a, -1); break;
    case NOTE_VIEW_NTF_NEXT: Browse(a, +1); break;
    case NOTE_VIEW_NTF_CALL: Call(a); break;
    case NOTE_VIEW_NTF_EDIT: Leave(a, NOTE_VIEW_EDIT); break;
    case NOTE_VIEW_NTF_OPTIONS: Leave(a, NOTE_VIEW_OPTIONS); break;
    case NOTE_VIEW_NTF_BACK: Leave(a, NOTE_VIEW_BACK); break;
    case NOTE_VIEW_NTF_EXIT: Leave(a, NOTE_VIEW_EXIT); break;
    default: break;
    }
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    if (SM_PanelClosed(a, &a->panel_state, &a->pending_descriptor, &a->pending_argument) == SM_Next::end) Free(a);
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    if (SM_PanelOpened(a, &a->panel_state) != SM_Next::fill) return 0;
    a->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    // Values are sent only to a panel that was requested for showing a note, as recorded by
    // PanelRequest.
    if (a->panel_owner == ST_SHOWING) Fill(a);
    return 0;
}

const OocEvent kEvents[] = {
    {CL_MESSAGE_IN, MessageIn},
    {NOTE_VIEW_CLOCK_CHANGED, ClockChangedEv},
    {NOTE_VIEW_DAY, DayStart},
    {NOTE_VIEW_NOTE, NoteStart},
    {NOTE_VIEW_DAY_BLANK, BlankStart},
    {DialCommonDone, DialDone},
    {CM_TIMER_EXPIRY, TimerExpired},
    {NOTE_VIEW_TERMINATE, Terminate},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},
    {PANELAPP_OPENED, Opened},
    {OOC_CONSTRUCT, Construct},
    {0, nullptr},
};

}  // namespace

// The event count leaves out the closing {0, nullptr} entry of the table.
const OocClass cldr_viewnoteApplication_Class = {&cldr_viewnoteApplication_Class, &PanelApp_Class, kEvents,
                                                 static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                                 sizeof(cldr_viewnoteApplication), "cldr_viewnoteApplication"};

void* cldr_viewnoteApplication_create(unsigned long object, void* owner) {
    if (g_live) return nullptr;
    auto* a = static_cast<A*>(os_block_alloc(sizeof(A)));
    if (!a) return nullptr;
    std::memset(static_cast<void*>(a), 0, sizeof *a);
    // Marks the instance as not registered before construction, so that Free can tell whether
    // there is a registration to undo.
    a->app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    a->owner = owner;
    g_live = a;
    ooc_new(&cldr_viewnoteApplication_Class, a, static_cast<OocWord>(object), 0);
    return a;
}

void cldr_viewnoteApplication_start(std::uint16_t object) { cldr_viewnoteApplication_create(object, nullptr); }

cldr_viewnoteApplication* cldr_viewnote_current() { return g_live; }

NoteViewDisplay cldr_viewnote_display(const CldrNoteRead& note, const time_date& now_date, const time_of_day& now_time,
                                      std::uint8_t clock_format, std::uint8_t date_order, std::uint8_t date_separator) {
    ucs2_char main[NOTE_VIEW_MAIN_UNITS + 1] = {}, line1[NOTE_VIEW_LINE_UNITS + 1] = {},
                                                   line2[NOTE_VIEW_LINE_UNITS + 1] = {};
    Display d{};
    // Uses the same Build as the live view, with local buffers, so the outcome matches what the
    // panel would get for that note and time, and no instance or memory from the heap of the
    // viewer is needed.
    Build(note, now_date, now_time, clock_format, date_order, date_separator, main, line1, line2, &d);
    NoteViewDisplay out{};
    std::memcpy(out.flags, d.flags, sizeof out.flags);
    const auto u16 = [](const ucs2_char* t) { return std::u16string(reinterpret_cast<const char16_t*>(t)); };
    out.main_text = u16(main);
    out.line1 = u16(line1);
    out.line2 = u16(line2);
    out.alarm_icon = d.alarm_icon;
    out.state_icon = d.state_icon;
    out.priority_icon = d.priority_icon;
    out.title_icon = d.title_icon;
    out.layout = d.layout;
    out.pending = d.pending;
    return out;
}
