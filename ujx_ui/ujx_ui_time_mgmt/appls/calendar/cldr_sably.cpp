// cldr_sablyApplication: the start-up date question, the time server's
// classes, the month view, the day's note list, the viewer, the editor,
// the day and month options, the note operations (delete, repeat, send),
// going to a date and the settings, and the end sequence that releases the
// classes and restores the date-settings byte.
#include "cldr_sably.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "cldr_fields.h"
#include "cldr_makenote.h"
#include "cldr_month.h"
#include "cldr_msg.h"
#include "cldr_notelist.h"
#include "cldr_sably_internal.h"
#include "cldr_send.h"
#include "cldr_viewnote.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "confq_deleg.h"
#include "dialog_frame.h"
#include "kmf_msg.h"
#include "multipart_deleg.h"
#include "note_panels.h"
#include "opt_app.h"
#include "os_mem.h"
#include "rtc_deleg.h"
#include "text.h"
#include "time_text.h"
#include "vcs_cal_msg.h"

namespace {

using A = cldr_sablyApplication;
// The cast relies on the GenApp being at the very start of the application object.
A* Self(GenApp* g) { return reinterpret_cast<A*>(g); }

// Handed to the shared GenApp code through kKind; nothing in this code reads it.
bool g_single = false;
// Set when the object is constructed and cleared in Freeing; cldr_sably_current returns it.
A* g_live = nullptr;

// Dispatch takes these next to real event ids. MessageIn and PanelNotified translate what they get
// into the second and third, and kKind names kEvWait, which Dispatch answers by entering the start
// state.
enum : std::uint16_t { kEvWait = 1, kEvMessage, kEvPanel };

constexpr std::uint8_t kTimeResource = 0x19, kMenuResource = 0x18;
// A registration and its answer at the time server. Registering and unregistering share this pair,
// so the answer alone does not tell which of the two it belongs to.
constexpr std::uint8_t kClassReg = 0x0C, kClassRegResp = 0x0D;
constexpr std::uint8_t kRegister = 1, kUnregister = 2;

// Text ids.
enum : std::uint16_t {
    T_SELECT = 2776, T_BACK = 2731, T_OPTIONS_TITLE = 1558, T_OK = 2765,
    T_SOFT_SHORTCUT = 2746,
    // These ids are both the texts of the options and their commands: OpenList keeps them in
    // list_ids, and RunDayItem and RunMonthItem switch on them.
    T_VIEW = 1646, T_NEW = 1608, T_EDIT = 1591, T_MOVE = 1614, T_COPY = 1581, T_DELETE = 1587,
    T_REPEAT = 1627, T_SEND = 1628, T_GOTO = 1602, T_SETTINGS = 1636, T_TODO = 241, T_DAY_NOTES = 1639,
    T_VIEW_SOFT = 2768,
};

void Trace(const char* what) { std::fprintf(stderr, "CLDR_SABLY : %s\n", what); }

// ---- Messages ----

bool Send(A* a, std::uint8_t resource, std::uint8_t* m) {
    // A null message counts as not sent, so a failed allocation or packing takes the same way out
    // as a refused send, and callers need a single test.
    if (!m) return false;
    return CM_ComMgr_SendToResource(resource, a, m) == 0;
}

// Builds a short message from plain bytes, with the message id in the second. The result is null
// when no memory is left, which Send accepts.
std::uint8_t* Bytes(std::initializer_list<std::uint8_t> bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint16_t>(bytes.size()));
    if (m) std::memcpy(m, bytes.begin(), bytes.size());
    return m;
}

// The end of the menu function: the menu server closes the menus. It takes
// the request in the four bytes of an item request (two are refused).
void MenuDone(A* a) {
    std::uint8_t* m = Bytes({0, 0x06, 0, 0});
    // The -1 stands for a failed allocation, so both failures are reported alike. Leaving the
    // calendar does not depend on this message.
    const int cc = m ? CM_ComMgr_SendToResource(kMenuResource, a, m) : -1;
    if (cc != 0) std::fprintf(stderr, "CLDR_SABLY : menu server message 0x06 not sent (%d)\n", cc);
}

// ---- Date settings byte ----

void DateByteWrite(std::uint8_t value) {
    std::uint8_t bytes[5] = {};
    // The setting is read, changed in one byte and written back, so the other four bytes keep
    // their values. When the read fails nothing is written, as the rest would be unknown.
    if (date_format_setting_read(bytes) != 0) return;
    bytes[3] = value;
    date_format_setting_write(bytes);
}

void ClockFormatRead(A* a) {
    std::uint8_t formats[3] = {TIME_CLOCK_DEFAULT, DATE_ORDER_DEFAULT, DATE_SEP_SLASH};
    if (time_format_setting_read(formats) != 0) {
        // A failed read may already have touched the array, so the defaults are put in again
        // instead of being trusted to have survived.
        formats[0] = TIME_CLOCK_DEFAULT;
        formats[1] = DATE_ORDER_DEFAULT;
        formats[2] = DATE_SEP_SLASH;
    }
    a->clock_format = formats[0];
    a->date_order = formats[1];
    a->date_separator = formats[2];
}

// ---- Ending ----

void FreeRecords(A* a) {
    // Runs several times on the way out: in EndSequence, in Report and again in Freeing. That
    // works as long as each pointer is null once its record is freed.
    cldr_note_read_resp_free(&a->read);
    cldr_note_write_req_free(&a->write);
    cldr_note_write_req_free(&a->send_note);
    SM_Free(a->query_text);
    SM_Free(a->query_time);
    SM_Free(a->send_dates);
}

void Report(A* a) {
    std::fprintf(stderr, "CLDR_SABLY : exit %u in state %u\n", a->exit_code, a->g.state);
    // The state is noted before GenApp_Finish. The owner gets the address of exit_code, which
    // therefore has to be a field and not a local.
    a->state_before_end = a->g.state;
    FreeRecords(a);
    GenApp_Finish(&a->g, CLDR_SABLY_EXIT, ooc_ptr(&a->exit_code));
}

// Before any registration: the exit code to the owner and the end.
void EndAtOnce(A* a, std::uint32_t code) {
    // Does not touch the date byte: it is first set to 0 after both registrations have been
    // answered, so on this early way out there is nothing to restore.
    a->exit_code = code;
    Report(a);
}

// The last step of the end sequence. Everything that goes through EndSequence must arrive here, or
// the date byte would stay at the calendar's value.
void EndStep3(A* a) {
    DateByteWrite(a->saved_date_byte);
    Report(a);
}

void Unregister4(A* a) {
    // Set before sending, since Message accepts a class reply in the two class states alone and
    // cldr_sably_class_reply tells the classes apart by it.
    a->g.state = CLDR_SABLY_ST_CLASS4;
    if (!Send(a, kTimeResource, Bytes({0, kClassReg, 4, kUnregister}))) {
        Trace("class 4 unregistration not sent");
        EndStep3(a);
    }
}

// The way out once registration has begun: unregister class 2, then class 4 if it was registered,
// restore the date byte, report. Each step waits for the reply to the one before, and
// cldr_sably_class_reply carries the sequence on.
void EndSequence(A* a, std::uint32_t code) {
    a->exit_code = code;
    // Marks the class replies from here on as answers to unregistering; without it
    // cldr_sably_class_reply would take them for the start and open the month view.
    a->entry = 1;
    FreeRecords(a);
    a->g.state = CLDR_SABLY_ST_CLASS2;
    // When the request is not sent no reply will come, so the next step is taken here directly.
    if (!Send(a, kTimeResource, Bytes({0, kClassReg, 2, kUnregister}))) {
        Trace("class 2 unregistration not sent");
        if (a->class4_registered) return Unregister4(a);
        EndStep3(a);
    }
}

// ---- Notes ----

enum : std::uint8_t {
    // Where AfterNote goes on once the note has closed.
    AFTER_NONE, AFTER_NOTE_LIST, AFTER_VIEWER, AFTER_NOTE_SCREEN, AFTER_EDITOR_BACK, AFTER_SETTINGS,
};

void ShowNote(A* a, bool error, std::uint16_t text, std::uint8_t after) {
    a->after_note = after;
    // The first word is the length of the attribute list: three words for a plain note, five for
    // an error, which takes in the two zero words behind the text.
    a->note_block[0] = error ? 5 : 3;
    a->note_block[1] = attr_long(ATTR_TEXT);
    a->note_block[2] = static_cast<AttrWord>(ooc_ptr(TEXT_ID(text)));
    a->note_block[3] = a->note_block[4] = 0;
    a->note_text = text;
    // Panel listens for the closing of the note in this state alone. The block handed over is a
    // field, because the panel gets its address.
    a->g.state = CLDR_SABLY_ST_NOTE;
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(error ? &NOTE_WARNING : &NOTE_WAIT), ooc_ptr(a->note_block), 0);
}

// ---- Screens ----

void OpenMonth(A* a, bool clear_byte);
// Declared ahead because the screens open one another in a circle: the list opens the viewer, the
// viewer its options, and the options lead back to the list.
void OpenNoteList(A* a);
void OpenViewer(A* a);
void OpenEditor(A* a, std::uint32_t mode, std::uint8_t from);
void OpenDayOptions(A* a, std::uint8_t highlight);
void OpenMonthOptions(A* a, std::uint8_t highlight);
void OpenSettings(A* a, std::uint8_t highlight);
void AfterNote(A* a);

