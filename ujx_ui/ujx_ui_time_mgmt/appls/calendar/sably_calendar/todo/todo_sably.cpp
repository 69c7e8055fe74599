// todo_sablyApplication: the start-up clock check, the list, the viewer, the
// two option menus of the menu server and the to-do operations (new, text,
// deadline, priority, done marks, delete, delete done, send, copy to the
// calendar). Every step waits in one wait code for one result; whatever
// arrives in another wait code is ignored.
#include "todo_sably.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "cldr_copyto.h"
#include "cldr_time_msg.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_frame.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "os_mem.h"
#include "panel_app.h"
#include "text.h"

namespace {

using T = todo_sablyApplication;
// Event handlers receive the object as void*, while the skeleton's hooks receive a GenApp*. Both
// must be the same address: the reinterpret_cast in the second overload adjusts nothing, so the
// GenApp part has to stay at the very start of the object.
T* Self(void* o) { return static_cast<T*>(o); }
T* Self(GenApp* g) { return reinterpret_cast<T*>(g); }

bool g_single = false;
T* g_live = nullptr;

// Resource numbers. For sending they are the first argument of SendTo; for receiving they are the
// high byte of the key that MessageInEv takes from a3.
constexpr std::uint8_t kTimeResource = 0x19, kMenuResource = 0x18;
constexpr std::uint8_t kTimeRead = 0x0A, kTimeReadResp = 0x0B;
// Message numbers of the menu server. Outgoing ones stand in byte 1 of the payload, after a zero
// byte; incoming ones are the low byte of the key.
constexpr std::uint8_t kMenuChosen = 0x00, kMenuQuery = 0x01, kMenuStateMsg = 0x02;
constexpr std::uint8_t kMenuShowHide = 0x05, kMenuDone = 0x06;
constexpr std::uint8_t kMenuClosed = 8;
constexpr std::uint16_t kNoteEnded = 65;
// Purpose tag given to GenApp_StartTimer and compared in TimerExpired, so that an expiry with
// another purpose does not reopen the text editor.
constexpr std::uint8_t kTimerRetry = 6;
constexpr std::uint16_t kRetryTicks = 2;
constexpr std::uint32_t kNoAlarm = 0xFFFFFFFFu;

// Continuations after a note has closed normally.
enum : std::uint16_t {
    // Note pushes one of these, NotifiedEv pops it and Continue turns it into a step. SendResult
    // and CopyEnded also pass them to Continue directly, without a note. Numbering starts at 1, so
    // a zero ends up in Continue's default and finishes the application.
    K_LIST = 1,
    K_LIST_MENU = 2,
    K_VIEWER = 3,
    K_TODO_MENU = 4,
};

void Trace(const char* what) { std::fprintf(stderr, "todo_sably : %s\n", what); }

// ---- Messages ----

bool SendTo(T* t, std::uint8_t resource, std::uint8_t* m) {
    // A null message counts as a failed send. Callers can therefore pass the result of Bytes or of
    // a pack function straight in and handle lack of memory and a refused send in one branch.
    if (!m) return false;
    return CM_ComMgr_SendToResource(resource, t, m) == 0;
}

std::uint8_t* Bytes(std::initializer_list<std::uint8_t> bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint16_t>(bytes.size()));
    // On a failed allocation the null pointer goes back unchanged, and SendTo reports it as not
    // sent.
    if (m) std::memcpy(m, bytes.begin(), bytes.size());
    return m;
}

// ---- Ending ----

void FreeRecords(T* t) {
    // Runs from End and once more from Freeing, so it relies on an already released field being
    // harmless to release again. Any new record the object owns belongs here too.
    cldr_note_write_req_free(&t->todo);
    cldr_note_write_req_free(&t->calendar_copy);
    SM_Free(t->text);
    SM_Free(t->send_dates);
    SM_Free(t->fetched_name);
}

void End(T* t, std::uint32_t code) {
    // The code is kept in the object because GenApp_Finish receives its address; a local would be
    // gone once End returns. After End the to-do, the copy and the text are released, so a caller
    // has to return without touching them.
    t->exit_code = code;
    std::fprintf(stderr, "todo_sably : exit %u in wait %u\n", code, t->g.state);
    FreeRecords(t);
    t->menu_state = TODO_MENU_NONE;
    GenApp_Finish(&t->g, TODO_EXIT, ooc_ptr(&t->exit_code));
}

// ---- Notes ----

void Note(T* t, bool error, std::uint16_t text, std::uint16_t next) {
    // The next step is pushed before the note is shown and popped in NotifiedEv when it ends, so a
    // step that calls Note must return at once. The note's text block also lives in the object,
    // since it is passed by address.
    GenApp_Push(&t->g, next);
    t->note_text = text;
    t->note_block.words[0] = 3;
    t->note_block.words[1] = attr_long(ATTR_TEXT);
    t->note_block.words[2] = static_cast<AttrWord>(reinterpret_cast<std::uintptr_t>(TEXT_ID(text)));
    t->g.state = TODO_W_NOTE;
    ooc_send(t, PANELAPP_NOTE_1, ooc_ptr(error ? &NOTE_WARNING : &NOTE_WAIT), ooc_ptr(&t->note_block), 0);
}

// ---- Steps ----

void OpenList(T* t);
void OpenViewer(T* t);
void ListMenu(T* t);
void TodoMenu(T* t);
void NewTodo(T* t, std::uint8_t from);
void Continue(T* t, std::uint16_t next);

// A child that could not be made: the busy note, then the list.
void Busy(T* t, const char* what) {
    std::fprintf(stderr, "todo_sably : no %s\n", what);
    Note(t, true, TODO_T_BUSY, K_LIST);
}

void Continue(T* t, std::uint16_t next) {
    // Each case starts a step that sets its own wait code. An unknown value finishes the
    // application instead of leaving it waiting for a result that nobody will send.
    switch (next) {
    case K_LIST: return OpenList(t);
    case K_LIST_MENU: return ListMenu(t);
    case K_VIEWER: return OpenViewer(t);
    case K_TODO_MENU: return TodoMenu(t);
    default: std::fprintf(stderr, "todo_sably : continuation %u unknown\n", next); return End(t, TODO_EXIT_LEFT);
    }
}

// Back to where the operation was chosen.
void BackToOrigin(T* t) {
    switch (t->from) {
    case TODO_FROM_LIST_MENU: return ListMenu(t);
    case TODO_FROM_TODO_MENU: return TodoMenu(t);
    case TODO_FROM_VIEWER: return OpenViewer(t);
    default: return OpenList(t);
    }
}

// After an operation succeeded: the list (from the list or its menu) or
// the viewer (from the to-do's menu or the viewer).
std::uint16_t AfterDone(const T* t) {
    return t->from == TODO_FROM_TODO_MENU || t->from == TODO_FROM_VIEWER ? K_VIEWER : K_LIST;
}

// ---- The clock check ----

void Start(T* t) {
    // No selection and the priority order are the starting values; the sort order then lasts until
    // the list menu changes it.
    t->selected_id = 0;
    t->selected_index = 0;
    t->sort = TODO_SORT_PRIORITY;
    t->rtc_request = RtcDelegStart{RTC_OP_DATE_TIME, 8, 0, 0, 0, 1, 0};
    t->rtc_result = RtcDelegResultRecord{};
    // Preset so that a result event carrying no record still leaves a status other than
    // RTC_STATUS_DONE, and RtcEndedEv then finishes the application rather than opening the list.
    t->rtc_result.status = RTC_STATUS_NOTHING;
    t->rtc = rtc_delegApplication_create(0, t);
    if (!t->rtc) return Busy(t, "date and time delegate");
    // The wait code is set before the start event goes out. The handlers drop whatever does not
    // match the wait code, so a child that answered during the send would otherwise be ignored.
    // The other children are started in the same order.
    t->g.state = TODO_W_RTC;
    ooc_send1(t->rtc, RTC_DELEGATE_START, ooc_ptr(&t->rtc_request));
}

// ---- The list ----

void OpenList(T* t) {
    t->menu_state = TODO_MENU_NONE;
    // The last selected id and position go along with the sort order, so the operations steer
    // where the list reopens by changing selected_id and selected_index beforehand.
    t->list_request = NoteListStart{t->selected_id, t->selected_index, 0xFFFF, 0xFF, 0xFF, t->sort, TODO_CLASS};
    t->list_result = NoteListResult{};
    t->list = cldr_notelistApplication_create(0, t);
    if (!t->list) {
        // Nothing to return to: the list is where every step returns.
        Trace("no note list");
        return End(t, TODO_EXIT_LEFT);
    }
    t->g.state = TODO_W_LIST;
    ooc_send1(t->list, NOTELIST_START, ooc_ptr(&t->list_request));
}

