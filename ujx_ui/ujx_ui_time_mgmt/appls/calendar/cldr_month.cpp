// monthviewApplication: the first day of the week, today, the month's note
// days, then the month panel; moves and typed days inside the shown month
// go to the panel as commands, a cursor leaving the month loads the next
// one.
#include "cldr_month.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "cldr_msg.h"
#include "cldr_time_msg.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "panel.h"
#include "text.h"
#include "ui_types.h"

namespace {

using A = monthviewApplication;

// Set by monthviewApplication_create and cleared in Free. While it is set, create answers null, so
// there is one month view at a time.
A* g_live = nullptr;

constexpr std::uint8_t kTimeResource = 0x19;
constexpr std::uint8_t kTimeDateReq = 0x0A, kTimeDateResp = 0x0B, kTimeDateInd = 0x10;
constexpr std::uint16_t kTextWeek = 1658, kTextFirstDay = 2183;
constexpr std::uint16_t kMonthTexts[12] = {1605, 1600, 1609, 1574, 1610, 1607, 1606, 1575, 1634, 1626, 1625, 1585};
// Marks that no first digit is waiting. It has to lie outside 0 to 9 because 0 is a real first
// digit, as in 0 then 5 for the 5th.
constexpr std::uint8_t kNoDigit = 255;
// Put into key once a first digit is held, so that a later KeyStep without a new key does not read
// the same digit twice.
constexpr std::uint16_t kKeyNone = 0xE000;
constexpr std::uint16_t kKeyHash = 0x23;
// The key that ended the view, by action.
constexpr std::uint16_t kEndKeys[4] = {4, 1, 0, 13};

A* Self(void* o) { return static_cast<A*>(o); }

void Trace(const char* what) { std::fprintf(stderr, "MONTHVIEW : %s\n", what); }

void Command(A* a, std::uint16_t code, OocWord value = 0) { PanelApp_SendPanelCommand(a, code, 0, value, 0); }

void End(A* a, std::uint32_t action);
void LoadToday(A* a);
void LoadMonth(A* a);

// ---- Panel ----

void PanelRequest(A* a) {
    // The same state value is what Opened looks for in panel_owner before it fills the panel, so
    // the two must stay in step.
    SM_PanelRequest(a, SM_REQUEST_OPEN_ANEW, MONTHVIEW_ST_SHOWN, &a->panel_state,
                    const_cast<PANEL_DEFINITION*>(&monthview_panel), 0, &a->pending_descriptor, &a->pending_argument,
                    &a->panel_owner);
}

void PanelRelease(A* a) {
    SM_PanelRequest(a, SM_REQUEST_GIVE_UP, 0, &a->panel_state, nullptr, 0, &a->pending_descriptor,
                    &a->pending_argument, &a->panel_owner);
}

// ---- Sending ----

bool Send(A* a, std::uint8_t resource, std::uint8_t* m) {
    // A null message counts as a failed send. Callers can therefore pass on the result of a failed
    // allocation or pack and handle both failures in one place.
    if (!m) return false;
    return CM_ComMgr_SendToResource(resource, a, m) == 0;
}

// The message comes back zeroed, so a caller fills in no more than the request code in byte 1. It
// may be null, which Send turns into a failure.
std::uint8_t* Message(std::uint16_t length) {
    std::uint8_t* m = CM_KMFMes_Alloc(length);
    if (m) std::memset(m, 0, length);
    return m;
}

// ---- Titles and grid ----

void BuildTitles(A* a) {
    // Formats the month title and the week text for the cursor into the one titles buffer, then
    // builds the attribute lists that point into it. As the week number follows the cursor and not
    // the month, this has to run again whenever the cursor changes week.
    ucs2_char title[MONTHVIEW_TITLES_UNITS] = {};
    const ucs2_char* t = text_format(TEXT_ID(kMonthTexts[(a->shown_month - 1) % 12]), a->shown_year);
    if (t) ucs2_strncat(title, t, MONTHVIEW_TITLES_UNITS - 1);
    const ucs2_char* w = text_format(TEXT_ID(kTextWeek), monthview_week_number(&a->cursor, a->first_day));
    monthview_titles_fill(a->titles, title, w, &a->week);
    a->title = a->titles;
    // Word 0 of such a list counts the words including itself: 4 for the full four-word list, 3
    // for the three-word week block. With Saturday first the last attribute is left out, the count
    // drops to 3 and the unused word is cleared.
    OocWord* list = a->title_attrs;
    if (a->first_day == MONTHVIEW_SATURDAY) {
        list[0] = 3;
        list[1] = attr_long(0x3004);
        list[2] = ooc_ptr(a->title);
        list[3] = 0;
    } else {
        list[0] = 4;
        list[1] = attr_long(0x3004);
        list[2] = ooc_ptr(a->title);
        list[3] = attr_short(0xC006, 1);
    }
    a->week_block[0] = 3;
    a->week_block[1] = attr_long(0x3004);
    a->week_block[2] = ooc_ptr(a->week);
}

// Turns the month and the note list into cell attributes and one string of day numbers. Without a
// list, or with one whose status is not done, the grid is still built but gets no notes to mark.
void BuildGrid(A* a) {
    const cldr_note_list_resp* r = a->list_reply;
    const bool marked = r && r->status == CLDR_STATUS_DONE;
    MonthGrid grid{};
    monthview_grid_build(a->shown_year, a->shown_month, a->first_day, &a->today, marked ? r->items : nullptr,
                         marked ? r->count : 0, &grid);
    a->cell_count = grid.count;
    a->leading = grid.leading;
    a->trailing = grid.trailing;
    std::memcpy(a->cell_attrs, grid.attrs, MONTHVIEW_CELLS);
    // cell_attrs is allocated one byte longer than the grid to hold this closing zero.
    a->cell_attrs[MONTHVIEW_CELLS] = 0;
    for (unsigned cell = 0; cell < MONTHVIEW_CELLS; ++cell) {
        const std::uint8_t d = grid.days[cell];
        // Each cell takes exactly two characters, so the text of a cell starts at twice its index:
        // 7 becomes a space and 7, 23 becomes 2 and 3.
        a->day_texts[2 * cell] = d >= 10 ? text_digit_char(d / 10, text_current_language) : u' ';
        a->day_texts[2 * cell + 1] = text_digit_char(d % 10, text_current_language);
    }
    // Cuts the string after the cells in use. With a cell_count of 35 the terminator goes to index
    // 70, and the cells formatted behind it are not seen.
    a->day_texts[2 * a->cell_count] = 0;
}

// Derives week, column and cell from the cursor date. first_week must already belong to the shown
// month: a cursor two weeks after first_week in column 3 gives cell 2 * 7 + 3 = 17.
void CursorPlace(A* a) {
    std::uint8_t column = 0;
    monthview_week_of(&a->cursor, a->first_day, &a->cursor_week, &column);
    a->column = column;
    a->cursor_cell = (a->cursor_week - a->first_week) * 7 + column;
}

// ---- Steps ----

void FreeBlocks(A* a) {
    // Runs more than once on the same object, for instance in End and again in Free, so it depends
    // on SM_Free leaving the pointers fit for another call.
    SM_Free(a->titles);
    SM_Free(a->title_attrs);
    SM_Free(a->week_block);
    SM_Free(a->cell_attrs);
    SM_Free(a->day_texts);
    // These two point into the titles buffer and are not blocks of their own, so they are cleared
    // and not freed.
    a->title = a->week = nullptr;
}

void FreeRequests(A* a) {
    cldr_note_list_req_free(&a->list_request);
    cldr_note_list_resp_free(&a->list_reply);
    cldr_kmf_data_free(&a->time_reply);
    SM_Free(a->week_start_reply);
}

// Common way out for user actions and failures alike. The terminate event at the end can free the
// object before this returns, so a caller must not touch it after End.
void End(A* a, std::uint32_t action) {
    FreeBlocks(a);
    FreeRequests(a);
    a->action = action;
    // An action outside the table falls back to entry 2, which keeps the index in range.
    a->move = kEndKeys[action < 4 ? action : 2];
    // Select and options report the day under the cursor; the other actions hand back the date the
    // view was started with.
    const bool cursor = action == MONTHVIEW_SELECT || action == MONTHVIEW_OPTIONS;
    const time_date& d = cursor ? a->cursor : a->start_date;
    a->result = MonthViewResult{d.year, d.month, d.day, action};
    // Leaving the working states first means a late reply or panel notification finds no matching
    // state and starts no new step.
    a->state = MONTHVIEW_ST_NONE;
    // The result lives inside the object, so the owner has to take what it needs before the object
    // is freed.
    if (a->owner) ooc_send1(a->owner, MONTHVIEW_RESULT, ooc_ptr(&a->result));
    ooc_send0(a, MONTHVIEW_TERMINATE);
}

// Asks the time server for the date. TimeReply goes on to LoadMonth, so this is a longer way to
// the same month load and not an extra step beside it.
void LoadToday(A* a) {
    a->state = MONTHVIEW_ST_TODAY;
    std::uint8_t* m = Message(4);
    if (m) m[1] = kTimeDateReq;
    if (!Send(a, kTimeResource, m)) {
        Trace("the date request could not be sent");
        End(a, MONTHVIEW_EXIT);
    }
}

void LoadMonth(A* a) {
    // Keeps the cursor within 2002 to 2101 before anything is derived from it. Moving left from 1
    // January 2002 gives 31 December 2001, which is put back to 1 January 2002, and that month is
    // loaded again.
    if (a->cursor.year < 2002) a->cursor = {2002, 1, 1};
    if (a->cursor.year > 2101) a->cursor = {2101, 12, 31};
    const time_date first{a->cursor.year, a->cursor.month, 1};
    // Has to come before CursorPlace, which subtracts first_week to find the cursor's cell.
    monthview_week_of(&first, a->first_day, &a->first_week, nullptr);
    CursorPlace(a);
    a->shown_month = a->cursor.month;
    a->shown_year = a->cursor.year;
    // A half-typed day does not carry over into the newly loaded month.
    a->pending_digit = kNoDigit;
    MonthGrid grid{};
    time_date from{}, to{};
    monthview_grid_range(a->shown_year, a->shown_month, a->first_day, &grid, &from, &to);
    a->leading = grid.leading;
    a->trailing = grid.trailing;
    cldr_note_list_req_free(&a->list_request);
    a->list_request = cldr_note_list_req_new();
    // Stays null if the request record cannot be allocated, and Send then reports the failure.
    std::uint8_t* m = nullptr;
    if (a->list_request) {
        cldr_note_list_req& r = *a->list_request;
        r.first_year = from.year, r.first_month = from.month, r.first_day = from.day;
        r.last_year = to.year, r.last_month = to.month, r.last_day = to.day;
        r.type_mask = 0xFFFF;
        m = cldr_kmf_note_list_req_pack(CLDR_NOTE_LIST_REQ, &r);
    }
    // MessageIn accepts a note list in this state alone; in another state the reply is passed to
    // the base class.
    a->state = MONTHVIEW_ST_NOTES;
    if (!Send(a, CLDR_RESOURCE, m)) {
        Trace("the note list request could not be sent");
        End(a, MONTHVIEW_EXIT);
    }
}

// Today or the month, by the time-changed flag.
void Reload(A* a) {
    // The flag is cleared in TimeReply, after which the month is loaded as well, so both branches
    // end with the cursor's month on its way.
    if (a->time_changed) LoadToday(a);
    else LoadMonth(a);
}

// Catches up on a date change that arrived while the view was busy. It is called after a user
// action that stays in the month; with the flag clear it does nothing.
void Refresh(A* a) {
    if (a->time_changed) LoadToday(a);
}

// Settles first_day, allocates the display blocks and goes on to today's date. A reply that cannot
// be unpacked is treated as a failed status and ends the view.
void WeekStartReply(A* a, const std::uint8_t* p) {
    SM_Free(a->week_start_reply);
    a->week_start_reply = SM_AllocZeroed<cldr_week_start_get_resp>();
    cldr_week_start_get_resp r{};
    if (!cldr_kmf_week_start_get_resp_unpack(p, &r)) r.status = CLDR_STATUS_FAILED;
    if (a->week_start_reply) *a->week_start_reply = r;
    // The value 4 means that the language decides: the text for the first day is compared over six
    // characters with Monday and Sunday, and any other text, or none, selects Saturday.
    if (r.status == CLDR_STATUS_DONE && r.week_start == 4) {
        const ucs2_char* t = text_get(TEXT_ID(kTextFirstDay), text_current_language);
        const ucs2_char monday[] = {'M', 'o', 'n', 'd', 'a', 'y', 0}, sunday[] = {'S', 'u', 'n', 'd', 'a', 'y', 0};
        if (t && ucs2_strncmp(t, monday, 6) == 0) a->first_day = MONTHVIEW_MONDAY;
        else if (t && ucs2_strncmp(t, sunday, 6) == 0) a->first_day = MONTHVIEW_SUNDAY;
        else a->first_day = MONTHVIEW_SATURDAY;
    } else if (r.status == CLDR_STATUS_DONE) {
        a->first_day = r.week_start;
    } else if (r.status == CLDR_STATUS_NOT_FOUND) {
        // No stored setting is not an error; the week then starts on Monday.
        a->first_day = MONTHVIEW_MONDAY;
    } else {
        Trace("the first day of the week could not be read");
        End(a, MONTHVIEW_EXIT);
        return;
    }
    FreeBlocks(a);  // a start again after 0x7450
    a->titles = SM_AllocZeroed<ucs2_char>(MONTHVIEW_TITLES_UNITS);
    a->title_attrs = SM_AllocZeroed<OocWord>(4);
    a->week_block = SM_AllocZeroed<OocWord>(3);
    a->cell_attrs = SM_AllocZeroed<std::uint8_t>(MONTHVIEW_CELLS + 1);
    a->day_texts = SM_AllocZeroed<ucs2_char>(2 * MONTHVIEW_CELLS + 1);
    // If some of the allocations succeeded, End releases those through FreeBlocks.
    if (!a->titles || !a->title_attrs || !a->week_block || !a->cell_attrs || !a->day_texts) {
        Trace("no memory for the month");
        End(a, MONTHVIEW_EXIT);
        return;
    }
    LoadToday(a);
}

void TimeReply(A* a, const std::uint8_t* p) {
    cldr_kmf_data_free(&a->time_reply);
    a->time_reply = SM_AllocZeroed<CldrKmfData>();
    if (a->time_reply) cldr_kmf_data_unpack(p, a->time_reply);
    CldrDateTimeReading reading{};
    // Preset to a status that is not TIME_OK, so a reply the reader leaves untouched fails the
    // check below.
    reading.status = CLDR_TIME_STATUS_NONE;
    cldr_datetime_reply_read(p, &reading);
    const bool whole = reading.kind == TIME_FMT_DATE_TIME || reading.kind == 5;
    cldr_kmf_data_free(&a->time_reply);
    // Both date and time must be present and valid, since the next lines turn the pair into
    // seconds. Otherwise the view ends.
    if (reading.status != TIME_OK || !whole || !time_date_is_valid(&reading.date) ||
        !time_time_is_valid(&reading.time)) {
        Trace("no usable date from the time server");
        End(a, MONTHVIEW_EXIT);
        return;
    }
    a->today = reading.date;
    // KeyStep takes today's date from this value when the hash key jumps back to today.
    time_date_time_to_secs(&reading.time, &reading.date, &a->now);
    // Cleared before LoadMonth, so a change reported while the notes are being fetched sets it
    // again and is not lost.
    a->time_changed = 0;
    LoadMonth(a);
}

// Builds the display from the note list and opens the panel anew. A missing or unreadable list
// costs the day marks but does not stop the month from being shown.
void NoteListReply(A* a, const std::uint8_t* p) {
    cldr_note_list_resp_free(&a->list_reply);
    a->list_reply = cldr_note_list_resp_new();
    if (a->list_reply && !cldr_kmf_note_list_resp_unpack(p, a->list_reply)) {
        Trace("an unreadable note list: no day marked");
        a->list_reply->status = CLDR_STATUS_FAILED;
    }
    BuildTitles(a);
    BuildGrid(a);
    cldr_note_list_req_free(&a->list_request);
    // BuildGrid has copied the attributes into cell_attrs, so the display no longer needs the
    // list.
    cldr_note_list_resp_free(&a->list_reply);
    // After a date change in the shown state the old panel is still held at this point, so it is
    // given up before the new request.
    PanelRelease(a);
    a->state = MONTHVIEW_ST_SHOWN;
    PanelRequest(a);
}

// Sends the whole display to a freshly opened panel. Monday first has no command of its own;
// Sunday and Saturday first are announced, and the week block is left out for Saturday.
void Fill(A* a) {
    Command(a, MONTHVIEW_CMD_SOFT_KEY, a->start.text_id);
    if (a->first_day != MONTHVIEW_SATURDAY) ooc_send(a, PANELAPP_COMMAND, MONTHVIEW_CMD_WEEK, 0, ooc_ptr(a->week_block));
    if (a->first_day == MONTHVIEW_SUNDAY) ooc_send(a, PANELAPP_COMMAND, MONTHVIEW_CMD_SUNDAY_FIRST, 0, 0);
    if (a->first_day == MONTHVIEW_SATURDAY) ooc_send(a, PANELAPP_COMMAND, MONTHVIEW_CMD_SATURDAY_FIRST, 0, 0);
    Command(a, MONTHVIEW_CMD_CELL_COUNT, a->cell_count);
    Command(a, MONTHVIEW_CMD_STYLE, a->style);
    Command(a, MONTHVIEW_CMD_DAY_TEXTS, ooc_ptr(a->day_texts));
    Command(a, MONTHVIEW_CMD_CELL_ATTRS, ooc_ptr(a->cell_attrs));
    Command(a, MONTHVIEW_CMD_CURSOR, static_cast<OocWord>(a->cursor_cell));
    Command(a, MONTHVIEW_CMD_TITLE, ooc_ptr(a->title_attrs));
}

// The lists keep their addresses while their contents change, so the commands are sent again to
// make the panel take the new texts.
void WeekChanged(A* a) {
    BuildTitles(a);
    if (a->first_day != MONTHVIEW_SATURDAY) ooc_send(a, PANELAPP_COMMAND, MONTHVIEW_CMD_WEEK, 0, ooc_ptr(a->week_block));
    Command(a, MONTHVIEW_CMD_TITLE, ooc_ptr(a->title_attrs));
}

// Moves by week and column and then derives the date. With Monday first, left from Monday the 10th
// wraps to column 6 of the week before, Sunday the 9th, and the panel gets a left command followed
// by an up command.
void MoveStep(A* a, std::uint16_t code) {
    bool wrapped = false;
    switch (code) {
    case MONTHVIEW_NTF_LEFT:
        a->move = 6;
        if (a->column == 0) {
            a->column = 6;
            --a->cursor_week;
            wrapped = true;
        } else {
            --a->column;
        }
        break;
    case MONTHVIEW_NTF_RIGHT:
        a->move = 7;
        if (a->column == 6) {
            a->column = 0;
            ++a->cursor_week;
            wrapped = true;
        } else {
            ++a->column;
        }
        break;
    case MONTHVIEW_NTF_UP: --a->cursor_week; break;
    // Stands for down, as Notified passes in just the four direction codes.
    default: ++a->cursor_week; break;
    }
    a->cursor = monthview_date_of(a->cursor_week, a->column, a->first_day);
    // The old grid does not serve the new month, so the panel is given up and the cursor's month
    // loaded; LoadMonth works out week, column and cell afresh.
    if (a->cursor.month != a->shown_month || a->cursor.year != a->shown_year) {
        PanelRelease(a);
        Reload(a);
        return;
    }
    a->cursor_cell = (a->cursor_week - a->first_week) * 7 + a->column;
    if (code == MONTHVIEW_NTF_LEFT) Command(a, MONTHVIEW_CMD_LEFT);
    if (code == MONTHVIEW_NTF_RIGHT) Command(a, MONTHVIEW_CMD_RIGHT);
    const bool up = (code == MONTHVIEW_NTF_LEFT && wrapped) || code == MONTHVIEW_NTF_UP;
    const bool down = (code == MONTHVIEW_NTF_RIGHT && wrapped) || code == MONTHVIEW_NTF_DOWN;
    if (up) Command(a, MONTHVIEW_CMD_UP);
    if (down) Command(a, MONTHVIEW_CMD_DOWN);
    if (up || down) WeekChanged(a);
    Refresh(a);
}

bool IsDigit(std::uint16_t key) { return key >= '0' && key <= '9'; }

// Handles one key of a typed day, or the end of the entry when no second digit came. From 4 to 9
// one digit is enough; 0 to 3 wait for a second. So 1 then 7 gives 17, 4 gives 4 at once, and 2
// followed by the end of the entry gives 2.
void KeyStep(A* a) {
    const std::uint16_t key = a->key;
    bool moved = false;
    if (key == kKeyHash) {
        time_of_day t{};
        time_date d{};
        time_secs_to_date_time(a->now, &t, &d);
        a->cursor = d;
        a->pending_digit = kNoDigit;  // the panel is told the entry has ended
        moved = true;
    } else if (a->pending_digit == kNoDigit && key >= '0' && key <= '3') {
        a->pending_digit = static_cast<std::uint8_t>(key - '0');
        a->key = kKeyNone;
        Command(a, MONTHVIEW_CMD_FIRST_DIGIT);
        Refresh(a);
        return;
    } else {
        // 255 is no valid day. A key that gives no day keeps it, fails the date check below and
        // leaves the cursor where it was.
        std::uint8_t day = 255;
        if (a->pending_digit != kNoDigit && IsDigit(key)) day = static_cast<std::uint8_t>(a->pending_digit * 10 + (key - '0'));
        else if (a->pending_digit == kNoDigit && key >= '4' && key <= '9') day = static_cast<std::uint8_t>(key - '0');
        else if (a->pending_digit != kNoDigit) day = a->pending_digit;
        a->pending_digit = kNoDigit;
        time_date d{a->cursor.year, a->cursor.month, day};
        // A typed day that is not after the cursor's day means the next month. From 20 May, 25
        // gives 25 May, while 12 or 20 gives June; from December the year moves on too.
        if (a->cursor.day >= day) {
            if (d.month == 12) {
                d.month = 1;
                ++d.year;
            } else {
                ++d.month;
            }
        }
        // Rejects days the month does not have: 30 typed on 31 January would be 30 February, so
        // the cursor stays.
        if (time_date_is_valid(&d)) {
            a->cursor = d;
            moved = true;
        }
    }
    // Sent whether or not the cursor moved, so the panel leaves its digit entry in both cases.
    Command(a, MONTHVIEW_CMD_KEY_DONE);
    if (!moved) {
        Refresh(a);
        return;
    }
    if (a->cursor.month == a->shown_month && a->cursor.year == a->shown_year) {
        // Only the date has changed so far; week, column and cell must follow before the cursor
        // command and the week title use them.
        CursorPlace(a);
        Command(a, MONTHVIEW_CMD_CURSOR, static_cast<OocWord>(a->cursor_cell));
        WeekChanged(a);
        Refresh(a);
    } else {
        PanelRelease(a);
        Reload(a);
    }
}

// ---- Handlers ----

void Free(A* a) {
    FreeBlocks(a);
    FreeRequests(a);
    // Kept aside because the object is gone after OOC_DELETE, yet the owner is still to be told.
    void* owner = a->owner;
    // Cleared before the owner hears of the end, so the owner can create a new month view from
    // within that event.
    if (g_live == a) g_live = nullptr;
    if (a->app.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(a);
    ooc_send0(a, OOC_DELETE);
    if (owner) ooc_send0(owner, MONTHVIEW_ENDED);
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&monthviewApplication_Class, o, id, a1, a2, a3);
    A* a = Self(o);
    // create stores the owner before construction, and the memset below would wipe it. The memset
    // starts behind the PanelApp part, so what the base class has just set up is kept.
    void* owner = a->owner;
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof(A) - sizeof(PanelApp));
    a->owner = owner;
    a->state = MONTHVIEW_ST_NONE;
    a->stack = SM_StateStackN<6>{};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    // A key holds the resource in the high byte and the message code in the low byte: 0x19 and
    // 0x10 give 0x1910. The list ends with 0.
    static const std::uint16_t kKeys[] = {0xFFFF, kTimeResource << 8 | kTimeDateInd, 0};
    static const std::uint16_t* const kSubscriptions[] = {kKeys, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    a->pending_digit = kNoDigit;
    a->style = 2;
    a->cell_count = MONTHVIEW_CELLS;
    CM_ComMgr_SetReady(o);
    a->state = MONTHVIEW_ST_READY;
    return ooc_ptr(o);
}

// Picks the step by key and state together, so a reply is handled only while the view is waiting
// for it. The date indication is taken in any state and turned into the view's own event.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Self(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    void (*step)(A*, const std::uint8_t*) = nullptr;
    if (key == (CLDR_RESOURCE << 8 | CLDR_WEEK_START_GET_RESP) && a->state == MONTHVIEW_ST_WEEK_START)
        step = WeekStartReply;
    else if (key == (CLDR_RESOURCE << 8 | CLDR_NOTE_LIST_RESP) && a->state == MONTHVIEW_ST_NOTES)
        step = NoteListReply;
    else if (key == (kTimeResource << 8 | kTimeDateResp) && a->state == MONTHVIEW_ST_TODAY)
        step = TimeReply;
    if (key == (kTimeResource << 8 | kTimeDateInd)) {
        CM_KMFMes_Free(p);
        ooc_send0(o, MONTHVIEW_DATE_CHANGED);
        return 0;
    }
    // The message is not freed on this path; it goes on to the base class as it came.
    if (!step) return ooc_send_super(&monthviewApplication_Class, o, id, a1, a2, a3);
    // The step may end the month view: the message is freed here, after it.
    step(a, p);
    CM_KMFMes_Free(p);
    return 0;
}