void NoteScreen(A* a) {
    // The origin was noted when the day options were opened, so the user returns to the screen the
    // options were called from.
    if (a->origin == CLDR_SABLY_FROM_VIEWER) return OpenViewer(a);
    OpenNoteList(a);
}

void OpenMonth(A* a, bool clear_byte) {
    if (clear_byte) DateByteWrite(0);
    // The month view is the calendar's base screen, so when it cannot be created there is nothing
    // to fall back to and the calendar ends.
    a->month = monthviewApplication_create(0, a);
    if (!a->month) {
        Trace("no month view");
        return EndSequence(a, CLDR_SABLY_EXIT_END);
    }
    // The request is a field since the view gets its address. Its last value is the soft key's
    // text, which differs when the calendar was started by a shortcut.
    a->month_request = MonthViewStart{a->date.year, a->date.month, a->date.day,
                                      a->start.shortcut ? static_cast<std::uint32_t>(T_SOFT_SHORTCUT) : T_BACK};
    a->g.state = CLDR_SABLY_ST_MONTH;
    ooc_send(a->month, MONTHVIEW_START, ooc_ptr(&a->month_request), 0, 0);
}

void MonthEnded(A* a) {
    a->month = nullptr;
    const MonthViewResult& r = a->month_result;
    // Taken over for each action, so the note list and the options work on the day the cursor
    // stood on. The note id is cleared, as it belonged to the day before.
    a->date = time_date{r.year, r.month, r.day};
    a->note_id = 0;
    switch (r.action) {
    case MONTHVIEW_SELECT: return OpenNoteList(a);
    case MONTHVIEW_BACK: return EndSequence(a, CLDR_SABLY_EXIT_BACK);
    case MONTHVIEW_OPTIONS: return OpenMonthOptions(a, 0);
    // Any other result leaves the calendar altogether and therefore closes the menus too, which
    // Back does not.
    default: MenuDone(a); return EndSequence(a, CLDR_SABLY_EXIT_END);
    }
}

void NoteListEnded(A* a);

void OpenNoteList(A* a) {
    a->notelist = cldr_notelistApplication_create(0, a);
    // The note id and position tell the list where to put the focus; 0 for both starts at the top.
    // The last two values are sort order 1 and class 0, the calendar notes.
    a->list_request = NoteListStart{a->note_id, a->note_index, a->date.year, a->date.month, a->date.day, 1, 0};
    if (!a->notelist) {
        // Held by another application: as its Back.
        Trace("no note list: taken as its back");
        // The made-up result carries the current day, so NoteListEnded opens the month view on the
        // day that was to be listed.
        a->list_result = NoteListResult{};
        a->list_result.code = NOTELIST_BACK;
        a->list_result.year = a->date.year, a->list_result.month = a->date.month, a->list_result.day = a->date.day;
        return NoteListEnded(a);
    }
    a->g.state = CLDR_SABLY_ST_LIST;
    ooc_send(a->notelist, NOTELIST_START, ooc_ptr(&a->list_request), 0, 0);
}

void NoteListEnded(A* a) {
    a->notelist = nullptr;
    const NoteListResult& r = a->list_result;
    switch (r.code) {
    case NOTELIST_SELECTED:
        // The user may have stepped to another day inside the list, so the day comes from the
        // result and not from the request.
        a->date = time_date{r.year, r.month, r.day};
        // A selection without a note id is the entry for a new note and leads to the editor
        // instead of the viewer.
        if (r.note_id) {
            a->note_id = r.note_id;
            a->note_index = r.position;
            return OpenViewer(a);
        }
        a->note_id = 0;
        a->note_index = 0;
        return OpenEditor(a, CLDR_MAKENOTE_NEW, CLDR_SABLY_FROM_LIST);
    case NOTELIST_OPTIONS:
        a->note_id = r.note_id;
        // On a day without notes the position means nothing, so it is set to 0 along with the id.
        a->note_index = r.note_id ? r.position : 0;
        a->date = time_date{r.year, r.month, r.day};
        // Decides which items DayItems offers and where NoteScreen returns to later.
        a->origin = CLDR_SABLY_FROM_LIST;
        return OpenDayOptions(a, 0);
    case NOTELIST_BACK:
        a->date = time_date{r.year, r.month, r.day};
        return OpenMonth(a, true);
    default: return EndSequence(a, CLDR_SABLY_EXIT_END);
    }
}

void ViewerEnded(A* a);

void OpenViewer(A* a) {
    a->viewer = cldr_viewnoteApplication_create(0, a);
    if (!a->viewer) {
        // Held by another application (the calendar alarm): as its Back.
        Trace("no note viewer: taken as its back");
        // Keeps the note's id and position, so ViewerEnded writes the same values back and the
        // focus is not lost.
        a->view_result = NoteViewResult{a->note_id, a->note_index, 0, 0, NOTE_VIEW_BACK};
        return ViewerEnded(a);
    }
    // The year is in the lower 16 bits, the month above it and the day on top: 9 March 2005
    // becomes 0x090307D5.
    const std::uint32_t packed = a->date.year | static_cast<std::uint32_t>(a->date.month) << 16 |
                                 static_cast<std::uint32_t>(a->date.day) << 24;
    std::memset(a->view_date_text, 0, sizeof a->view_date_text);
    // Written into a field, since the request below points to this text and the viewer reads it
    // after this function has returned.
    date_text_format(packed, a->view_date_text, a->date_order, a->date_separator);
    NoteViewDay& r = a->view_request;
    std::memset(&r, 0, sizeof r);
    r.note_id = a->note_id;
    r.category = 0;
    r.year = a->date.year, r.month = a->date.month, r.day = a->date.day;
    r.title = a->view_date_text;
    r.flags = 11;
    r.order = 1;
    r.second_soft_key = TEXT_ID(T_VIEW_SOFT);
    a->g.state = CLDR_SABLY_ST_VIEW;
    ooc_send(a->viewer, NOTE_VIEW_DAY, ooc_ptr(&r), 0, 0);
}

void ViewerEnded(A* a) {
    a->viewer = nullptr;
    const NoteViewResult& r = a->view_result;
    // The viewer can move on to other notes, so its last note becomes the current one whatever the
    // result; options, editor and list then work on that note.
    a->note_id = r.note_id;
    a->note_index = r.position;
    switch (r.result) {
    case 0: return OpenEditor(a, CLDR_MAKENOTE_EDIT, CLDR_SABLY_FROM_VIEWER);
    case 1: a->origin = CLDR_SABLY_FROM_VIEWER; return OpenDayOptions(a, 0);
    case 2:
    case 4:
    case 5: return OpenNoteList(a);
    default: return EndSequence(a, CLDR_SABLY_EXIT_END);
    }
}

void EditorEnded(A* a);

void OpenEditor(A* a, std::uint32_t mode, std::uint8_t from) {
    // Both are kept for the end of the editor: the mode picks the text of the note shown, and the
    // origin picks the screen that follows.
    a->editor_mode = mode;
    a->editor_from = from;
    DateByteWrite(0);
    a->editor = cldr_makenoteApplication_create(0, a);
    if (!a->editor) {
        Trace("no note editor: taken as its back");
        // A made-up cancelled report, so EditorEnded goes through EditorBack to the screen the
        // editor was called from.
        a->edit_result = CldrMakenoteReport{mode, 0, 0, 0, 0, CLDR_MAKENOTE_CANCELLED, 0};
        return EditorEnded(a);
    }
    a->edit_request = CldrMakenoteStart{mode, a->note_id, a->date.year, a->date.month, a->date.day};
    a->g.state = CLDR_SABLY_ST_EDIT;
    ooc_send(a->editor, CLDR_NOTE_EDIT_START, ooc_ptr(&a->edit_request), 0, 0);
}

// Where the editor was started from, on Back.
void EditorBack(A* a) {
    switch (a->editor_from) {
    case CLDR_SABLY_FROM_LIST: return OpenNoteList(a);
    case CLDR_SABLY_FROM_VIEWER: return OpenViewer(a);
    // list_index still holds the item that started the editor, so the options come back with that
    // item highlighted.
    case CLDR_SABLY_FROM_DAY_OPTIONS: return OpenDayOptions(a, a->list_index);
    default: return OpenMonthOptions(a, a->list_index);
    }
}