// Runs on the list's ended event, not on its result: ListResultEv has already copied the result
// and moved the wait code on. The next child is thus created only after this one has reported its
// end.
void ListEnded(T* t) {
    t->list = nullptr;
    const NoteListResult& r = t->list_result;
    switch (r.code) {
    case NOTELIST_SELECTED:
        // A selection without a note id means that no stored to-do was picked, and it starts a new
        // one. With id 57 at position 3, both are remembered and the viewer opens on 57.
        if (r.note_id) {
            t->selected_id = r.note_id;
            t->selected_index = r.position;
            return OpenViewer(t);
        }
        return NewTodo(t, TODO_FROM_LIST);
    case NOTELIST_OPTIONS:
        t->selected_id = r.note_id;
        // An id of 0 is kept as it is: ShowListMenu reads it as an empty list and hides the items
        // that need a to-do. The position then falls back to 0.
        t->selected_index = r.note_id ? r.position : 0;
        return ListMenu(t);
    case NOTELIST_BACK: return End(t, TODO_EXIT_LIST_BACK);
    default: return End(t, TODO_EXIT_LEFT);
    }
}

// ---- The viewer ----

void OpenViewer(T* t) {
    t->menu_state = TODO_MENU_NONE;
    NoteViewDay& r = t->view_request;
    std::memset(&r, 0, sizeof r);
    r.note_id = t->selected_id;
    r.category = TODO_CLASS;
    r.year = 0xFFFF;
    r.month = 0xFF;
    r.day = 0xFF;
    r.title = TEXT_ID(TODO_T_ENTER);
    r.flags = 7;
    // The viewer gets the same order as the list, so both follow the one sort setting in the
    // object.
    r.order = t->sort;
    r.second_soft_key = TEXT_ID(TODO_T_VIEW_KEY);
    t->view_result = NoteViewResult{};
    t->viewer = cldr_viewnoteApplication_create(0, t);
    if (!t->viewer) return Busy(t, "note viewer");
    t->g.state = TODO_W_VIEW;
    ooc_send1(t->viewer, NOTE_VIEW_DAY, ooc_ptr(&r));
}

void ReadTodo(T* t, std::uint8_t op, std::uint8_t from);

void ViewerEnded(T* t) {
    t->viewer = nullptr;
    const NoteViewResult& r = t->view_result;
    switch (r.result) {
    case NOTE_VIEW_EDIT: t->selected_id = r.note_id; return ReadTodo(t, TODO_OP_VIEW_EDIT, TODO_FROM_VIEWER);
    case NOTE_VIEW_OPTIONS:
        t->selected_id = r.note_id;
        t->selected_index = r.position;
        return ReadTodo(t, TODO_OP_VIEW_MENU, TODO_FROM_VIEWER);
    case NOTE_VIEW_BACK: t->selected_id = r.note_id; return OpenList(t);
    case NOTE_VIEW_BROWSE_FAILED:
    case NOTE_VIEW_DAY_FAILED:
        t->selected_id = r.note_id;
        // The id is kept but the position is not, since the viewer could not show the note the
        // position belonged to.
        t->selected_index = 0;
        return OpenList(t);
    default: return End(t, TODO_EXIT_LEFT);
    }
}

// ---- Reading the to-do ----

void ReadTodo(T* t, std::uint8_t op, std::uint8_t from) {
    // op decides which step ReadReply takes once the to-do has arrived; from decides where a
    // cancelled or finished operation returns. Both must be set before the request, as the reply
    // carries neither.
    t->op = op;
    t->from = from;
    cldr_note_read_req r{};
    r.message = CLDR_NOTE_READ_REQ;
    r.note_id = t->selected_id;
    r.year = 0xFFFF;
    r.month = 0xFF;
    r.day = 0xFF;
    t->g.state = TODO_W_READ;
    if (!SendTo(t, CLDR_RESOURCE, cldr_kmf_note_read_req_pack(CLDR_NOTE_READ_REQ, &r))) {
        Trace("note read not sent");
        End(t, TODO_EXIT_LEFT);
    }
}

void EditText(T* t, std::uint8_t from);
void AskDelete(T* t);
void StartSending(T* t);
void StartCopy(T* t);

void ReadReply(T* t, const std::uint8_t* p) {
    CldrNoteRead read{};
    const bool ok = cldr_kmf_note_read_resp_unpack(p, &read);
    if (!ok) Trace("an unreadable note read reply: taken as a failure");
    if (ok && read.status == CLDR_STATUS_DONE && read.category != 0) {
        cldr_note_write_req_free(&t->todo);
        t->todo = cldr_note_read_to_write_req(&read);
    }
    const bool taken = ok && read.status == CLDR_STATUS_DONE && read.category != 0 && t->todo;
    cldr_note_read_resp_clean(&read);
    if (!taken) {
        // A copy returns to the menu it was chosen from; the other operations fall back to the
        // list, which does not need the to-do that could not be read.
        if (t->op == TODO_OP_COPY) return BackToOrigin(t);
        return OpenList(t);
    }
    switch (t->op) {
    case TODO_OP_VIEW_EDIT: return EditText(t, TODO_FROM_VIEWER);
    case TODO_OP_VIEW_MENU: return TodoMenu(t);
    case TODO_OP_DELETE: return AskDelete(t);
    case TODO_OP_SEND: return StartSending(t);
    case TODO_OP_COPY: return StartCopy(t);
    default: return OpenList(t);
    }
}

// ---- Menus ----

void MenuItemState(T* t, std::uint16_t item, bool shown) {
    // The item number travels high byte first and the last byte is inverted: 0 shows, 1 hides.
    // Hiding item 0x0123 sends 0, 5, 0x01, 0x23, 1. A failed send is only traced, and the menu
    // still opens.
    if (!SendTo(t, kMenuResource,
                Bytes({0, kMenuShowHide, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item),
                       static_cast<std::uint8_t>(shown ? 0 : 1)})))
        Trace("menu item state not sent");
}

// Clears the previous choice before waiting. A menu_item of 0 stands for nothing chosen, which
// MenuClosed relies on.
void ShowMenu(T* t, std::uint8_t kind, std::uint16_t default_item) {
    SM_MenuNotify(t, default_item);
    t->menu_state = kind;
    t->menu_item = 0;
    t->menu_cancel = 0;
    t->g.state = kind == TODO_MENU_LIST ? TODO_W_LIST_MENU : TODO_W_TODO_MENU;
}

void ListMenu(T* t) {
    t->g.state = TODO_W_TODO_NEXT;
    cldr_todo_next_req r{};
    r.message = CLDR_TODO_NEXT_REQ;
    r.note_id = 0;
    if (!SendTo(t, CLDR_RESOURCE, cldr_kmf_todo_next_req_pack(CLDR_TODO_NEXT_REQ, &r))) {
        Trace("to-do-next request not sent");
        End(t, TODO_EXIT_LEFT);
    }
}

// Sets item states before the menu opens. With selected_id 0, just New and the calendar item are
// shown and New is the default. With a to-do selected and the priority order active, sorting by
// deadline is offered and sorting by priority is hidden, as it would change nothing.
void ShowListMenu(T* t) {
    const bool any = t->selected_id != 0;
    t->list_not_empty = any ? 1 : 0;
    MenuItemState(t, TODO_ITEM_VIEW, any);
    MenuItemState(t, TODO_ITEM_NEW, true);
    MenuItemState(t, TODO_ITEM_COPY, any);
    MenuItemState(t, TODO_ITEM_DELETE, any);
    MenuItemState(t, TODO_ITEM_SEND, any);
    MenuItemState(t, TODO_ITEM_DELETE_DONE, any && t->done_exist);
    MenuItemState(t, TODO_ITEM_SORT_DEADLINE, any && t->sort == TODO_SORT_PRIORITY);
    MenuItemState(t, TODO_ITEM_SORT_PRIORITY, any && t->sort == TODO_SORT_DEADLINE);
    MenuItemState(t, TODO_ITEM_TO_CALENDAR, true);
    for (std::uint16_t item : {TODO_ITEM_DEADLINE, TODO_ITEM_MARK_DONE, TODO_ITEM_MARK_UNDONE, TODO_ITEM_EDIT,
                               TODO_ITEM_PRIORITY})
        MenuItemState(t, item, false);
    ShowMenu(t, TODO_MENU_LIST, any ? TODO_ITEM_VIEW : TODO_ITEM_NEW);
}