// With the month on display the date is read again at once. During loading the change is only
// noted, so the running sequence is not disturbed; without an active view it is dropped.
OocWord DateChanged(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    if (a->state == MONTHVIEW_ST_SHOWN) LoadToday(a);
    else if (a->state != MONTHVIEW_ST_NONE) a->time_changed = 1;
    return 0;
}

// Makes Start acceptable again on the same object. Blocks from the earlier run stay until
// WeekStartReply replaces them.
OocWord Restart(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Self(o)->state = MONTHVIEW_ST_READY;
    return 0;
}

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    const auto* s = ooc_as<const MonthViewStart>(a1);
    if (a->state != MONTHVIEW_ST_READY || !s) return 0;
    a->start = *s;
    a->start_date = {s->year, s->month, s->day};
    // Year 0 stands for no date: the cursor begins on 1 January 2003, while start_date keeps the
    // zeros and is what a plain back reports.
    a->cursor = s->year == 0 ? time_date{2003, 1, 1} : a->start_date;
    a->cell_count = MONTHVIEW_CELLS;
    a->state = MONTHVIEW_ST_WEEK_START;
    std::uint8_t* m = Message(2);
    if (m) m[1] = CLDR_WEEK_START_GET_REQ;
    if (!Send(a, CLDR_RESOURCE, m)) {
        Trace("the week start request could not be sent");
        End(a, MONTHVIEW_EXIT);
    }
    return 0;
}