void EditorEnded(A* a) {
    a->editor = nullptr;
    const CldrMakenoteReport& r = a->edit_result;
    switch (r.result) {
    case CLDR_MAKENOTE_SAVED: {
        std::uint16_t text = 0;
        if (a->editor_mode == CLDR_MAKENOTE_MOVE) text = 1623;
        else if (a->editor_mode == CLDR_MAKENOTE_COPY) text = 1620;
        else if (a->editor_mode == CLDR_MAKENOTE_NEW || a->editor_mode == CLDR_MAKENOTE_EDIT) text = 1624;
        // A mode without a text of its own shows no note and goes back as if cancelled.
        if (!text) return EditorBack(a);
        // Day and id come from the report: after a move or a copy the note is on another day, and
        // a new note has its id only now.
        a->date = time_date{r.year, r.month, r.day};
        a->note_id = r.note_id;
        // From the day options NoteScreen decides by origin. Started from the list or the month
        // options, the editor is followed by the list of the day on which the note was saved.
        std::uint8_t after = AFTER_NOTE_SCREEN;
        if (a->editor_from == CLDR_SABLY_FROM_LIST || a->editor_from == CLDR_SABLY_FROM_MONTH_OPTIONS)
            after = AFTER_NOTE_LIST;
        else if (a->editor_from == CLDR_SABLY_FROM_VIEWER)
            after = AFTER_VIEWER;
        return ShowNote(a, false, text, after);
    }
    case CLDR_MAKENOTE_CANCELLED:
    case CLDR_MAKENOTE_NO_FIELDS: return EditorBack(a);
    // After these two errors the user goes back to where the editor was started, not into the
    // editor itself.
    case CLDR_MAKENOTE_BUSY: return ShowNote(a, true, 1612, AFTER_EDITOR_BACK);
    case CLDR_MAKENOTE_FULL: return ShowNote(a, true, 1617, AFTER_EDITOR_BACK);
    default: return EndSequence(a, CLDR_SABLY_EXIT_END);
    }
}

// ---- Options lists ----

void OpenList(A* a, std::uint8_t kind, std::uint16_t title, const std::uint16_t* ids, std::uint8_t count,
              std::uint8_t highlight) {
    OptListDelegStart* p = &a->options_block;
    std::memset(p, 0, sizeof *p);
    a->list_kind = kind;
    a->list_count = count;
    for (unsigned i = 0; i < count; ++i) {
        // The options list answers with an index, so the ids are kept beside the texts for Chosen
        // to look up. The longest list handed in has the 11 items of DayItems.
        a->list_ids[i] = ids[i];
        p->items[i] = TEXT_ID(ids[i]);
    }
    p->title = TEXT_ID(title);
    p->texts[0] = TEXT_ID(T_SELECT);
    p->texts[1] = TEXT_ID(T_BACK);
    p->count = count;
    // A highlight past the end selects the first item, for instance when the list has become
    // shorter than it was.
    p->selected = highlight < count ? highlight : 0;
    a->options = opt_delegApplication_create(0, a);
    if (!a->options) {
        // Held elsewhere: as its Back.
        Trace("no options list: taken as its back");
        // This state is what makes cldr_sably_list_gone take the Back branch; list_kind is set
        // already, so Back knows which list is meant.
        a->g.state = CLDR_SABLY_ST_OPT_BACK;
        return cldr_sably_list_gone(a);
    }
    a->g.state = CLDR_SABLY_ST_OPT;
    ooc_send(a->options, OPT_DELEG_START, ooc_ptr(p), 0, 0);
}

// Picks one of three menus: the viewer's, the one for a day without a note, or the full one of the
// list. Returns the number of ids written, at most 11.
std::uint8_t DayItems(const A* a, std::uint16_t* ids) {
    static const std::uint16_t kViewer[] = {T_EDIT, T_DELETE, T_MOVE, T_REPEAT, T_SEND, T_COPY, T_SETTINGS, T_TODO};
    static const std::uint16_t kEmpty[] = {T_NEW, T_GOTO, T_SETTINGS, T_TODO};
    static const std::uint16_t kList[] = {T_VIEW, T_NEW,  T_DELETE, T_EDIT, T_MOVE,     T_REPEAT,
                                          T_GOTO, T_SEND, T_COPY,   T_SETTINGS, T_TODO};
    // The note the options are for: the viewer may have browsed away from
    // the note picked in the list, so its own result names the type then.
    const std::uint16_t type = a->origin == CLDR_SABLY_FROM_VIEWER ? a->view_result.type : a->list_result.type;
    const bool birthday = type == CLDR_TYPE_BIRTHDAY;
    const std::uint16_t* from = kList;
    unsigned n = std::size(kList);
    if (a->origin == CLDR_SABLY_FROM_VIEWER) {
        from = kViewer;
        n = std::size(kViewer);
    } else if (!a->note_id) {
        from = kEmpty;
        n = std::size(kEmpty);
    }
    std::uint8_t count = 0;
    for (unsigned i = 0; i < n; ++i) {
        // A birthday offers no repeat, so the list's 11 items become 10 and the viewer's 8 become
        // 7. Positions shift with that, which is why callers go by the ids.
        if (from[i] == T_REPEAT && (birthday || (a->origin != CLDR_SABLY_FROM_VIEWER && !a->note_id))) continue;
        ids[count++] = from[i];
    }
    return count;
}

void OpenDayOptions(A* a, std::uint8_t highlight) {
    std::uint16_t ids[16];
    const std::uint8_t n = DayItems(a, ids);
    // Back from the settings, which highlights the settings item again. Its place varies: 9 in the
    // full list, 8 for a birthday, 6 in the viewer's menu and 2 on a day without a note.
    if (a->entry == 4) {
        for (std::uint8_t i = 0; i < n; ++i)
            if (ids[i] == T_SETTINGS) highlight = i;
    }
    // Used once: cleared here so that the next opening keeps the highlight its caller passes.
    a->entry = 0;
    OpenList(a, CLDR_SABLY_LIST_DAY, T_OPTIONS_TITLE, ids, n, highlight);
}

void OpenMonthOptions(A* a, std::uint8_t highlight) {
    static const std::uint16_t kIds[] = {T_DAY_NOTES, T_NEW, T_GOTO, T_SETTINGS, T_TODO};
    // This menu is fixed, so the settings item is at index 3 each time.
    if (a->entry == 4) highlight = 3;
    a->entry = 0;
    OpenList(a, CLDR_SABLY_LIST_MONTH, T_OPTIONS_TITLE, kIds, std::size(kIds), highlight);
}

// ---- The note operations ----

constexpr std::uint16_t kRepeatValues[6] = {0, 24, 168, 336, 0xFFFE, 0xFFFF};

void ReadNote(A* a, std::uint8_t op) {
    // Delete, repeat and send start with the same read; cldr_sably_read_reply uses this value to
    // know how to go on.
    a->operation = op;
    cldr_note_read_resp_free(&a->read);
    cldr_note_read_req r{};
    r.transaction = 0;
    r.message = CLDR_NOTE_READ_REQ;
    r.note_id = a->note_id;
    // The note is asked for by its id; the date fields are filled with ones and not with the day
    // shown.
    r.year = 0xFFFF, r.month = 0xFF, r.day = 0xFF;
    a->g.state = CLDR_SABLY_ST_READ;
    if (!Send(a, CLDR_RESOURCE, cldr_kmf_note_read_req_pack(CLDR_NOTE_READ_REQ, &r))) {
        Trace("note read not sent");
        // A null reply goes through the handler's failure branch, so each operation has its way
        // back in one place.
        return cldr_sably_read_reply(a, nullptr);
    }
}

// Accepts six single-bit types; a combination such as 3 or another bit such as 16 is refused. Only
// the delete operation asks for this.
bool ValidType(std::uint16_t type) {
    return type == 1 || type == 2 || type == 4 || type == 8 || type == 32 || type == 512;
}

// Ends at n characters, at a zero or at a null text, and closes the string in each case. It does
// not know the size of out, so the caller has to make sure of the room.
void AppendCut(ucs2_char* out, std::uint32_t& used, const ucs2_char* s, std::uint32_t n) {
    for (std::uint32_t i = 0; s && i < n && s[i]; ++i) out[used++] = s[i];
    out[used] = 0;
}

}  // namespace

void cldr_sably_question_build(const CldrNoteRead* n, std::uint16_t current_year, std::uint8_t clock_format,
                               ucs2_char* text, ucs2_char* time_text) {
    std::uint8_t flags[SRVVCS_FIELD_FLAGS] = {};
    // The flags say which fields a note of this type has; the time, the number and the birth year
    // are used only where their flags allow it.
    srvvcs_msg_fields_init(n->type, flags);
    text[0] = 0;
    if (time_text) time_text[0] = 0;
    const bool has_alarm = n->alarm_lead != CLDR_NO_ALARM;
    // A type that has field 5 shows its time just when an alarm is set; a type without that field
    // shows it regardless. The caller may pass no time_text at all.
    if (flags[2] && (!flags[5] || has_alarm) && time_text) {
        // The hour is in the low byte and the minute in the next one: 14:30 becomes 0x1E0E.
        const std::uint32_t packed = n->start_hour | static_cast<std::uint32_t>(n->start_minute) << 8;
        ucs2_char buffer[TIME_TEXT_UNITS] = {};
        time_text_format(packed, buffer, clock_format, false, true);
        ucs2_strncat(time_text, buffer, CLDR_SABLY_QUERY_TIME_UNITS - 1);
    }
    std::uint32_t used = 0;
    AppendCut(text, used, n->subject, n->subject ? n->subject_length : 0);
    if (used > CLDR_SABLY_QUESTION_MAX) used = CLDR_SABLY_QUESTION_MAX, text[used] = 0;
    // The space takes one unit, and the test leaves room for at least one character of the number
    // after it.
    if ((flags[0] || flags[4]) && n->number && n->number_length && used + 1 < CLDR_SABLY_QUESTION_MAX) {
        text[used++] = u' ';
        text[used] = 0;
        AppendCut(text, used, n->number, std::min<std::uint32_t>(n->number_length, CLDR_SABLY_QUESTION_MAX - used));
    }
    // Six units hold the space and five digits, the most that a difference of two 16-bit years can
    // have.
    if (flags[1] && n->birth_year != 0xFFFF && CLDR_SABLY_QUESTION_MAX - used > 6) {
        text[used++] = u' ';
        text[used] = 0;
        // Signed, so a birth year after the current one gives a negative age and no digits are
        // added. 2005 with 1970 gives 35.
        const int age = static_cast<int>(current_year) - static_cast<int>(n->birth_year);
        if (age > 0) {
            char digits[12];
            std::snprintf(digits, sizeof digits, "%d", age);
            for (const char* d = digits; *d; ++d) text[used++] = static_cast<ucs2_char>(*d);
            text[used] = 0;
        }
    }
}