// Three outcomes: done with a note id means a done to-do exists; end of search, or done with id 0,
// means none; anything else finishes the application. An unreadable reply is forced into the last
// group, since its zeroed fields should not be taken for an answer.
void TodoNextReply(T* t, const std::uint8_t* p) {
    cldr_todo_next_resp r{};
    if (!cldr_kmf_todo_next_resp_unpack(p, &r)) {
        Trace("an unreadable to-do-next reply: taken as a failure");
        r.status = CLDR_STATUS_FAILED;
    }
    if (r.status == CLDR_STATUS_DONE && r.note_id != 0) {
        t->done_exist = 1;
        // Kept for Answered, which puts it into the request that deletes the done to-dos.
        t->done_value = r.reserved8;
    } else if (r.status == CLDR_STATUS_END || r.status == CLDR_STATUS_DONE) {
        t->done_exist = 0;
    } else {
        return End(t, TODO_EXIT_LEFT);
    }
    ShowListMenu(t);
}

void TodoMenu(T* t) {
    const bool done = t->todo && t->todo->todo_state == TODO_DONE;
    for (std::uint16_t item : {TODO_ITEM_SORT_PRIORITY, TODO_ITEM_SORT_DEADLINE, TODO_ITEM_NEW,
                               TODO_ITEM_DELETE_DONE, TODO_ITEM_VIEW})
        MenuItemState(t, item, false);
    for (std::uint16_t item : {TODO_ITEM_EDIT, TODO_ITEM_DELETE, TODO_ITEM_SEND, TODO_ITEM_TO_CALENDAR,
                               TODO_ITEM_PRIORITY})
        MenuItemState(t, item, true);
    MenuItemState(t, TODO_ITEM_DEADLINE, !done);
    MenuItemState(t, TODO_ITEM_MARK_DONE, !done);
    MenuItemState(t, TODO_ITEM_MARK_UNDONE, done);
    ShowMenu(t, TODO_MENU_TODO, TODO_ITEM_EDIT);
}

void SetPriority(T* t);
void StartDeadline(T* t);
void ReadTimeFor(T* t, std::uint8_t op, std::uint8_t from);
void AskDeleteDone(T* t);

// The list knows just the id of the selected to-do, so copy, delete and send first go through
// ReadTodo. Viewing needs no read here, since the viewer is started with the id.
void ListMenuItem(T* t, std::uint16_t item) {
    switch (item) {
    case TODO_ITEM_VIEW: return OpenViewer(t);
    case TODO_ITEM_NEW: return NewTodo(t, TODO_FROM_LIST_MENU);
    case TODO_ITEM_COPY: return ReadTodo(t, TODO_OP_COPY, TODO_FROM_LIST_MENU);
    case TODO_ITEM_DELETE: return ReadTodo(t, TODO_OP_DELETE, TODO_FROM_LIST_MENU);
    case TODO_ITEM_SEND: return ReadTodo(t, TODO_OP_SEND, TODO_FROM_LIST_MENU);
    // from is set by hand because this path skips ReadTodo, which sets it elsewhere. A value left
    // over from the to-do menu would make Answered return to the wrong menu after a no.
    case TODO_ITEM_DELETE_DONE: t->from = TODO_FROM_LIST_MENU; return AskDeleteDone(t);
    case TODO_ITEM_TO_CALENDAR: return End(t, TODO_EXIT_CALENDAR);
    case TODO_ITEM_SORT_DEADLINE:
    case TODO_ITEM_SORT_PRIORITY: {
        const std::uint8_t order = item == TODO_ITEM_SORT_DEADLINE ? TODO_SORT_DEADLINE : TODO_SORT_PRIORITY;
        // A new order moves the to-dos around, so the old position no longer fits and is reset.
        // Choosing the current order again keeps it.
        if (order != t->sort) {
            t->sort = order;
            t->selected_index = 0;
        }
        return OpenList(t);
    }
    default:
        std::fprintf(stderr, "todo_sably : *MenuID == TODO_SORT_BY_PRIORITY_ID failed (item %u): the list\n", item);
        return OpenList(t);
    }
}

void TodoMenuItem(T* t, std::uint16_t item) {
    t->from = TODO_FROM_TODO_MENU;
    switch (item) {
    case TODO_ITEM_EDIT: return EditText(t, TODO_FROM_TODO_MENU);
    case TODO_ITEM_DEADLINE: return StartDeadline(t);
    case TODO_ITEM_PRIORITY: return SetPriority(t);
    case TODO_ITEM_MARK_DONE: return ReadTimeFor(t, TODO_OP_DONE, TODO_FROM_TODO_MENU);
    case TODO_ITEM_MARK_UNDONE: return ReadTimeFor(t, TODO_OP_UNDONE, TODO_FROM_TODO_MENU);
    case TODO_ITEM_DELETE: t->op = TODO_OP_DELETE; return AskDelete(t);
    case TODO_ITEM_SEND: t->op = TODO_OP_SEND; return StartSending(t);
    case TODO_ITEM_COPY: return ReadTodo(t, TODO_OP_COPY, TODO_FROM_TODO_MENU);
    case TODO_ITEM_TO_CALENDAR: return End(t, TODO_EXIT_CALENDAR);
    default:
        std::fprintf(stderr, "todo_sably : *MenuID == TODO_DEADLINE_ID failed (item %u): the viewer\n", item);
        return OpenViewer(t);
    }
}

// The chosen menu's item, once its menu has closed.
void MenuClosed(T* t) {
    // menu_state already says closing at this point, so the menu that was open is taken from
    // menu_kind, which MenuChosen saved. Without a choice the list menu falls back to the list and
    // the to-do menu to the viewer.
    const std::uint8_t kind = t->menu_kind;
    t->menu_state = TODO_MENU_NONE;
    const bool none = t->menu_cancel == 1 || t->menu_item == 0;
    if (kind == TODO_MENU_LIST) {
        if (none) return OpenList(t);
        return ListMenuItem(t, t->menu_item);
    }
    if (none) return OpenViewer(t);
    TodoMenuItem(t, t->menu_item);
}

// ---- New to-dos ----

void ReadTimeFor(T* t, std::uint8_t op, std::uint8_t from) {
    // New to-dos and both done marks need the current time, and op tells TimeReply which of the
    // three is meant.
    t->op = op;
    t->from = from;
    t->g.state = TODO_W_TIME;
    if (!SendTo(t, kTimeResource, Bytes({0, kTimeRead}))) {
        Trace("date and time read not sent");
        End(t, TODO_EXIT_LEFT);
    }
}

// Starts a chain: date and time, then a note id from the server, the text, the priority and
// finally the write. Record and text buffer are allocated up front and replaced together, so
// nothing of an abandoned to-do carries over. Lack of memory for either finishes the application.
void NewTodo(T* t, std::uint8_t from) {
    cldr_note_write_req_free(&t->todo);
    t->todo = cldr_note_write_req_new();
    SM_Free(t->text);
    t->text = SM_AllocZeroed<ucs2_char>(TODO_TEXT_UNITS);
    t->text_request = EditDelegStart{};
    if (!t->todo || !t->text) {
        Trace("no memory for a new to-do");
        return End(t, TODO_EXIT_LEFT);
    }
    t->text_from = from;
    ReadTimeFor(t, TODO_OP_NEW, from);
}

// A to-do has one point in time, so start and end get the same values; every change of the
// deadline made here goes through this function to keep them equal.
void SetDeadline(CldrNote* n, const time_date& date, std::uint8_t hour, std::uint8_t minute) {
    n->start_year = n->end_year = date.year;
    n->start_month = n->end_month = date.month;
    n->start_day = n->end_day = date.day;
    n->start_hour = n->end_hour = hour;
    n->start_minute = n->end_minute = minute;
}

void AskNoteId(T* t);
void OpenTextEditor(T* t);
void Write(T* t);

void TimeReply(T* t, const std::uint8_t* p) {
    CldrDateTimeReading reading{};
    // Preset so that a reply the reader cannot fill in fails the test below instead of passing as
    // midnight of some zero date.
    reading.status = CLDR_TIME_STATUS_NONE;
    cldr_datetime_reply_read(p, &reading);
    const bool usable = reading.status == 1 && (reading.kind == 3 || reading.kind == 5) &&
                        time_date_is_valid(&reading.date) && time_time_is_valid(&reading.time);
    // The record is tested too, because all three operations write into it. The done marks rely on
    // the one that ReadTodo loaded before the to-do menu.
    if (!usable || !t->todo) {
        Trace("no usable date and time");
        return End(t, TODO_EXIT_LEFT);
    }
    t->today = reading.date;
    t->now = reading.time;
    CldrNote* n = t->todo;
    switch (t->op) {
    case TODO_OP_NEW:
        n->category = TODO_CLASS;
        n->icon = TODO_ICON;
        n->type = TODO_NOTE_TYPE;
        n->priority = TODO_PRIORITY_NORMAL;
        n->todo_state = TODO_NOT_DONE;
        // Each new to-do starts without an alarm: the lead holds the no-alarm value and the option
        // is 0. Marking a to-do done resets the same two fields.
        n->alarm_lead = kNoAlarm;
        n->alarm_option = 0;
        n->repeat = 0;
        SetDeadline(n, todo_sably_deadline_date(t->today, TODO_DEADLINE_DAYS), TODO_DEADLINE_HOUR, 0);
        return AskNoteId(t);
    case TODO_OP_DONE:
        n->todo_state = TODO_DONE;
        n->type = TODO_NOTE_TYPE;
        // The moment of completion overwrites the deadline, so the old one is lost. That is why
        // marking undone below computes a fresh default deadline rather than restoring the former
        // one.
        SetDeadline(n, t->today, t->now.hours, t->now.minutes);
        n->alarm_option = 0;
        n->alarm_lead = kNoAlarm;
        return Write(t);
    case TODO_OP_UNDONE:
        n->todo_state = TODO_NOT_DONE;
        SetDeadline(n, todo_sably_deadline_date(t->today, TODO_DEADLINE_DAYS), TODO_DEADLINE_HOUR, 0);
        return Write(t);
    default: return End(t, TODO_EXIT_LEFT);
    }
}