// Ends the timer event here, so it does not reach the base class.
OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord Terminate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    a->state = MONTHVIEW_ST_NONE;
    // If the panel handling is not finished yet, the object lives on and Closed frees it later.
    if (SM_EndRequested(a, &a->panel_state) == SM_Next::end) Free(a);
    return 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    A* a = Self(o);
    // Keys and moves that still arrive while another month is loading are ignored, since cursor
    // and grid are in transition.
    if (a->state != MONTHVIEW_ST_SHOWN) return 0;
    const auto code = static_cast<std::uint16_t>(a1);
    switch (code) {
    case MONTHVIEW_NTF_LEFT:
    case MONTHVIEW_NTF_RIGHT:
    case MONTHVIEW_NTF_UP:
    case MONTHVIEW_NTF_DOWN: MoveStep(a, code); break;
    case MONTHVIEW_NTF_KEY:
        a->key = static_cast<std::uint16_t>(a2);
        KeyStep(a);
        break;
    // Brings no key of its own: KeyStep works with the stored kKeyNone and takes the waiting digit
    // as the whole day.
    case MONTHVIEW_NTF_KEY_ENDED: KeyStep(a); break;
    case MONTHVIEW_NTF_REFRESH: Refresh(a); break;
    case MONTHVIEW_NTF_SELECT: End(a, MONTHVIEW_SELECT); break;
    case MONTHVIEW_NTF_BACK: End(a, MONTHVIEW_BACK); break;
    case MONTHVIEW_NTF_EXIT: End(a, MONTHVIEW_EXIT); break;
    case MONTHVIEW_NTF_OPTIONS: End(a, MONTHVIEW_OPTIONS); break;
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
    // The texts and attributes sent by Fill were prepared in NoteListReply before the panel was
    // requested.
    if (a->panel_owner == MONTHVIEW_ST_SHOWN) Fill(a);
    return 0;
}