// Finds the item to highlight in the repeat list: 168 is at index 2. A value not in the table
// gives 0, and WriteRepeat maps an index back through the same table.
std::uint8_t cldr_sably_repeat_index(std::uint16_t repeat) {
    for (std::uint8_t i = 0; i < std::size(kRepeatValues); ++i)
        if (kRepeatValues[i] == repeat) return i;
    return 0;
}

// The inverse of the kDays table in Chosen: 7 days give index 2, which stands for 7 there. Other
// values give 0, the item "Off".
std::uint8_t cldr_sably_days_index(std::uint8_t days) {
    switch (days) {
    case 1: return 1;
    case 7: return 2;
    case 30: return 3;
    default: return 0;
    }
}

// Value 4 leaves the choice to the language: the start of text 2183 decides between 1 for Monday
// and 2 for Sunday, and other words give 3. Other values pass unchanged.
std::uint8_t cldr_sably_week_start_value(std::uint8_t value, const ucs2_char* text2183) {
    if (value != 4) return value;
    auto starts = [&](const char* w) {
        // Compares just the first six characters, so more text may follow the word. A null text
        // matches neither word and ends up as 3.
        for (unsigned i = 0; i < 6; ++i)
            if (!text2183 || text2183[i] != static_cast<ucs2_char>(w[i])) return false;
        return true;
    };
    if (starts("Monday")) return 1;
    if (starts("Sunday")) return 2;
    return 3;
}

// The inverse of the kValues table in Chosen, {3, 2, 1}: 3 is item 0, 2 is item 1, and 1 or
// anything unexpected is item 2.
std::uint8_t cldr_sably_week_start_index(std::uint8_t value) {
    if (value == 2) return 1;
    if (value == 3) return 0;
    return 2;
}

std::uint8_t cldr_sably_day_items(std::uint8_t origin, std::uint32_t note_id, std::uint16_t type, std::uint16_t* ids) {
    // A blank application serves as the argument, so the real DayItems runs without a living
    // calendar. The type goes into both results because the origin decides which one is read. The
    // caller's array needs room for 11 ids.
    cldr_sablyApplication probe{};
    probe.origin = origin;
    probe.note_id = note_id;
    probe.list_result.type = type;
    probe.view_result.type = type;
    return DayItems(&probe, ids);
}

namespace {

void Question(A* a) {
    const CldrNoteRead* n = a->read;
    // Both texts are fields, as the query block points to them while the question is shown; Answer
    // frees them.
    a->query_text = SM_AllocZeroed<ucs2_char>(CLDR_SABLY_QUERY_UNITS);
    a->query_time = SM_AllocZeroed<ucs2_char>(CLDR_SABLY_QUERY_TIME_UNITS);
    // One of the two may have been allocated; EndSequence frees it together with the note read.
    if (!a->query_text || !a->query_time) return EndSequence(a, CLDR_SABLY_EXIT_END);
    // The year of the day shown is passed, so a birthday's age is the one reached on that day and
    // not the age today.
    cldr_sably_question_build(n, a->date.year, a->clock_format, a->query_text, a->query_time);
    std::uint8_t flags[SRVVCS_FIELD_FLAGS] = {};
    srvvcs_msg_fields_init(n->type, flags);
    ConfqDelegNote& q = a->query_block;
    std::memset(&q, 0, sizeof q);
    // A repeated note gets a prompt of its own, since deleting it concerns more than a single day.
    q.prompt = TEXT_ID(n->repeat ? 1590 : 1588);
    q.first_text = a->query_time;
    q.second_text = a->query_text;
    // Key B answers 1, which deletes; key A answers 2, which goes back: the
    // labels as the keys act (the other way round the OK key kept the note
    // and Back erased it).
    q.key_b = TEXT_ID(T_OK);
    q.key_a = TEXT_ID(T_BACK);
    q.icons[0] = n->icon;
    q.icons[1] = n->alarm_lead != CLDR_NO_ALARM ? 0x8000005Bu : 0;
    // The repeat icon needs both a repeat value and a type that has the field; 0 leaves the place
    // empty.
    q.icons[2] = n->repeat && flags[8] ? 0x80000060u : 0;
    a->query = confq_delegApplication_create(0, a);
    if (!a->query) {
        Trace("no confirmation query: taken as its back");
        // No answer will come to free the note and the texts, so it is done here before the
        // options open again.
        FreeRecords(a);
        return OpenDayOptions(a, a->list_index);
    }
    a->g.state = CLDR_SABLY_ST_QUERY;
    ooc_send(a->query, CONFQ_DELEG_NOTE, ooc_ptr(&q), 0, 0);
}

void Answer(A* a, OocWord answer) {
    a->query = nullptr;
    a->answer = static_cast<std::uint8_t>(answer);
    // The question is over whatever the answer, so the note and the texts are freed before the
    // branches.
    cldr_note_read_resp_free(&a->read);
    SM_Free(a->query_text);
    SM_Free(a->query_time);
    if (answer == 2) return OpenDayOptions(a, a->list_index);
    // Any answer other than 1 or 2 ends the calendar without deleting.
    if (answer != 1) return EndSequence(a, CLDR_SABLY_EXIT_END);
    cldr_note_delete_req r{};
    r.transaction = 1;
    r.message = CLDR_NOTE_DELETE_REQ;
    r.note_id = a->note_id;
    // The word that cldr_sably_read_reply took from the note before the record was freed; the
    // delete request hands it back to the server.
    r.reserved8 = a->second_word;
    a->g.state = CLDR_SABLY_ST_DELETE;
    if (!Send(a, CLDR_RESOURCE, cldr_kmf_note_delete_req_pack(CLDR_NOTE_DELETE_REQ, &r))) {
        Trace("delete not sent");
        // Nothing has been deleted, and the list still shows the note, because note_id is kept.
        OpenNoteList(a);
    }
}

void OpenRepeatList(A* a) {
    static const std::uint16_t kIds[] = {1619, 1596, 1598, 1577, 1597, 1599};
    // The texts must stay in the order of kRepeatValues, since the list returns an index. The note
    // read is kept while the list is open; WriteRepeat or Back frees it.
    OpenList(a, CLDR_SABLY_LIST_REPEAT, 2015, kIds, std::size(kIds), cldr_sably_repeat_index(a->read->repeat));
}

void WriteRepeat(A* a, std::uint8_t index) {
    // Changed in the note before it is turned into a write request, so that the request carries
    // the new value. An index out of range counts as 0.
    a->read->repeat = kRepeatValues[index < 6 ? index : 0];
    cldr_note_write_req_free(&a->write);
    a->write = cldr_note_read_to_write_req(a->read);
    cldr_note_read_resp_free(&a->read);
    a->g.state = CLDR_SABLY_ST_WRITE;
    // Without a request there is no message either, and Send then takes the same failure branch as
    // for a refused send.
    std::uint8_t* m = a->write ? cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, a->write) : nullptr;
    if (!Send(a, CLDR_RESOURCE, m)) {
        Trace("write not sent");
        cldr_note_write_req_free(&a->write);
        EndSequence(a, CLDR_SABLY_EXIT_END);
    }
}

void StartSending(A* a) {
    a->sender = cldr_sendApplication_create(0, a);
    if (!a->sender) {
        // No sender is there to report a result, and SendResult is where these two are normally
        // freed.
        SM_Free(a->send_dates);
        cldr_note_write_req_free(&a->send_note);
        return ShowNote(a, true, 1629, AFTER_NOTE_SCREEN);
    }
    a->g.state = CLDR_SABLY_ST_SEND;
    // The sender works on the calendar's own request and dates, which therefore stay allocated
    // until it reports its result.
    ooc_send(a->sender, CLDR_SEND_START, ooc_ptr(a->send_note), ooc_ptr(a->send_dates), 0);
}

void SendResult(A* a, OocWord result) {
    // Cleared first: the sender is finished, and EndChildren must not send it a terminate event
    // later.
    a->sender = nullptr;
    a->send_result = static_cast<std::uint32_t>(result);
    cldr_note_write_req_free(&a->send_note);
    SM_Free(a->send_dates);
    if (result == 1) return OpenDayOptions(a, a->list_index);
    if (result == 2) return EndSequence(a, CLDR_SABLY_EXIT_END);
    NoteScreen(a);
}