void AskNoteId(T* t) {
    cldr_note_id_req r{};
    r.message = CLDR_NOTE_ID_REQ;
    r.category = TODO_CLASS;
    t->g.state = TODO_W_NOTE_ID;
    if (!SendTo(t, CLDR_RESOURCE, cldr_kmf_note_id_req_pack(CLDR_NOTE_ID_REQ, &r))) {
        Trace("note id request not sent");
        End(t, TODO_EXIT_LEFT);
    }
}

// Gives the new record its id before any text is entered, so a full memory or a full class is
// reported now and not after the user has typed. The note then leads back to the list menu or the
// list, whichever New was chosen from.
void NoteIdReply(T* t, const std::uint8_t* p) {
    cldr_note_id_resp r{};
    if (!cldr_kmf_note_id_resp_unpack(p, &r)) {
        Trace("an unreadable note id reply: taken as a failure");
        r.status = CLDR_STATUS_FAILED;
    }
    if (r.status == CLDR_STATUS_DONE) {
        t->todo->note_id = r.note_id;
        t->todo->icon = TODO_ICON;
        std::memset(t->text, 0, TODO_TEXT_UNITS * sizeof(ucs2_char));
        t->text_from = t->from;
        return OpenTextEditor(t);
    }
    if (r.status == CLDR_STATUS_MEMORY_FULL || r.status == CLDR_STATUS_CLASS_FULL)
        return Note(t, true, TODO_T_NOT_SAVED, t->from == TODO_FROM_LIST_MENU ? K_LIST_MENU : K_LIST);
    End(t, TODO_EXIT_LEFT);
}

// ---- The text ----

std::uint32_t Units(const ucs2_char* s, std::uint32_t cap) {
    // Counts up to the terminator or the cap, whichever comes first, so text without a terminator
    // is not read past cap. A null pointer gives 0. A text of "abc" gives 3 with cap 10 and 2 with
    // cap 2.
    std::uint32_t n = 0;
    while (s && n < cap && s[n]) ++n;
    return n;
}

// The editor works directly on t->text, which keeps its contents between calls. Coming back from
// the phonebook or the cancelled priority list therefore shows what was typed before. The buffer
// must stay allocated while the editor is open.
void OpenTextEditor(T* t) {
    if (!t->text) t->text = SM_AllocZeroed<ucs2_char>(TODO_TEXT_UNITS);
    if (!t->text) return End(t, TODO_EXIT_LEFT);
    EditDelegStart& r = t->text_request;
    r = EditDelegStart{};
    r.label = TEXT_ID(TODO_T_SUBJECT);
    r.reserved0 = TEXT_ID(TODO_T_SUBJECT);
    r.text = t->text;
    r.title_present = TEXT_ID(TODO_T_ENTER);
    r.title_empty = TEXT_ID(TODO_T_ENTER);
    r.options[0] = TEXT_ID(TODO_T_SAVE);
    r.options[1] = TEXT_ID(TODO_T_SEARCH);
    r.option_count = 2;
    r.maximum = TODO_TEXT_MAX;
    r.edit_mode = 2;
    r.counter_kind = EDIT_COUNTER_REMAINING;
    r.options_at_start = 0xFF;
    r.input_type = 2;
    r.attr_c05b = 1, r.attr_c05c = 1, r.attr_c05d = 1;
    t->text_editor = edit_delegApplication_create(0, t);
    if (!t->text_editor) {
        // Unlike the other children, a missing editor does not lead to the busy note, which would
        // drop the typed text. The timer brings TimerExpired back here, and this repeats until an
        // editor can be created or something else ends the application.
        Trace("no text editor: tried again shortly");
        t->g.state = TODO_W_RETRY;
        GenApp_StartTimer(&t->g, kRetryTicks, kTimerRetry);
        return;
    }
    t->g.state = TODO_W_TEXT;
    ooc_send1(t->text_editor, EDIT_DELEG_START, ooc_ptr(&t->text_request));
}

// The pointer is cleared and the editor's caller removed before the terminate event is sent, which
// cuts the link back to this object first. Does nothing when no editor is open.
void CloseTextEditor(T* t) {
    void* editor = t->text_editor;
    t->text_editor = nullptr;
    if (editor) {
        DialogFrame_Of(editor)->caller = nullptr;
        ooc_send0(editor, DLG_TERMINATE);
    }
}

void OpenPriorityList(T* t);

void TextAccepted(T* t) {
    t->text[TODO_TEXT_MAX] = 0;
    if (t->op == TODO_OP_NEW) return OpenPriorityList(t);
    // A new text for a stored to-do: it replaces the subject.
    CldrNote* n = t->todo;
    SM_Free(n->subject);
    n->subject_length = 0;
    const std::uint32_t units = Units(t->text, TODO_TEXT_MAX);
    // An emptied text stores no subject and a length of 0. Otherwise one zeroed unit extra serves
    // as terminator: 5 units allocate 6, copy 5 and set the length to 5.
    if (units) {
        n->subject = SM_AllocZeroed<ucs2_char>(units + 1);
        if (!n->subject) return End(t, TODO_EXIT_LEFT);
        std::memcpy(n->subject, t->text, units * sizeof(ucs2_char));
        n->subject_length = static_cast<std::uint16_t>(units);
    }
    Write(t);
}

// Cancelling a new to-do returns to where New was chosen. Its record and text stay allocated and
// are replaced by the next NewTodo or released at the end. Cancelling a changed text leaves the
// stored to-do as it was.
void TextBack(T* t) {
    if (t->op == TODO_OP_NEW) return t->text_from == TODO_FROM_LIST_MENU ? ListMenu(t) : OpenList(t);
    OpenViewer(t);
}

// Reached by the editor's second option, after the editor was closed. If no fetch can be created
// the editor simply opens again with the same text.
void StartFetch(T* t) {
    MfetchStart& f = t->fetch_request;
    f = MfetchStart{};
    f.browse_kind = 0xFE;
    f.unused2 = 0xFFFF;
    f.number_mode = 1;
    f.browse_byte = 1;
    f.keep_data = 1;
    f.browse_values[0] = TEXT_ID(TODO_T_PHONEBOOK);
    f.browse_values[1] = TEXT_ID(TODO_T_OK);
    f.browse_values[2] = TEXT_ID(TODO_T_BACK);
    t->fetch = mfetchApplication_create(0, t);
    if (!t->fetch) {
        Trace("the phonebook fetch is busy: the text editor again");
        return OpenTextEditor(t);
    }
    t->g.state = TODO_W_FETCH;
    ooc_send1(t->fetch, MFETCH_START_REQ, ooc_ptr(&t->fetch_request));
}

// The fetched contact's name (field 7, its text from byte 6): at most
// `cap` units into `out`; the units the name has up to cap + 1, or -1
// without a name field.
int FetchedName(MfetchResult* r, ucs2_char* out, std::uint32_t cap) {
    // out must hold cap + 1 units, because the terminator can land at index cap. It is emptied
    // first, so even a return of -1 leaves a valid empty string.
    out[0] = 0;
    if (!r->contact_data) return -1;
    kmf_sb_node* first = kmf_sb_seq_first(r->contact_data);
    kmf_sb_node* f = kmf_sb_find_first(first, 7);
    if (!f) return -1;
    const std::uint8_t* b = kmf_sb_bytes(f);
    std::uint16_t length = kmf_sb_length_field(b);
    const std::uint16_t size = kmf_sb_table_size(7);
    // A length of 0 or one beyond the table's size for field 7 is replaced by that size, which
    // bounds the loop below.
    if (length == 0 || length > size) length = size;
    std::uint32_t i = 0;
    // The loop runs one unit past cap to notice a longer name. Length 12 gives offsets 6, 8 and
    // 10, hence three units. With cap 3 a four-unit name stores three, and i ends at 4, which
    // tells the caller it did not fit.
    for (unsigned at = 6; at + 1 < length && i <= cap; at += 2, ++i) {
        ucs2_char c;
        // Copied bytewise because nothing guarantees that this position in the field is aligned
        // for a 16-bit unit.
        std::memcpy(&c, b + at, 2);
        if (!c) break;
        if (i < cap) out[i] = c;
    }
    out[i < cap ? i : cap] = 0;
    return static_cast<int>(i);
}