const OocEvent kEvents[] = {
    {CL_MESSAGE_IN, MessageIn},
    {MONTHVIEW_DATE_CHANGED, DateChanged},
    {MONTHVIEW_RESTART, Restart},
    {MONTHVIEW_START, Start},
    {CM_TIMER_EXPIRY, Nothing},
    {MONTHVIEW_TERMINATE, Terminate},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},
    {PANELAPP_OPENED, Opened},
    {OOC_CONSTRUCT, Construct},
    {0, nullptr},
};

}  // namespace

// The event count leaves out the closing zero entry of the table.
const OocClass monthviewApplication_Class = {&monthviewApplication_Class, &PanelApp_Class, kEvents,
                                             static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                             sizeof(monthviewApplication), "monthviewApplication"};

void* monthviewApplication_create(unsigned long object, void* owner) {
    if (g_live) return nullptr;
    auto* a = static_cast<A*>(os_block_alloc(sizeof(A)));
    if (!a) return nullptr;
    std::memset(static_cast<void*>(a), 0, sizeof *a);
    // Set before construction so that Free can tell whether there is a registration to undo.
    a->app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    a->owner = owner;
    g_live = a;
    ooc_new(&monthviewApplication_Class, a, static_cast<OocWord>(object), 0);
    return a;
}

monthviewApplication* monthview_current() { return g_live; }