void OpenDateEntry(A* a) {
    multipart_date_req& r = a->date_request;
    std::memset(&r, 0, sizeof r);
    r.texts = MultipartTexts{TEXT_ID(1582), TEXT_ID(2010), TEXT_ID(T_OK), TEXT_ID(T_BACK)};
    // Starts from the date taken at the start of the calendar and limited to the end of 2101, not
    // from the day being shown.
    r.year = a->entry_date.year, r.month = a->entry_date.month, r.day = a->entry_date.day;
    r.date_format = 1;
    a->date_entry = multipart_delegApplication_create(0, a);
    if (!a->date_entry) {
        Trace("no date entry: taken as its back");
        a->date_result = multipart_date_resp{0, 0, 0, MULTIPART_BACK};
        return cldr_sably_date_entered(a);
    }
    a->g.state = CLDR_SABLY_ST_DATE;
    ooc_send(a->date_entry, MULTIPART_DELEG_DATE_REQ, ooc_ptr(&r), 0, 0);
}

void RunDelegate(A* a, std::uint8_t op, const RtcDelegStart& r) {
    a->rtc_op = op;
    // The request is copied into the object, because the caller's record is a local and the
    // delegate gets an address.
    a->rtc_request = r;
    a->rtc = rtc_delegApplication_create(0, a);
    if (!a->rtc) {
        Trace("no date and time delegate");
        // At the start nothing has been registered yet, so the end sequence with its
        // unregistrations is not used.
        if (op == CLDR_SABLY_RTC_START) return EndAtOnce(a, CLDR_SABLY_EXIT_END);
        return EndSequence(a, CLDR_SABLY_EXIT_END);
    }
    a->rtc_result = RtcDelegResultRecord{};
    // Preset so that a result event without a record ends the calendar: DelegateEnded finds
    // neither done nor back.
    a->rtc_result.status = RTC_STATUS_NOTHING;
    a->g.state = CLDR_SABLY_ST_RTC;
    ooc_send(a->rtc, RTC_DELEGATE_START, ooc_ptr(&a->rtc_request), 0, 0);
}

void AutoDeleteGet(A* a, std::uint8_t op) {
    // Tells the reply handler whether this is the read during the start or the one for the
    // settings list.
    a->operation = op;
    a->g.state = CLDR_SABLY_ST_AD_GET;
    if (!Send(a, CLDR_RESOURCE, Bytes({0, CLDR_AUTO_DELETE_GET_REQ}))) {
        Trace("auto-delete read not sent");
        if (op == CLDR_SABLY_OP_START) return EndAtOnce(a, CLDR_SABLY_EXIT_END);
        EndSequence(a, CLDR_SABLY_EXIT_END);
    }
}

void Register(A* a, std::uint8_t mask, std::uint8_t state) {
    a->g.state = state;
    if (!Send(a, kTimeResource, Bytes({0, kClassReg, mask, kRegister}))) {
        Trace("class registration not sent");
        // A failure is treated as a reply with status 0, so the start goes on to the next step and
        // class 4 is simply not noted as registered.
        cldr_sably_class_reply(a, 0);
    }
}

void ChooseSettings(A* a, std::uint8_t index) {
    a->list_index = index;
    // Kept apart from list_index, so that DelegateEnded can highlight this setting again when the
    // delegate is done.
    a->settings_index = index;
    RtcDelegStart r{};
    r.confirm = 1;
    // The cases follow the order of the ids in OpenSettings; moving an item there means moving it
    // here.
    switch (index) {
    case 0: r.operation = RTC_OP_DATE_TIME, r.entry_kind = 5; return RunDelegate(a, CLDR_SABLY_RTC_DATE, r);
    case 1: r.operation = RTC_OP_DATE_TIME, r.entry_kind = 3; return RunDelegate(a, CLDR_SABLY_RTC_TIME, r);
    case 2: r.operation = RTC_OP_DATE_ORDER; return RunDelegate(a, CLDR_SABLY_RTC_ORDER, r);
    case 3: r.operation = RTC_OP_DATE_SEPARATOR; return RunDelegate(a, CLDR_SABLY_RTC_SEPARATOR, r);
    case 4: r.operation = RTC_OP_CLOCK_FORMAT; return RunDelegate(a, CLDR_SABLY_RTC_CLOCK, r);
    case 5:
        a->g.state = CLDR_SABLY_ST_WS_GET;
        // If the week start cannot be asked for, the settings list just opens again. The
        // auto-delete read ends the calendar in that case.
        if (!Send(a, CLDR_RESOURCE, Bytes({0, CLDR_WEEK_START_GET_REQ}))) OpenSettings(a, 5);
        return;
    case 6: return AutoDeleteGet(a, CLDR_SABLY_OP_AUTO_DELETE);
    default: return OpenSettings(a, 0);
    }
}

// The Back of the settings list: the list it was opened from.
void SettingsBack(A* a) {
    // Makes the options list highlight its settings item; the day list needs this, as the 0 passed
    // below is not that item's place.
    a->entry = 4;
    if (a->settings_from == CLDR_SABLY_LIST_MONTH) return OpenMonthOptions(a, 3);
    OpenDayOptions(a, 0);
}

void RunDayItem(A* a, std::uint16_t id) {
    a->editor_from = CLDR_SABLY_FROM_DAY_OPTIONS;
    switch (id) {
    case T_VIEW: return OpenViewer(a);
    case T_NEW: return OpenEditor(a, CLDR_MAKENOTE_NEW, CLDR_SABLY_FROM_DAY_OPTIONS);
    case T_EDIT: return OpenEditor(a, CLDR_MAKENOTE_EDIT, CLDR_SABLY_FROM_DAY_OPTIONS);
    case T_MOVE: return OpenEditor(a, CLDR_MAKENOTE_MOVE, CLDR_SABLY_FROM_DAY_OPTIONS);
    case T_COPY: return OpenEditor(a, CLDR_MAKENOTE_COPY, CLDR_SABLY_FROM_DAY_OPTIONS);
    case T_DELETE: return ReadNote(a, CLDR_SABLY_OP_DELETE);
    case T_REPEAT: return ReadNote(a, CLDR_SABLY_OP_REPEAT);
    case T_SEND: return ReadNote(a, CLDR_SABLY_OP_SEND);
    // Remembered because the date entry's result is handled elsewhere: the day options lead on to
    // the note list, the month options to the month view.
    case T_GOTO: a->goto_from = CLDR_SABLY_LIST_DAY; return OpenDateEntry(a);
    case T_SETTINGS: a->settings_from = CLDR_SABLY_LIST_DAY; return OpenSettings(a, 0);
    case T_TODO: return EndSequence(a, CLDR_SABLY_EXIT_TODO);
    // Also reached with id 0, which Chosen gives for an index beyond the list.
    default: return OpenDayOptions(a, a->list_index);
    }
}

void RunMonthItem(A* a, std::uint16_t id) {
    switch (id) {
    case T_DAY_NOTES: return OpenNoteList(a);
    case T_NEW: return OpenEditor(a, CLDR_MAKENOTE_NEW, CLDR_SABLY_FROM_MONTH_OPTIONS);
    case T_GOTO: a->goto_from = CLDR_SABLY_LIST_MONTH; return OpenDateEntry(a);
    case T_SETTINGS: a->settings_from = CLDR_SABLY_LIST_MONTH; return OpenSettings(a, 0);
    case T_TODO: MenuDone(a); return EndSequence(a, CLDR_SABLY_EXIT_TODO);
    default: return OpenMonthOptions(a, a->list_index);
    }
}

void OpenSettings(A* a, std::uint8_t highlight) {
    // The order is fixed by ChooseSettings and by the indexes 5 (week start) and 6 (auto-delete),
    // which are used as plain numbers in several other functions.
    static const std::uint16_t kIds[] = {1635, 2427, 1601, 250, 2421, 1650, 1589};
    OpenList(a, CLDR_SABLY_LIST_SETTINGS, T_SETTINGS, kIds, std::size(kIds), highlight);
}

void OpenWeekList(A* a) {
    // In the order of the values 3, 2, 1 that Chosen assigns to the indexes.
    static const std::uint16_t kIds[] = {1648, 1649, 1647};
    OpenList(a, CLDR_SABLY_LIST_WEEK, 2019, kIds, std::size(kIds), cldr_sably_week_start_index(a->week_start));
}

constexpr std::uint16_t kTextAutoDeleteOff = 0xF8;

void OpenAutoDeleteList(A* a, std::uint8_t highlight) {
    // Never deleted: "Off". The note text "Note not saved" has the id the
    // entry once shared.
    static const std::uint16_t kIds[] = {kTextAutoDeleteOff, 238, 239, 1586};
    // The four items stand for 0, 1, 7 and 30 days, in the order of the kDays table in Chosen.
    OpenList(a, CLDR_SABLY_LIST_AUTO_DELETE, 2012, kIds, std::size(kIds), highlight);
}

void AfterNote(A* a) {
    switch (a->after_note) {
    case AFTER_NOTE_LIST: return OpenNoteList(a);
    case AFTER_VIEWER: return OpenViewer(a);
    case AFTER_NOTE_SCREEN: return NoteScreen(a);
    case AFTER_EDITOR_BACK: return EditorBack(a);
    // The reply handlers have set list_index to 5 or 6 by now, so the setting just changed is
    // highlighted.
    case AFTER_SETTINGS: return OpenSettings(a, a->list_index);
    default: return EndSequence(a, CLDR_SABLY_EXIT_END);
    }
}