// The result record belongs to this function, which releases the contact data before the block
// that points to it. The name has to be copied out before that.
void FetchResult(T* t, MfetchResult* r) {
    t->fetch = nullptr;
    // A missing record gets a value just above MFETCH_ERROR, so it fails the test at the end and
    // finishes the application.
    const std::uint32_t kind = r ? r->kind : MFETCH_ERROR + 1;
    if (kind == MFETCH_CHOSEN || kind == MFETCH_CHOSEN_2) {
        t->fetched_name = SM_AllocZeroed<ucs2_char>(TODO_TEXT_MAX + 1);
        if (t->fetched_name) {
            // A name replaces the text; one longer than a to-do's text
            // leaves it empty.
            const int units = FetchedName(r, t->fetched_name, TODO_TEXT_MAX);
            // A contact without a name field gives -1 and leaves the typed text alone; a failed
            // allocation has the same effect.
            if (units >= 0) {
                std::memset(t->text, 0, TODO_TEXT_UNITS * sizeof(ucs2_char));
                if (units <= TODO_TEXT_MAX)
                    std::memcpy(t->text, t->fetched_name, static_cast<std::uint32_t>(units) * sizeof(ucs2_char));
            }
        }
        SM_Free(t->fetched_name);
    }
    if (r) {
        kmf_sb_seq_free(r->contact_data);
        os_block_dealloc(r);
    }
    // Cancelled, or the fetch's own error note shown: the text unchanged.
    if (kind <= MFETCH_ERROR) return OpenTextEditor(t);
    End(t, TODO_EXIT_LEFT);
}

void EditText(T* t, std::uint8_t from) {
    t->op = TODO_OP_RETEXT;
    t->from = from;
    t->text_from = from;
    cldr_note_check_req r{};
    r.message = CLDR_NOTE_CHECK_REQ;
    r.note_id = t->selected_id;
    t->g.state = TODO_W_CHECK;
    if (!SendTo(t, CLDR_RESOURCE, cldr_kmf_note_check_req_pack(CLDR_NOTE_CHECK_REQ, &r))) {
        Trace("note check not sent");
        End(t, TODO_EXIT_LEFT);
    }
}

void CheckReply(T* t, const std::uint8_t* p) {
    cldr_note_check_resp r{};
    if (!cldr_kmf_note_check_resp_unpack(p, &r)) {
        Trace("an unreadable note check reply: taken as a failure");
        r.status = CLDR_STATUS_FAILED;
    }
    if (r.status == CLDR_STATUS_DONE) {
        SM_Free(t->text);
        t->text = SM_AllocZeroed<ucs2_char>(TODO_TEXT_UNITS);
        if (!t->text || !t->todo) return End(t, TODO_EXIT_LEFT);
        // Limited both by the stored length and by the editor's maximum, and Units also stops at
        // an earlier terminator. The zeroed buffer supplies the end of the text.
        const std::uint32_t length = std::min<std::uint32_t>(t->todo->subject_length, TODO_TEXT_MAX);
        const std::uint32_t units = Units(t->todo->subject, length);
        if (units) std::memcpy(t->text, t->todo->subject, units * sizeof(ucs2_char));
        return OpenTextEditor(t);
    }
    if (r.status == CLDR_STATUS_MEMORY_FULL || r.status == CLDR_STATUS_CLASS_FULL) return OpenViewer(t);
    // The to-do is gone (or the server failed): nothing to edit, the list.
    std::fprintf(stderr, "todo_sably : note check status %u: the list\n", r.status);
    // Clears the selection so that the list does not look for an id that may no longer exist.
    t->selected_id = 0;
    OpenList(t);
}

// ---- The priority ----

void OpenPriorityList(T* t) {
    OptListDelegStart& p = t->options_request;
    std::memset(&p, 0, sizeof p);
    // Positions 0, 1 and 2 mean high, normal and low. Icons, texts and the two conversion
    // functions at the end must keep this order, because only the position comes back as the
    // choice.
    p.icons[0] = TODO_ICON_HIGH;
    p.icons[1] = TODO_ICON_NORMAL;
    p.icons[2] = TODO_ICON_LOW;
    p.items[0] = TEXT_ID(TODO_T_HIGH);
    p.items[1] = TEXT_ID(TODO_T_NORMAL);
    p.items[2] = TEXT_ID(TODO_T_LOW);
    p.title = TEXT_ID(TODO_T_PRIORITY_TITLE);
    p.texts[0] = TEXT_ID(TODO_T_SELECT);
    p.texts[1] = TEXT_ID(TODO_T_BACK);
    p.flags = OPT_FLAG_ICONS;
    p.selected = todo_sably_index_of_priority(t->todo ? t->todo->priority : TODO_PRIORITY_NORMAL);
    p.count = 3;
    t->options = opt_delegApplication_create(0, t);
    if (!t->options) return Busy(t, "options list");
    t->g.state = TODO_W_OPT;
    ooc_send1(t->options, OPT_DELEG_START, ooc_ptr(&p));
}

void SetPriority(T* t) {
    t->op = TODO_OP_PRIORITY;
    OpenPriorityList(t);
}

// The list has gone: cancelled, left or an item chosen.
void PriorityListGone(T* t, std::uint8_t how) {
    t->options = nullptr;
    if (how == TODO_W_OPT_LEFT) return End(t, TODO_EXIT_LEFT);
    std::uint8_t priority = 0;
    // A position outside 0 to 2 is handled like a cancel, so no undefined priority reaches the
    // record.
    if (how == TODO_W_OPT_CHOSEN && !todo_sably_priority_of_index(t->chosen_index, &priority)) {
        std::fprintf(stderr, "todo_sably : *OptionListIndex == PRIORITY_LOW failed (index %u)\n", t->chosen_index);
        how = TODO_W_OPT_CANCELLED;
    }
    if (how == TODO_W_OPT_CANCELLED) {
        // While creating, cancelling goes one step back to the text, which is still in t->text,
        // and not out of the whole operation.
        if (t->op == TODO_OP_NEW) return OpenTextEditor(t);
        return TodoMenu(t);
    }
    CldrNote* n = t->todo;
    if (t->op == TODO_OP_NEW) {
        n->priority = priority;
        SM_Free(n->subject);
        n->subject_length = 0;
        const ucs2_char* text = t->text;
        std::uint32_t units = Units(text, TODO_TEXT_MAX);
        // A new to-do is not saved with an empty subject: a fixed text in the current language
        // stands in, cut to the same maximum. Changing a stored to-do's text in TextAccepted does
        // allow an empty one.
        if (!units) {
            text = text_get(TEXT_ID(TODO_T_EMPTY_SUBJECT), text_current_language);
            units = Units(text, TODO_TEXT_MAX);
        }
        if (units) {
            n->subject = SM_AllocZeroed<ucs2_char>(units + 1);
            if (!n->subject) return End(t, TODO_EXIT_LEFT);
            std::memcpy(n->subject, text, units * sizeof(ucs2_char));
            n->subject_length = static_cast<std::uint16_t>(units);
        }
        return Write(t);
    }
    // Choosing the priority it already has skips the write but shows the same confirmation.
    if (n->priority == priority) return Note(t, false, TODO_T_PRIORITY_SET, K_VIEWER);
    n->priority = priority;
    Write(t);
}

// ---- The deadline ----

void StartDeadline(T* t) {
    // The date is edited by the note editor, which reports the outcome itself; no Write follows
    // here. It is given the note id and not the record, so the viewer opened afterwards has to
    // fetch the new deadline itself.
    t->op = TODO_OP_DEADLINE;
    t->editor_request = CldrMakenoteStart{};
    t->editor_request.mode = CLDR_MAKENOTE_ADD_DATE;
    t->editor_request.note_id = t->todo ? t->todo->note_id : t->selected_id;
    t->editor_report = CldrMakenoteReport{};
    t->editor = cldr_makenoteApplication_create(0, t);
    if (!t->editor) return Busy(t, "note editor");
    t->g.state = TODO_W_DEADLINE_REPORT;
    ooc_send1(t->editor, CLDR_NOTE_EDIT_START, ooc_ptr(&t->editor_request));
}