// ---- Server replies ----

void AutoDeleteGetReply(A* a, const std::uint8_t* p) {
    cldr_auto_delete_get_resp r{};
    // A missing message, a failed unpacking and a refusal by the server all end up as a status
    // other than done, so one test covers them.
    if (!p || !cldr_kmf_auto_delete_get_resp_unpack(p, &r)) r.status = CLDR_STATUS_FAILED;
    a->ad_days = r.days;
    if (a->operation == CLDR_SABLY_OP_START) {
        if (r.status != CLDR_STATUS_DONE) return EndAtOnce(a, CLDR_SABLY_EXIT_END);
        a->list_index = cldr_sably_days_index(r.days);
        // The next step of the start: class 2 first, then class 4 from cldr_sably_class_reply,
        // then the month view.
        return Register(a, 2, CLDR_SABLY_ST_CLASS2);
    }
    if (r.status != CLDR_STATUS_DONE) return EndSequence(a, CLDR_SABLY_EXIT_END);
    OpenAutoDeleteList(a, cldr_sably_days_index(r.days));
}

void AutoDeleteSetReply(A* a, const std::uint8_t* p) {
    cldr_auto_delete_set_resp r{};
    if (!p || !cldr_kmf_auto_delete_set_resp_unpack(p, &r)) r.status = CLDR_STATUS_FAILED;
    if (r.status != CLDR_STATUS_DONE) return EndSequence(a, CLDR_SABLY_EXIT_END);
    a->list_index = 6;
    // Off, with 0 days, has a confirmation text of its own; ad_days was set by Chosen before the
    // request went out.
    ShowNote(a, false, a->ad_days ? 1538 : 222, AFTER_SETTINGS);
}

void WeekStartGetReply(A* a, const std::uint8_t* p) {
    cldr_week_start_get_resp r{};
    if (!p || !cldr_kmf_week_start_get_resp_unpack(p, &r)) r.status = CLDR_STATUS_FAILED;
    if (r.status != CLDR_STATUS_DONE) return OpenSettings(a, 5);
    // Text 2183 is fetched in the current language, since it may have to decide the value. The
    // result is 1, 2 or 3 for the values the list offers.
    a->week_start = cldr_sably_week_start_value(r.week_start, text_get(TEXT_ID(2183), text_current_language));
    OpenWeekList(a);
}

void WeekStartSetReply(A* a, const std::uint8_t* p) {
    cldr_week_start_set_resp r{};
    if (!p || !cldr_kmf_week_start_set_resp_unpack(p, &r)) r.status = CLDR_STATUS_FAILED;
    // Set before the note is shown, because AfterNote opens the settings with this highlight.
    a->list_index = 5;
    if (r.status != CLDR_STATUS_DONE) return OpenSettings(a, 5);
    const std::uint16_t text = a->week_start == 3 ? 1542 : a->week_start == 2 ? 1543 : 1541;
    ShowNote(a, false, text, AFTER_SETTINGS);
}

void DeleteReply(A* a, const std::uint8_t* p) {
    cldr_note_delete_resp r{};
    if (!p || !cldr_kmf_note_delete_resp_unpack(p, &r)) r.status = CLDR_STATUS_FAILED;
    if (r.status != CLDR_STATUS_DONE) return OpenNoteList(a);
    // The note is gone, so the list that follows must not be asked to focus it.
    a->note_id = 0;
    ShowNote(a, false, 1621, AFTER_NOTE_LIST);
}

void WriteReply(A* a, const std::uint8_t* p) {
    cldr_note_write_resp r{};
    if (!p || !cldr_kmf_note_write_resp_unpack(p, &r)) r.status = CLDR_STATUS_FAILED;
    // The request is finished with for each status; a retry would have to read the note again.
    cldr_note_write_req_free(&a->write);
    switch (r.status) {
    // The id comes from the reply, so the screen that follows works on the note as the server
    // stored it.
    case CLDR_STATUS_DONE: a->note_id = r.note_id; return ShowNote(a, false, 1624, AFTER_NOTE_SCREEN);
    case CLDR_STATUS_MEMORY_FULL:
    case CLDR_STATUS_CLASS_FULL: return ShowNote(a, true, 1612, AFTER_NOTE_SCREEN);
    case 10: return ShowNote(a, true, 1617, AFTER_NOTE_SCREEN);
    default: return EndSequence(a, CLDR_SABLY_EXIT_END);
    }
}

void Message(A* a, std::uint16_t key, const std::uint8_t* p) {
    const std::uint8_t s = a->g.state;
    // Joins resource and message id in the form in which the key arrives: 0x19 and 0x0D give
    // 0x190D.
    const auto k = [](std::uint8_t resource, std::uint8_t id) { return static_cast<std::uint16_t>(resource << 8 | id); };
    // Each reply counts just in the state that waits for it, so one that arrives after the
    // calendar has moved on is ignored.
    if (key == k(CLDR_RESOURCE, CLDR_AUTO_DELETE_GET_RESP) && s == CLDR_SABLY_ST_AD_GET) return AutoDeleteGetReply(a, p);
    if (key == k(CLDR_RESOURCE, CLDR_AUTO_DELETE_SET_RESP) && s == CLDR_SABLY_ST_AD_SET) return AutoDeleteSetReply(a, p);
    if (key == k(CLDR_RESOURCE, CLDR_NOTE_READ_RESP) && s == CLDR_SABLY_ST_READ) return cldr_sably_read_reply(a, p);
    if (key == k(CLDR_RESOURCE, CLDR_NOTE_WRITE_RESP) && s == CLDR_SABLY_ST_WRITE) return WriteReply(a, p);
    if (key == k(CLDR_RESOURCE, CLDR_NOTE_DELETE_RESP) && s == CLDR_SABLY_ST_DELETE) return DeleteReply(a, p);
    if (key == k(CLDR_RESOURCE, CLDR_WEEK_START_GET_RESP) && s == CLDR_SABLY_ST_WS_GET) return WeekStartGetReply(a, p);
    if (key == k(CLDR_RESOURCE, CLDR_WEEK_START_SET_RESP) && s == CLDR_SABLY_ST_WS_SET) return WeekStartSetReply(a, p);
    // Both classes get the same reply, so the state tells which one is meant. The status is the
    // third byte, or 0 without a message.
    if (key == k(kTimeResource, kClassRegResp) && (s == CLDR_SABLY_ST_CLASS2 || s == CLDR_SABLY_ST_CLASS4))
        return cldr_sably_class_reply(a, p ? p[2] : 0);
}

// ---- Events ----

void Start(A* a, const CldrSablyStart* s) {
    // A start without a record counts as one with all fields zero, that is, not from a shortcut.
    a->start = s ? *s : CldrSablyStart{};
    a->note_id = 0;
    a->note_index = 0;
    std::uint8_t bytes[5] = {};
    // Must happen before the first DateByteWrite(0), as EndStep3 writes this value back at the
    // end.
    if (date_format_setting_read(bytes) == 0) a->saved_date_byte = bytes[3];
    RtcDelegStart r{};
    r.operation = RTC_OP_DATE_TIME;
    r.entry_kind = 8;
    r.query_first = 1;
    RunDelegate(a, CLDR_SABLY_RTC_START, r);
}

void DelegateEnded(A* a) {
    a->rtc = nullptr;
    const RtcDelegResultRecord& r = a->rtc_result;
    // The first run belongs to the start: nothing is registered, so each failure ends at once.
    // Later runs come from the settings and return there.
    if (a->rtc_op == CLDR_SABLY_RTC_START) {
        if (r.status == RTC_STATUS_BACK) return EndAtOnce(a, CLDR_SABLY_EXIT_BACK);
        if (r.status != RTC_STATUS_DONE) return EndAtOnce(a, CLDR_SABLY_EXIT_END);
        a->date = time_date{r.year, r.month, r.day};
        a->entry_date = a->date;
        // The date entry gets a date no later than 31 December 2101, while a->date keeps the real
        // one: 5 May 2102 shows as that day in the entry only.
        if (a->entry_date.year >= 2102) a->entry_date = time_date{2101, 12, 31};
        ClockFormatRead(a);
        return AutoDeleteGet(a, CLDR_SABLY_OP_START);
    }
    // The calendar keeps its own copies of the formats for the viewer's title and the delete
    // question, so a changed setting has to be copied here.
    if (r.status == RTC_STATUS_DONE) {
        if (a->rtc_op == CLDR_SABLY_RTC_ORDER) a->date_order = r.date_order;
        if (a->rtc_op == CLDR_SABLY_RTC_SEPARATOR) a->date_separator = r.date_separator;
        if (a->rtc_op == CLDR_SABLY_RTC_CLOCK) a->clock_format = r.clock_format;
    }
    if (r.status == RTC_STATUS_DONE || r.status == RTC_STATUS_BACK) return OpenSettings(a, a->settings_index);
    EndSequence(a, CLDR_SABLY_EXIT_END);
}

void Chosen(A* a) {
    const std::uint8_t i = a->list_index;
    // An index past the list gives id 0, which no item has, and the day and month menus then open
    // again.
    const std::uint16_t id = i < a->list_count ? a->list_ids[i] : 0;
    switch (a->list_kind) {
    case CLDR_SABLY_LIST_DAY: return RunDayItem(a, id);
    case CLDR_SABLY_LIST_MONTH: return RunMonthItem(a, id);
    case CLDR_SABLY_LIST_SETTINGS: return ChooseSettings(a, i);
    case CLDR_SABLY_LIST_REPEAT: return WriteRepeat(a, i);
    case CLDR_SABLY_LIST_WEEK: {
        static const std::uint8_t kValues[3] = {3, 2, 1};
        // Kept in the object, since WeekStartSetReply chooses the confirmation text by it after
        // the request is gone.
        a->week_start = kValues[i < 3 ? i : 2];
        a->g.state = CLDR_SABLY_ST_WS_SET;
        if (!Send(a, CLDR_RESOURCE, Bytes({0, CLDR_WEEK_START_SET_REQ, a->week_start}))) OpenSettings(a, 5);
        return;
    }
    case CLDR_SABLY_LIST_AUTO_DELETE: {
        static const std::uint8_t kDays[4] = {0, 1, 7, 30};
        // The inverse of cldr_sably_days_index: index 3 is 30 days.
        a->ad_days = kDays[i < 4 ? i : 0];
        a->g.state = CLDR_SABLY_ST_AD_SET;
        if (!Send(a, CLDR_RESOURCE, Bytes({1, CLDR_AUTO_DELETE_SET_REQ, a->ad_days})))
            EndSequence(a, CLDR_SABLY_EXIT_END);
        return;
    }
    default: return EndSequence(a, CLDR_SABLY_EXIT_END);
    }
}

void Back(A* a) {
    switch (a->list_kind) {
    case CLDR_SABLY_LIST_DAY: return NoteScreen(a);
    // The date byte was already written as 0 earlier, so it is not cleared again here.
    case CLDR_SABLY_LIST_MONTH: return OpenMonth(a, false);
    case CLDR_SABLY_LIST_SETTINGS: return SettingsBack(a);
    // Back does not change list_index, so it still names the repeat item, which the day options
    // highlight. The note kept for the list is freed as no choice will use it.
    case CLDR_SABLY_LIST_REPEAT: cldr_note_read_resp_free(&a->read); return OpenDayOptions(a, a->list_index);
    case CLDR_SABLY_LIST_WEEK: return OpenSettings(a, 5);
    case CLDR_SABLY_LIST_AUTO_DELETE: a->list_index = 6; return OpenSettings(a, 6);
    default: return EndSequence(a, CLDR_SABLY_EXIT_END);
    }
}

void Panel(A* a, std::uint16_t code, OocWord v1, OocWord v2) {
    // Other notifications, and a closing that comes when no note is shown, are of no interest
    // here.
    if (code != 65 || a->g.state != CLDR_SABLY_ST_NOTE) return;
    a->close_codes[0] = static_cast<std::uint8_t>(v1);
    a->close_codes[1] = static_cast<std::uint8_t>(v2);
    // This pair of codes lets the calendar go on to the screen stored in after_note; a note closed
    // in another way ends the calendar.
    if (v1 == 2 && v2 == 0) return AfterNote(a);
    EndSequence(a, CLDR_SABLY_EXIT_END);
}

// Most child screens answer in two steps. The result event copies the record, which is valid
// during that event, and moves to an ended state; the ended event then continues. Opening the next
// screen waits for the second, when the child is gone and can be created again.
void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord x2, OocWord x3) {
    A* a = Self(g);
    const std::uint8_t s = g->state;
    switch (event) {
    case kEvWait: g->state = CLDR_SABLY_ST_START; return;
    case CLDR_SABLY_START:
        if (s == CLDR_SABLY_ST_START) Start(a, ooc_as<const CldrSablyStart>(x1));
        return;
    case RTC_DELEGATE_RESULT:
        if (s != CLDR_SABLY_ST_RTC) return;
        if (x1) a->rtc_result = *ooc_as<const RtcDelegResultRecord>(x1);
        g->state = CLDR_SABLY_ST_RTC_ENDED;
        return;
    case RTC_DELEGATE_ENDED:
        // Without a result before it the ended event is ignored, since the state is still the
        // waiting one.
        if (s == CLDR_SABLY_ST_RTC_ENDED) DelegateEnded(a);
        return;
    case MONTHVIEW_RESULT:
        if (s != CLDR_SABLY_ST_MONTH) return;
        if (x1) a->month_result = *ooc_as<const MonthViewResult>(x1);
        g->state = CLDR_SABLY_ST_MONTH_ENDED;
        return;
    case MONTHVIEW_ENDED:
        if (s == CLDR_SABLY_ST_MONTH_ENDED) MonthEnded(a);
        return;
    case NOTELIST_RESULT:
        if (s != CLDR_SABLY_ST_LIST) return;
        if (x1) a->list_result = *ooc_as<const NoteListResult>(x1);
        g->state = CLDR_SABLY_ST_LIST_ENDED;
        return;
    case NOTELIST_ENDED:
        if (s == CLDR_SABLY_ST_LIST_ENDED) NoteListEnded(a);
        return;
    case CLDR_NOTE_EDIT_RESULT:
        if (s != CLDR_SABLY_ST_EDIT) return;
        if (x1) a->edit_result = *ooc_as<const CldrMakenoteReport>(x1);
        g->state = CLDR_SABLY_ST_EDIT_ENDED;
        return;
    case CLDR_NOTE_EDIT_ENDED:
        if (s == CLDR_SABLY_ST_EDIT_ENDED) EditorEnded(a);
        return;
    case OPT_DELEG_CHOSEN:
        if (s != CLDR_SABLY_ST_OPT) return;
        a->list_index = static_cast<std::uint8_t>(x1);
        g->state = CLDR_SABLY_ST_OPT_CHOSEN;
        return;
    case OPT_DELEG_BACK:
        if (s == CLDR_SABLY_ST_OPT) g->state = CLDR_SABLY_ST_OPT_BACK;
        return;
    case OPT_DELEG_KEY:
        // The list was left by a key that is neither a choice nor Back; cldr_sably_list_gone then
        // ends the calendar.
        if (s == CLDR_SABLY_ST_OPT) g->state = CLDR_SABLY_ST_OPT_EXIT;
        return;
    case OPT_DELEG_GONE:
        if (s == CLDR_SABLY_ST_OPT_CHOSEN || s == CLDR_SABLY_ST_OPT_BACK || s == CLDR_SABLY_ST_OPT_EXIT)
            cldr_sably_list_gone(a);
        return;
    // The query, the date entry and the sender answer with one event, so the calendar goes on
    // right here.
    case CONFQ_DELEG_ANSWER:
        if (s == CLDR_SABLY_ST_QUERY) Answer(a, x1);
        return;
    case MULTIPART_DELEG_DATE_RESP:
        if (s != CLDR_SABLY_ST_DATE) return;
        // A response without a record is turned into an exit, so that an old result is not taken
        // for a new date.
        if (x1) a->date_result = *ooc_as<const multipart_date_resp>(x1);
        else a->date_result.status = MULTIPART_EXIT;
        return cldr_sably_date_entered(a);
    case CLDR_SEND_RESULT:
        if (s == CLDR_SABLY_ST_SEND) SendResult(a, x1);
        return;
    case kEvMessage: return Message(a, static_cast<std::uint16_t>(x2), ooc_as<const std::uint8_t>(x1));
    case kEvPanel: return Panel(a, static_cast<std::uint16_t>(x1), x2, x3);
    case NOTE_VIEW_RESULT:
        if (s != CLDR_SABLY_ST_VIEW) return;
        if (x1) a->view_result = *ooc_as<const NoteViewResult>(x1);
        g->state = CLDR_SABLY_ST_VIEW_ENDED;
        return;
    case NOTE_VIEW_ENDED:
        if (s == CLDR_SABLY_ST_VIEW_ENDED) ViewerEnded(a);
        return;
    default: return;
    }
}

OocWord Event(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    GenApp_Dispatch(GenApp_Of(o), id, a1, a2, a3);
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // Moves the arguments along: Dispatch gets the message as x1 and its key as x2. The superclass
    // still gets the event afterwards, unchanged.
    GenApp_Dispatch(GenApp_Of(o), kEvMessage, a2, a3);
    return ooc_send_super(&cldr_sablyApplication_Class, o, id, a1, a2, a3);
}

OocWord PanelNotified(void* o, std::uint16_t, OocWord code, OocWord v1, OocWord v2) {
    GenApp_Dispatch(GenApp_Of(o), kEvPanel, code, v1, v2);
    return 0;
}