// Saved and busy both show a note and then the viewer; cancelled returns to the to-do menu without
// a note. An unknown result finishes the application.
void DeadlineEnded(T* t) {
    t->editor = nullptr;
    switch (t->editor_report.result) {
    case CLDR_MAKENOTE_SAVED: return Note(t, false, TODO_T_DEADLINE_SAVED, K_VIEWER);
    case CLDR_MAKENOTE_CANCELLED: return TodoMenu(t);
    case CLDR_MAKENOTE_BUSY: return Note(t, true, TODO_T_NOT_SAVED, K_VIEWER);
    default: return End(t, TODO_EXIT_LEFT);
    }
}

// ---- Writing ----

void Write(T* t) {
    t->todo->transaction = 0;
    t->todo->category = TODO_CLASS;
    t->g.state = TODO_W_WRITE;
    ++t->writes;
    if (!SendTo(t, CLDR_RESOURCE, cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, t->todo))) {
        Trace("note write not sent");
        End(t, TODO_EXIT_LEFT);
    }
}

void WriteReply(T* t, const std::uint8_t* p) {
    cldr_note_write_resp r{};
    if (!cldr_kmf_note_write_resp_unpack(p, &r)) {
        Trace("an unreadable note write reply: taken as a failure");
        r.status = CLDR_STATUS_FAILED;
    }
    if (r.status == CLDR_STATUS_DONE) {
        t->selected_id = t->todo->note_id;
        std::uint16_t text = TODO_T_SAVED;
        if (t->op == TODO_OP_PRIORITY) text = TODO_T_PRIORITY_SET;
        else if (t->op == TODO_OP_DONE) text = TODO_T_MARKED_DONE;
        else if (t->op == TODO_OP_UNDONE) text = TODO_T_MARKED_UNDONE;
        return Note(t, false, text, t->op == TODO_OP_NEW ? K_LIST : AfterDone(t));
    }
    if (r.status == CLDR_STATUS_MEMORY_FULL || r.status == CLDR_STATUS_CLASS_FULL) {
        // The to-do was not stored, so its id must not stay selected.
        t->selected_id = 0;
        return Note(t, true, TODO_T_NOT_SAVED, K_LIST);
    }
    End(t, TODO_EXIT_LEFT);
}

// ---- Deleting ----

void Ask(T* t, std::uint16_t question) {
    // The caller has to set op beforehand: the answer carries only yes or no, and Answered looks
    // at op to see what was asked.
    ConfqDelegQuestion& q = t->query_request;
    std::memset(&q, 0, sizeof q);
    q.question = TEXT_ID(question);
    t->query = confq_delegApplication_create(0, t);
    if (!t->query) return Busy(t, "confirmation query");
    t->g.state = TODO_W_QUERY;
    ooc_send1(t->query, CONFQ_DELEG_QUESTION, ooc_ptr(&q));
}

void AskDelete(T* t) {
    t->op = TODO_OP_DELETE;
    Ask(t, TODO_T_DELETE_QUESTION);
}

void AskDeleteDone(T* t) {
    t->op = TODO_OP_DELETE_DONE;
    Ask(t, TODO_T_DELETE_DONE_QUESTION);
}

// 1 confirms, 2 declines, anything else finishes the application. Declining returns to the menu
// the deletion was chosen from, with nothing sent.
void Answered(T* t, OocWord answer) {
    t->query = nullptr;
    t->answer = static_cast<std::uint8_t>(answer);
    if (answer == 2) return t->from == TODO_FROM_TODO_MENU ? TodoMenu(t) : ListMenu(t);
    if (answer != 1) return End(t, TODO_EXIT_LEFT);
    if (t->op == TODO_OP_DELETE) {
        cldr_note_delete_req r{};
        r.message = CLDR_NOTE_DELETE_REQ;
        // The loaded record is preferred over the selection, so the to-do deleted is the one that
        // was read before the question.
        r.note_id = t->todo ? t->todo->note_id : t->selected_id;
        r.reserved8 = t->todo ? t->todo->reserved8 : 0;
        t->g.state = TODO_W_DELETE;
        if (!SendTo(t, CLDR_RESOURCE, cldr_kmf_note_delete_req_pack(CLDR_NOTE_DELETE_REQ, &r))) {
            Trace("delete not sent");
            End(t, TODO_EXIT_LEFT);
        }
        return;
    }
    cldr_old_notes_delete_req r{};
    r.message = CLDR_OLD_NOTES_DELETE_REQ;
    r.type_mask = 0xFFFF;
    r.reserved4 = t->done_value;
    r.days = 0;
    r.category = TODO_CLASS;
    t->g.state = TODO_W_DELETE_DONE;
    if (!SendTo(t, CLDR_RESOURCE, cldr_kmf_old_notes_delete_req_pack(CLDR_OLD_NOTES_DELETE_REQ, &r))) {
        Trace("done to-dos delete not sent");
        End(t, TODO_EXIT_LEFT);
    }
}

void DeleteReply(T* t, const std::uint8_t* p) {
    cldr_note_delete_resp r{};
    if (!cldr_kmf_note_delete_resp_unpack(p, &r)) r.status = CLDR_STATUS_FAILED;
    if (r.status != CLDR_STATUS_DONE) return End(t, TODO_EXIT_LEFT);
    t->selected_id = 0;
    // Moves the selection to the entry before the deleted one: 4 becomes 3. At 0 it stays, since
    // an unsigned index would wrap to a huge value.
    if (t->selected_index) --t->selected_index;
    Note(t, false, TODO_T_DELETED, K_LIST);
}

void DeleteDoneReply(T* t, const std::uint8_t* p) {
    cldr_old_notes_delete_resp r{};
    if (!cldr_kmf_old_notes_delete_resp_unpack(p, &r)) r.status = CLDR_STATUS_FAILED;
    if (r.status == CLDR_STATUS_DONE) return Note(t, false, TODO_T_DONE_DELETED, K_LIST);
    // Nothing was removed, so no confirmation is shown and the list menu opens again, asking anew
    // whether done to-dos exist.
    if (r.status == CLDR_STATUS_NOTHING_DELETED || r.status == 10) return ListMenu(t);
    End(t, TODO_EXIT_LEFT);
}

// ---- Sending and the copy ----

void StartSending(T* t) {
    SM_Free(t->send_dates);
    t->send_dates = SM_AllocZeroed<CldrSendDateBlock>();
    // Both blocks are passed to the sender by address, so they stay allocated until SendResult
    // arrives. That is why the dates are released there and not after the send.
    if (!t->send_dates || !t->todo) return End(t, TODO_EXIT_LEFT);
    t->send_dates->marker = 255;
    t->sender = cldr_sendApplication_create(0, t);
    if (!t->sender) {
        SM_Free(t->send_dates);
        return Note(t, true, TODO_T_BUSY, K_LIST);
    }
    t->g.state = TODO_W_SEND;
    ooc_send2(t->sender, CLDR_SEND_START, ooc_ptr(t->todo), ooc_ptr(t->send_dates));
}

// 1 returns to where sending was chosen and 2 finishes the application. Any other value continues
// as after a successful operation, without a note.
void SendResult(T* t, OocWord result) {
    t->sender = nullptr;
    t->send_result = static_cast<std::uint32_t>(result);
    SM_Free(t->send_dates);
    if (result == 1) return BackToOrigin(t);
    if (result == 2) return End(t, TODO_EXIT_LEFT);
    Continue(t, AfterDone(t));
}

// Fills a read record from the to-do so that the same conversion as in ReadReply can build the new
// write record. Alarm, icon and type get values of their own; date, priority, done state and texts
// are taken over.
void StartCopy(T* t) {
    cldr_note_write_req_free(&t->calendar_copy);
    // The copy: the to-do's fields and texts as a fresh record.
    CldrNoteRead as_read{};
    const CldrNote* n = t->todo;
    as_read.category = n->category;
    as_read.reserved4 = n->note_id;
    as_read.note_id = n->reserved8;
    as_read.alarm_lead = kNoAlarm;
    as_read.icon = 0;
    as_read.alarm_option = 0;
    as_read.type = TODO_COPY_TYPE;
    as_read.start_year = n->start_year, as_read.start_month = n->start_month, as_read.start_day = n->start_day;
    as_read.start_hour = n->start_hour, as_read.start_minute = n->start_minute;
    as_read.end_year = n->end_year, as_read.end_month = n->end_month, as_read.end_day = n->end_day;
    as_read.end_hour = n->end_hour, as_read.end_minute = n->end_minute;
    as_read.repeat = n->repeat;
    as_read.birth_year = n->birth_year;
    as_read.priority = n->priority;
    as_read.todo_state = n->todo_state;
    as_read.text1 = n->text1, as_read.text1_length = n->text1_length;
    as_read.subject = n->subject, as_read.subject_length = n->subject_length;
    as_read.number = n->number, as_read.number_length = n->number_length;
    as_read.block = n->block, as_read.block_length = n->block_length;
    t->calendar_copy = cldr_note_read_to_write_req(&as_read);
    if (!t->calendar_copy) return End(t, TODO_EXIT_LEFT);
    t->copy_result = 0;
    t->copy_mode = 0;
    t->copy = cldr_copytoApplication_create(0, t);
    if (!t->copy) {
        cldr_note_write_req_free(&t->calendar_copy);
        return Busy(t, "copy to the calendar");
    }
    t->g.state = TODO_W_COPY;
    // Record and mode are passed by address and must outlive the copy; CopyEnded releases the
    // record once the child has closed.
    ooc_send2(t->copy, CLDR_COPY_START, ooc_ptr(t->calendar_copy), ooc_ptr(&t->copy_mode));
}