// Ended by its owner or the framework while a step runs: the running child
// ends with it, told first that nobody hears it any more, so that nothing
// it reports later reaches the calendar that is gone.
void EndChildren(A* a) {
    // Takes the field by reference, so that the calendar's own pointer is cleared before the child
    // is told to end. Cutting the caller comes before the terminate event, because the child may
    // report while it ends.
    auto frame = [](void*& child) {
        if (auto* f = static_cast<DialogFrame*>(child)) {
            child = nullptr;
            f->caller = nullptr;
            ooc_send0(f, DLG_TERMINATE);
        }
    };
    // The same for children built on GenApp, where the link to cut is called owner.
    auto gen = [](void*& child) {
        if (auto* c = static_cast<GenApp*>(child)) {
            child = nullptr;
            c->owner = nullptr;
            ooc_send0(c, GEN_APP_TERMINATE);
        }
    };
    frame(a->options);
    frame(a->date_entry);
    gen(a->query);
    gen(a->rtc);
    gen(a->sender);
    // The month view, the note list and the viewer are ended here one by one: each has its own
    // type and its own terminate event.
    if (auto* m = static_cast<monthviewApplication*>(a->month)) {
        a->month = nullptr;
        m->owner = nullptr;
        ooc_send0(m, MONTHVIEW_TERMINATE);
    }
    if (auto* l = static_cast<cldr_notelistApplication*>(a->notelist)) {
        a->notelist = nullptr;
        l->owner = nullptr;
        ooc_send0(l, NOTELIST_TERMINATE);
    }
    if (auto* v = static_cast<cldr_viewnoteApplication*>(a->viewer)) {
        a->viewer = nullptr;
        v->owner = nullptr;
        ooc_send0(v, NOTE_VIEW_TERMINATE);
    }
    // The editor ends at once; its last word (ended) finds the calendar
    // terminating and is dropped.
    if (void* e = a->editor) {
        a->editor = nullptr;
        ooc_send0(e, CLDR_NOTE_EDIT_ABORT);
    }
}

void Freeing(GenApp* g) {
    A* a = Self(g);
    // Set first: Dispatch ignores results in this state, so an event a child still sends while
    // ending starts no new screen.
    g->state = CLDR_SABLY_ST_NONE;
    EndChildren(a);
    FreeRecords(a);
    // Compared first, so that freeing one object does not clear the pointer to another.
    if (g_live == a) g_live = nullptr;
}

// What the shared GenApp code needs to run this class. The entries go by position; the null ones
// are hooks the calendar does not use.
const GenAppKind kKind = {&cldr_sablyApplication_Class,
                          &g_single,
                          offsetof(A, stack),
                          8,
                          /*timer=*/false,
                          nullptr,
                          kEvWait,
                          SM_PANEL_OPEN_REPLACEABLE,
                          Dispatch,
                          nullptr,
                          nullptr,
                          nullptr,
                          Freeing};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    // Set before the base construction, so the object can already be found while that runs.
    g_live = static_cast<A*>(o);
    return GenApp_Construct(o, &kKind, a1, a2, a3);
}

// A child's event needs an entry here as well as a case in Dispatch; with either missing the
// calendar would wait in its state for good. The null entry closes the table.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, MessageIn},
    {CONFQ_DELEG_ANSWER, Event},
    {NOTELIST_RESULT, Event},
    {NOTELIST_ENDED, Event},
    {CLDR_NOTE_EDIT_RESULT, Event},
    {CLDR_NOTE_EDIT_ENDED, Event},
    {NOTE_VIEW_RESULT, Event},
    {NOTE_VIEW_ENDED, Event},
    {MULTIPART_DELEG_DATE_RESP, Event},
    {OPT_DELEG_BACK, Event},
    {OPT_DELEG_KEY, Event},
    {OPT_DELEG_GONE, Event},
    {OPT_DELEG_CHOSEN, Event},
    {RTC_DELEGATE_RESULT, Event},
    {RTC_DELEGATE_ENDED, Event},
    {CLDR_SABLY_START, Event},
    {MONTHVIEW_RESULT, Event},
    {MONTHVIEW_ENDED, Event},
    {CLDR_SEND_RESULT, Event},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {PANELAPP_NOTIFIED, PanelNotified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {0, nullptr},
};

}  // namespace

// ---- Steps shared with the viewer's file ----

void cldr_sably_list_gone(cldr_sablyApplication* a) {
    // Cleared before the next step, which may open another list and store it in the same field.
    a->options = nullptr;
    switch (a->g.state) {
    case CLDR_SABLY_ST_OPT_CHOSEN: return Chosen(a);
    case CLDR_SABLY_ST_OPT_BACK: return Back(a);
    default: return EndSequence(a, CLDR_SABLY_EXIT_END);
    }
}

void cldr_sably_class_reply(cldr_sablyApplication* a, std::uint8_t status) {
    const bool class4 = a->g.state == CLDR_SABLY_ST_CLASS4;
    // While starting, a reply leads from class 2 to class 4 and then to the month view; while
    // ending, from class 2 to class 4 or straight to the last step.
    if (a->entry != 1) {
        // The status of class 2 is not looked at; for class 4 it is noted, because the end
        // sequence unregisters class 4 only if it was registered.
        if (!class4) return Register(a, 4, CLDR_SABLY_ST_CLASS4);
        if (status == 1) a->class4_registered = 1;
        // From here on the date byte holds 0 in place of the saved value, so each later way out
        // has to go through EndSequence.
        DateByteWrite(0);
        return OpenMonth(a, false);
    }
    if (!class4) {
        if (a->class4_registered) return Unregister4(a);
        return EndStep3(a);
    }
    if (status == 1) a->class4_registered = 0;
    EndStep3(a);
}

void cldr_sably_read_reply(cldr_sablyApplication* a, const std::uint8_t* p) {
    cldr_note_read_resp_free(&a->read);
    a->read = cldr_note_read_resp_new();
    // A null p means the request was never sent. Allocation, unpacking and the server's status are
    // tested in this order, and one failure is enough for the way back.
    bool ok = a->read && p && cldr_kmf_note_read_resp_unpack(p, a->read) && a->read->status == CLDR_STATUS_DONE;
    const std::uint8_t op = a->operation;
    if (ok && op == CLDR_SABLY_OP_DELETE) ok = ValidType(a->read->type);
    if (!ok) {
        cldr_note_read_resp_free(&a->read);
        // Each operation falls back to a screen that needs no note data: the list for delete, the
        // note screen for repeat and the day options for sending.
        if (op == CLDR_SABLY_OP_DELETE) return OpenNoteList(a);
        if (op == CLDR_SABLY_OP_REPEAT) return NoteScreen(a);
        // The dates were stored by the first of the two reads, so a failing second one has to free
        // them.
        if (op == CLDR_SABLY_OP_SEND_AGAIN) SM_Free(a->send_dates);
        return OpenDayOptions(a, a->list_index);
    }
    switch (op) {
    case CLDR_SABLY_OP_DELETE:
        a->note_id = a->read->note_id;
        // Saved now for the delete request, because the record is freed as soon as the question is
        // answered.
        a->second_word = a->read->reserved4;
        ClockFormatRead(a);
        return Question(a);
    case CLDR_SABLY_OP_REPEAT: return OpenRepeatList(a);
    // Sending reads the note twice. The first read supplies the start and end dates, the second
    // the note that is turned into the request to send.
    case CLDR_SABLY_OP_SEND: {
        SM_Free(a->send_dates);
        a->send_dates = SM_AllocZeroed<CldrSendDateBlock>();
        const CldrNoteRead* n = a->read;
        if (a->send_dates)
            *a->send_dates = CldrSendDateBlock{255, 0, n->start_year, n->start_month, n->start_day,
                                               n->end_year, n->end_month, n->end_day};
        // Freed after the dates have been copied, since n points into this record.
        cldr_note_read_resp_free(&a->read);
        if (!a->send_dates) return OpenDayOptions(a, a->list_index);
        return ReadNote(a, CLDR_SABLY_OP_SEND_AGAIN);
    }
    case CLDR_SABLY_OP_SEND_AGAIN:
        cldr_note_write_req_free(&a->send_note);
        a->send_note = cldr_note_read_to_write_req(a->read);
        cldr_note_read_resp_free(&a->read);
        if (!a->send_note) {
            SM_Free(a->send_dates);
            return OpenDayOptions(a, a->list_index);
        }
        return StartSending(a);
    default: return OpenDayOptions(a, a->list_index);
    }
}

void cldr_sably_date_entered(cldr_sablyApplication* a) {
    a->date_entry = nullptr;
    const multipart_date_resp& r = a->date_result;
    if (r.status == MULTIPART_OK) {
        // The day has changed, so the note picked before no longer applies and its id is cleared
        // below.
        a->date = time_date{r.year, r.month, r.day};
        a->note_id = 0;
        if (a->goto_from == CLDR_SABLY_LIST_MONTH) return OpenMonth(a, false);
        return OpenNoteList(a);
    }
    // Back returns to the options the entry was opened from, with list_index still on the item
    // chosen there.
    if (r.status == MULTIPART_BACK) {
        if (a->goto_from == CLDR_SABLY_LIST_MONTH) return OpenMonthOptions(a, a->list_index);
        return OpenDayOptions(a, a->list_index);
    }
    EndSequence(a, CLDR_SABLY_EXIT_END);
}


// The events not in kEvents go on to PanelApp_Class. The count leaves out the closing null entry.
const OocClass cldr_sablyApplication_Class = {&cldr_sablyApplication_Class, &PanelApp_Class, kEvents,
                                              static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                              sizeof(cldr_sablyApplication), "cldr_sablyApplication"};

void* cldr_sablyApplication_create(unsigned long object, void* owner) {
    // Object number 0 asks for the calendar's usual start id; another number is used as given, cut
    // to 16 bits.
    return GenApp_Create(&kKind, static_cast<std::uint16_t>(object ? object : CLDR_SABLY_START_ID), owner);
}

cldr_sablyApplication* cldr_sably_current() { return g_live; }