void CopyEnded(T* t) {
    t->copy = nullptr;
    cldr_note_write_req_free(&t->calendar_copy);
    if (t->copy_result == CLDR_COPY_DONE) return Continue(t, AfterDone(t));
    if (t->copy_result == CLDR_COPY_CANCELLED) return BackToOrigin(t);
    End(t, TODO_EXIT_LEFT);
}

// ---- Handlers ----

bool In(T* t, std::uint8_t wait) { return t->g.state == wait; }

// Acts only in the state that Dispatch sets, so a repeated start event cannot restart a running
// application.
OocWord StartEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    T* t = Self(o);
    if (In(t, TODO_W_START)) Start(t);
    return 0;
}

// The first half of a pair used by most children here: the result is copied, as its record may not
// outlast the event, and the wait code advances. The matching ended event then does the work. A
// second result is ignored because the wait code has moved on.
OocWord RtcResultEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    T* t = Self(o);
    if (!In(t, TODO_W_RTC)) return 0;
    if (const auto* r = ooc_as<const RtcDelegResultRecord>(a1)) t->rtc_result = *r;
    t->g.state = TODO_W_RTC_ENDED;
    return 0;
}

OocWord RtcEndedEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    T* t = Self(o);
    if (!In(t, TODO_W_RTC_ENDED)) return 0;
    t->rtc = nullptr;
    if (t->rtc_result.status == RTC_STATUS_DONE) OpenList(t);
    else End(t, TODO_EXIT_LEFT);
    return 0;
}

OocWord EditorReportEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    T* t = Self(o);
    if (!In(t, TODO_W_DEADLINE_REPORT)) return 0;
    if (const auto* r = ooc_as<const CldrMakenoteReport>(a1)) t->editor_report = *r;
    t->g.state = TODO_W_DEADLINE_ENDED;
    return 0;
}

OocWord EditorEndedEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    T* t = Self(o);
    if (In(t, TODO_W_DEADLINE_ENDED)) DeadlineEnded(t);
    return 0;
}

OocWord TextOptionEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    T* t = Self(o);
    if (!In(t, TODO_W_TEXT)) return 0;
    t->text_option = static_cast<std::uint8_t>(a1);
    // Leaves the text wait code before closing the editor, so an ended event caused by the closing
    // is not taken for the user's cancel or accept.
    t->g.state = TODO_W_NONE;
    CloseTextEditor(t);
    // Option 0 is Save and the other one is the phonebook search, in the order OpenTextEditor
    // lists them.
    if (t->text_option == 0) TextAccepted(t);
    else StartFetch(t);
    return 0;
}

// The editor ended by itself, so its pointer is dropped without a terminate event. Options chosen
// while it is open come through TextOptionEv instead.
OocWord TextEndedEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    T* t = Self(o);
    if (!In(t, TODO_W_TEXT)) return 0;
    t->text_editor = nullptr;
    t->text_result = static_cast<std::uint8_t>(a1);
    t->g.state = TODO_W_NONE;
    if (t->text_result == EDIT_END_CANCEL) TextBack(t);
    else if (t->text_result == EDIT_END_ACCEPT || t->text_result == EDIT_END_ACCEPT_2) TextAccepted(t);
    else End(t, TODO_EXIT_LEFT);
    return 0;
}

OocWord ListResultEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    T* t = Self(o);
    if (!In(t, TODO_W_LIST)) return 0;
    if (const auto* r = ooc_as<const NoteListResult>(a1)) t->list_result = *r;
    t->g.state = TODO_W_LIST_ENDED;
    return 0;
}

OocWord ListEndedEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    T* t = Self(o);
    if (In(t, TODO_W_LIST_ENDED)) ListEnded(t);
    return 0;
}

OocWord OptBackEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    T* t = Self(o);
    if (In(t, TODO_W_OPT)) t->g.state = TODO_W_OPT_CANCELLED;
    return 0;
}

OocWord OptKeyEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    T* t = Self(o);
    if (In(t, TODO_W_OPT)) t->g.state = TODO_W_OPT_LEFT;
    return 0;
}

OocWord OptChosenEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    T* t = Self(o);
    if (!In(t, TODO_W_OPT)) return 0;
    t->chosen_index = static_cast<std::uint8_t>(a1);
    t->g.state = TODO_W_OPT_CHOSEN;
    return 0;
}

OocWord OptGoneEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    T* t = Self(o);
    const std::uint8_t w = t->g.state;
    if (w == TODO_W_OPT_CANCELLED || w == TODO_W_OPT_LEFT || w == TODO_W_OPT_CHOSEN) PriorityListGone(t, w);
    return 0;
}

OocWord ViewResultEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    T* t = Self(o);
    if (!In(t, TODO_W_VIEW)) return 0;
    if (const auto* r = ooc_as<const NoteViewResult>(a1)) t->view_result = *r;
    t->g.state = TODO_W_VIEW_ENDED;
    return 0;
}

OocWord ViewEndedEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    T* t = Self(o);
    if (In(t, TODO_W_VIEW_ENDED)) ViewerEnded(t);
    return 0;
}

OocWord AnswerEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    T* t = Self(o);
    if (In(t, TODO_W_QUERY)) Answered(t, a1);
    return 0;
}

OocWord CopyResultEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    T* t = Self(o);
    if (!In(t, TODO_W_COPY)) return 0;
    const auto* r = ooc_as<const std::uint32_t>(a1);
    // A missing result counts as a failed copy, which makes CopyEnded finish the application.
    t->copy_result = r ? *r : CLDR_COPY_FAILED;
    t->g.state = TODO_W_COPY_ENDED;
    return 0;
}

OocWord CopyEndedEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    T* t = Self(o);
    if (In(t, TODO_W_COPY_ENDED)) CopyEnded(t);
    return 0;
}

OocWord FetchEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    T* t = Self(o);
    auto* r = ooc_as<MfetchResult>(a1);
    // The record is released even when nobody waits for it, since the receiver owns it; returning
    // early would leak the contact data.
    if (!In(t, TODO_W_FETCH)) {
        if (r) {
            kmf_sb_seq_free(r->contact_data);
            os_block_dealloc(r);
        }
        return 0;
    }
    FetchResult(t, r);
    return 0;
}

OocWord SendResultEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    T* t = Self(o);
    if (In(t, TODO_W_SEND)) SendResult(t, a1);
    return 0;
}

OocWord NotifiedEv(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    T* t = Self(o);
    if (static_cast<std::uint16_t>(a1) != kNoteEnded || !In(t, TODO_W_NOTE)) return 0;
    t->note_end[0] = static_cast<std::uint8_t>(a2);
    t->note_end[1] = static_cast<std::uint8_t>(a3);
    // Popped before the outcome is examined, so each push in Note is matched even if the note
    // ended abnormally. Only the pair 2 and 0 counts as a normal close.
    const std::uint16_t next = GenApp_Pop(&t->g);
    if (a2 == 2 && a3 == 0) Continue(t, next);
    else End(t, TODO_EXIT_LEFT);
    return 0;
}

// Takes the menu query event that MessageInEv sends to this object and answers nothing.
OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// Menu server item state: byte 5 = 8, the menu has closed.
OocWord MenuStateEv(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    T* t = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    if (!p || kmf_payload_available(p) < 6 || p[5] != kMenuClosed) return 0;
    // Closed after a choice: MenuClosed carries it out. The item waits until now so that the next
    // panel does not open while the menu is still there.
    if (t->menu_state == TODO_MENU_CLOSING && In(t, TODO_W_MENU_CLOSING)) return MenuClosed(t), 0;
    // The menu closed with no choice reported first, so no step is left to continue with and the
    // application finishes.
    if ((t->menu_state == TODO_MENU_LIST && In(t, TODO_W_LIST_MENU)) ||
        (t->menu_state == TODO_MENU_TODO && In(t, TODO_W_TODO_MENU)))
        End(t, TODO_EXIT_LEFT);
    return 0;
}

// Stores the choice and tells the menu server it is done; the action follows in MenuStateEv. The
// item comes high byte first: 0x01 and 0x2C give 300. Once the state is closing, further choices
// are dropped.
void MenuChosen(T* t, const std::uint8_t* p, std::uint32_t n) {
    if (n < 5) {
        Trace("a short menu item event: dropped");
        return;
    }
    const bool list = t->menu_state == TODO_MENU_LIST && In(t, TODO_W_LIST_MENU);
    const bool todo = t->menu_state == TODO_MENU_TODO && In(t, TODO_W_TODO_MENU);
    if (!list && !todo) return;
    t->menu_item = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
    t->menu_cancel = p[4];
    t->menu_kind = t->menu_state;
    if (!SendTo(t, kMenuResource, Bytes({0, kMenuDone, 0, 0}))) Trace("menu server message 6 not sent");
    t->menu_state = TODO_MENU_CLOSING;
    t->g.state = TODO_W_MENU_CLOSING;
}

OocWord MessageInEv(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    T* t = Self(o);
    // The key holds the resource in its high byte and the message in the low one: 0x190B is the
    // time resource's answer to a read. Each reply is used only in the wait code of its own
    // request, so a late one is dropped.
    const auto key = static_cast<std::uint16_t>(a3);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    const std::uint8_t resource = static_cast<std::uint8_t>(key >> 8);
    const std::uint8_t msg = static_cast<std::uint8_t>(key);
    if (p && n >= 2) {
        if (resource == CLDR_RESOURCE) {
            switch (msg) {
            case CLDR_NOTE_WRITE_RESP: if (In(t, TODO_W_WRITE)) WriteReply(t, p); break;
            case CLDR_NOTE_DELETE_RESP: if (In(t, TODO_W_DELETE)) DeleteReply(t, p); break;
            case CLDR_NOTE_READ_RESP: if (In(t, TODO_W_READ)) ReadReply(t, p); break;
            case CLDR_OLD_NOTES_DELETE_RESP: if (In(t, TODO_W_DELETE_DONE)) DeleteDoneReply(t, p); break;
            case CLDR_NOTE_ID_RESP: if (In(t, TODO_W_NOTE_ID)) NoteIdReply(t, p); break;
            case CLDR_NOTE_CHECK_RESP: if (In(t, TODO_W_CHECK)) CheckReply(t, p); break;
            case CLDR_TODO_NEXT_RESP: if (In(t, TODO_W_TODO_NEXT)) TodoNextReply(t, p); break;
            default: break;
            }
        } else if (resource == kTimeResource && msg == kTimeReadResp) {
            if (In(t, TODO_W_TIME)) TimeReply(t, p);
        } else if (resource == kMenuResource) {
            if (msg == kMenuChosen) MenuChosen(t, p, n);
            else if (msg == kMenuQuery && n >= 6 && p[5] == 1) ooc_send2(t, TODO_MENU_QUERY, 0, ooc_ptr(p));
            else if (msg == kMenuStateMsg) ooc_send2(t, TODO_MENU_STATE, 0, ooc_ptr(p));
        }
    }
    // Every message is passed on to the base class, handled or not, after the payload has been
    // read.
    return ooc_send_super(&todo_sablyApplication_Class, o, id, a1, a2, a3);
}

// ---- The skeleton's hooks ----

void Dispatch(GenApp* a, std::uint16_t event, OocWord, OocWord, OocWord) {
    if (event == GEN_APP_OWN_EVENTS + 2) a->state = TODO_W_START;
}

void TimerExpired(GenApp* a, std::uint8_t purpose) {
    T* t = Self(a);
    // The wait code is checked as well, so an expiry that arrives after the application has moved
    // on does not open a second editor.
    if (purpose == kTimerRetry && In(t, TODO_W_RETRY)) OpenTextEditor(t);
}

void Freeing(GenApp* a) {
    T* t = Self(a);
    FreeRecords(t);
    if (g_live == t) g_live = nullptr;
}

// Declared ahead because the definitions form a circle: Construct needs kKind, kKind names the
// class, and the class names the event table that holds Construct.
extern const GenAppKind kKind;

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    g_live = Self(o);
    return GenApp_Construct(o, &kKind, a1, a2, a3);
}

// Maps events to handlers; the entry with a null handler ends the table. A child with both a
// result and an ended event needs both entries, or its step would wait forever.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, MessageInEv},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, NotifiedEv},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {CM_TIMER_EXPIRY, GenApp_TimerExpired},
    {TODO_START, StartEv},
    {RTC_DELEGATE_RESULT, RtcResultEv},
    {RTC_DELEGATE_ENDED, RtcEndedEv},
    {CLDR_NOTE_EDIT_RESULT, EditorReportEv},
    {CLDR_NOTE_EDIT_ENDED, EditorEndedEv},
    {EDIT_DELEG_OPTION, TextOptionEv},
    {EDIT_DELEG_ENDED, TextEndedEv},
    {NOTELIST_RESULT, ListResultEv},
    {NOTELIST_ENDED, ListEndedEv},
    {OPT_DELEG_BACK, OptBackEv},
    {OPT_DELEG_KEY, OptKeyEv},
    {OPT_DELEG_CHOSEN, OptChosenEv},
    {OPT_DELEG_GONE, OptGoneEv},
    {NOTE_VIEW_RESULT, ViewResultEv},
    {NOTE_VIEW_ENDED, ViewEndedEv},
    {CONFQ_DELEG_ANSWER, AnswerEv},
    {CLDR_COPY_RESULT, CopyResultEv},
    {CLDR_COPY_CLOSED, CopyEndedEv},
    {MFETCH_RESULT, FetchEv},
    {CLDR_SEND_RESULT, SendResultEv},
    {TODO_MENU_QUERY, Nothing},
    {TODO_MENU_STATE, MenuStateEv},
    {0, nullptr}};

// The entries are positional, so the order must match GenAppKind. The skeleton finds the
// continuation stack by its offset and calls Dispatch, TimerExpired and Freeing as hooks.
const GenAppKind kKind = {&todo_sablyApplication_Class,
                          &g_single,
                          offsetof(T, stack),
                          6,
                          true,
                          nullptr,
                          GEN_APP_OWN_EVENTS + 2,
                          SM_PANEL_OPEN_RELEASABLE,
                          Dispatch,
                          nullptr,
                          nullptr,
                          TimerExpired,
                          Freeing};

}  // namespace

const OocClass todo_sablyApplication_Class = {&todo_sablyApplication_Class, &PanelApp_Class, kEvents, 1, sizeof(T),
                                              "todo_sablyApplication"};

void* todo_sablyApplication_create(unsigned long object, void* owner) {
    // The object number is cut to 16 bits before it reaches the skeleton.
    return GenApp_Create(&kKind, static_cast<std::uint16_t>(object), owner);
}

void todo_sablyApplication_start(std::uint16_t object) { todo_sablyApplication_create(object, nullptr); }

// Null before the first construction and again after the live object has been freed, so callers
// must test it.
todo_sablyApplication* todo_sably_current() { return g_live; }

time_date todo_sably_deadline_date(const time_date& today, std::uint32_t days) {
    // Tries the full distance first and then one day less each time, down to today itself. With
    // days 3 it adds 259200, 172800, 86400 and 0 seconds until a date is valid. Each round starts
    // from today, so a failed attempt leaves no trace. Above 49710 days the product would overflow
    // 32 bits.
    for (std::uint32_t d = days + 1; d-- > 0;) {
        time_date date = today;
        time_date_add_days(&date, d * 86400u);
        if (time_date_is_valid(&date)) return date;
    }
    // Not even today passed the validity test; it is returned unchanged, so the caller has to
    // supply a valid date if it needs one back.
    return today;
}

bool todo_sably_priority_of_index(std::uint8_t index, std::uint8_t* priority) {
    switch (index) {
    case 0: *priority = TODO_PRIORITY_HIGH; return true;
    case 1: *priority = TODO_PRIORITY_NORMAL; return true;
    case 2: *priority = TODO_PRIORITY_LOW; return true;
    // The output is left untouched here, so callers must look at the return value before using it.
    default: return false;
    }
}

std::uint8_t todo_sably_index_of_priority(std::uint8_t priority) {
    if (priority == TODO_PRIORITY_HIGH) return 0;
    if (priority == TODO_PRIORITY_LOW) return 2;
    // The reverse of the function above, except that an unknown priority also gives position 1, so
    // the list opens on normal instead of failing.
    return 1;
}
