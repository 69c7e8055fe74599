// The note editor: a state machine over a stack of state ids. The bottom
// holds the mode, a walk over the field tables holds its container (new
// and edit) and the field being walked, and the top the dialog or the reply
// the editor waits for. The field rules decide every value; the editor
// opens the dialogs, sends the requests and walks on.
#include "cldr_makenote.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "cldr_fields.h"
#include "cldr_msg.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "dialog_frame.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "text.h"

// Runs one note operation for an owner: create, edit, move, copy or add a date to a note, save a
// received one, or give a caller's note a new id. A start event picks the mode; after that a reply
// or dialog answer is acted on only while wait names it, and the top of the stack tells which step
// asked for it. Field walks go through Step and StepKind until the table ends, and then the note
// is sent to be written. Outcomes pass through Finish, which reports to the owner and requests
// termination, while an abort event from the owner requests termination with no result. Terminate
// leads to Free, and one editor at most exists at a time.
struct cldr_makenoteApplication {
    PanelApp app;
    // The alarm date path goes deepest. In a new note it holds 59 (mode), 12 (container), 24 (days
    // field), 34 (alarm date), 35 (date taken) and 21 (alarm time), so the capacity must be at
    // least six ids.
    SM_StateStackN<CLDR_MAKENOTE_STACK> stack;
    std::uint16_t walk_word;  // 5 forward, 3 backward
    void* owner;
    void* dialog;             // the open options list, date/time or text editor
    void* fetch;              // the phonebook fetch while it runs
    // The dialogs and the phonebook fetch are started with pointers into this record (options,
    // date_editor, time_editor, text_editor, fetch), so it has to stay in place while one of them
    // runs.
    CldrEditorWork work;
    // Null while work.note is the caller's, so that FreeOwnNote leaves a caller's note alone.
    CldrNote* own_note;       // the working note when the editor owns it
    std::uint32_t result;
    std::uint32_t mode;
    CldrMakenoteStart start;
    CldrMakenoteStartWithNote start_note;
    // The owner is handed a pointer to this member, not a copy of its own. It must read the report
    // while it handles the result event, because termination is requested right afterwards.
    CldrMakenoteReport report;
    std::uint32_t write_id, write_reserved;  // of the write reply
    text_param note_text;
    std::uint16_t last_note;
    std::uint8_t walk;        // 'A', 'B' or 'C'
    // Step cuts the stack back to this depth before it looks up the next field. It is 2 in walk
    // 'A' (mode and container) and 1 in walks 'B' and 'C' (mode only).
    std::uint8_t walk_base;   // the stack depth of the walk's level
    std::uint8_t with_note;   // started with a caller's note
    std::uint8_t selected;
    std::uint8_t lead_other;  // the lead list's "other" was chosen
    std::uint8_t close_code;
    std::uint8_t option;
    // One of the W_ values. It is the gate for replies and dialog events: one that does not match
    // it is ignored or passed to the base class, so a late answer cannot drive the state machine.
    std::uint8_t wait;
    std::uint8_t panel_state;
    multipart_date_resp date_result;
    multipart_time_resp time_result;
    MfetchResult* fetch_result;
};

namespace {

using E = cldr_makenoteApplication;

// The single live editor. The create function sets it and refuses a second instance while it is
// set; Free clears it.
E* g_live = nullptr;

constexpr std::uint8_t kTimeResource = 0x19;
constexpr std::uint8_t kTimeDateReq = 0x0A, kTimeDateResp = 0x0B;
constexpr std::uint8_t kMenuResource = 0x18;
constexpr std::uint16_t kNoteEnded = 65;
constexpr std::uint16_t kForward = 5, kBackward = 3;

// Wait kinds.
enum : std::uint8_t {
    // W_LIST_BACK to W_LIST_CHOSEN must stay consecutive, because ListGone accepts a list's
    // outcome by testing the range 2 to 4.
    W_NONE = 0, W_LIST = 1, W_LIST_BACK = 2, W_LIST_EXIT = 3, W_LIST_CHOSEN = 4, W_ID = 5, W_DATE = 6,
    W_TIME = 7, W_NOTE = 8, W_READ = 9, W_CLOCK = 10, W_WRITE = 12, W_WRITE_COPY = 13, W_NUMBER = 14,
    W_TEXT = 15, W_CHECK = 16, W_START = 18, W_FETCH = 19,
};

// States.
enum : std::uint16_t {
    // The ids missing here, such as 7 to 10, 24 to 29 and 54 to 56, are the field states that
    // FieldState gives out. A new state must not reuse one of them.
    S_TYPE_LIST = 1, S_TODAY = 2, S_LOADED_B = 3, S_READ_B = 4, S_ID_COPY = 5, S_SAVE_B = 6,
    S_CHECK_MOVE = 11, S_WALK_NEW = 12, S_ID_NEW = 13, S_SAVE_NEW = 14, S_CHOOSE_TYPE = 15,
    S_LOADED_EDIT = 16, S_READ_EDIT = 17, S_WALK_EDIT = 18, S_SAVE_EDIT = 19, S_CHECK_EDIT = 20,
    S_ALARM_TIME = 21, S_ALARM_TIME_NOTE = 22, S_ALARM_TIME_CLOCK = 23, S_RECV_NOTE = 30,
    S_RECV_CLOCK = 31, S_RECV_SAVE = 32, S_RECV_DATE = 33, S_ALARM_DATE = 34, S_ALARM_DATE_TAKEN = 35,
    S_DAYS_TAKEN = 36, S_ALARM_DATE_NOTE = 37, S_DAYS_LIST = 38, S_LEAD_OTHER = 39, S_LEAD_NOTE = 40,
    S_LEAD_CLOCK = 41, S_LEAD_LIST = 42, S_ALARM_LIST = 43, S_DATE = 44, S_TIME = 45, S_DATE_NOTE = 46,
    S_TIME_NOTE = 47, S_TIME_CLOCK = 48, S_FETCH_NUMBER = 49, S_FETCH_TEXT = 50, S_LOADED_C = 51,
    S_READ_C = 52, S_SAVE_C = 53, S_CHECK_C = 57,
    S_MODE_COPY = 58, S_MODE_NEW = 59, S_MODE_EDIT = 60, S_MODE_RECEIVED = 61, S_MODE_MOVE = 62,
    S_MODE_NEW_ID = 63, S_MODE_ADD_DATE = 64,
};

// Field states of the walks by field kind.
std::uint16_t FieldState(char walk, std::uint8_t kind) {
    switch (kind) {
    case CLDR_FIELD_DAYS: return walk == 'A' ? 24 : walk == 'B' ? 7 : 54;
    case CLDR_FIELD_LEAD: return walk == 'A' ? 25 : walk == 'B' ? 8 : 0;
    case CLDR_FIELD_ALARM: return walk == 'A' ? 26 : walk == 'B' ? 9 : 55;
    case CLDR_FIELD_DATE_TIME: return walk == 'A' ? 27 : walk == 'B' ? 10 : 56;
    case CLDR_FIELD_NUMBER: return 28;
    case CLDR_FIELD_TEXT: return 29;
    default: return 0;
    }
}

E* Self(void* o) { return static_cast<E*>(o); }

void Trace(const char* what) { std::fprintf(stderr, "CLDR_MAKENOTE : %s\n", what); }

// Ignores state 0, so a field without a state of its own adds no level to the stack.
void Push(E* e, std::uint16_t s) {
    if (s) SM_StatePush(e->stack.stack(), s);
}
void Pop(E* e) { SM_StatePop(e->stack.stack()); }
// Gives 0 on an empty stack. No state has the id 0, so callers that switch on the result end in
// their default case.
std::uint16_t Top(const E* e) { return e->stack.depth ? e->stack.ids[e->stack.depth - 1] : 0; }
std::uint16_t Under(const E* e) { return e->stack.depth > 1 ? e->stack.ids[e->stack.depth - 2] : 0; }
void PopTo(E* e, std::uint8_t depth) {
    while (e->stack.depth > depth) Pop(e);
}

// Counts a null message as a failed send, so callers can pass the result of a pack or an
// allocation straight in and have one error path for both.
bool Send(E* e, std::uint8_t resource, std::uint8_t* m) {
    if (!m) return false;
    return CM_ComMgr_SendToResource(resource, e, m) == 0;
}

void Finish(E* e, std::uint32_t result);
void Step(E* e, std::uint16_t direction);
void Abort(E* e) { Finish(e, CLDR_MAKENOTE_ABORTED); }
void Forward(E* e) { Step(e, kForward); }
void Backward(E* e) { Step(e, kBackward); }

// Frees only a note the editor made itself. work.note pointed to that same note, so it is cleared
// too and nothing later reaches freed memory through it.
void FreeOwnNote(E* e) {
    if (e->own_note) {
        cldr_note_write_req_free(&e->own_note);
        if (!e->with_note) e->work.note = nullptr;
    }
}

// Ends the operation with a result. The termination it requests can run through to Free, so
// callers return right after calling it and do not touch the editor again.
void Finish(E* e, std::uint32_t result) {
    e->result = result;
    // Copied before the work record is cleaned, because the report further down still needs the
    // date.
    const time_date date = e->work.default_date;
    FreeOwnNote(e);
    cldr_fields_work_clean(&e->work);
    // With an empty stack and wait at W_NONE, an answer that still comes in finds nothing to
    // continue.
    PopTo(e, 0);
    e->report = CldrMakenoteReport{};
    e->report.mode = e->with_note ? 0 : e->mode;
    e->report.result = result;
    if (result == CLDR_MAKENOTE_SAVED) {
        // In the new-id mode nothing was written, so there is no write reply to take an id from;
        // IdReply has put the id into the caller's note instead. The date on the next line is left
        // out for a received note, since that mode never sets default_date.
        if (e->mode != CLDR_MAKENOTE_NEW_ID) e->report.note_id = e->write_id, e->report.reserved = e->write_reserved;
        if (e->mode != CLDR_MAKENOTE_RECEIVED) e->report.year = date.year, e->report.month = date.month, e->report.day = date.day;
    }
    e->wait = W_NONE;
    // The result goes out before the termination request, since the report lies inside the editor.
    // The owner later gets CLDR_NOTE_EDIT_ENDED from Free as a second, separate event.
    if (e->owner) ooc_send1(e->owner, CLDR_NOTE_EDIT_RESULT, ooc_ptr(&e->report));
    ooc_send0(e, CLDR_NOTE_EDIT_TERMINATE);
}

// ---- Requests ----

void RequestId(E* e, std::uint16_t state) {
    // State and wait are both set before the message goes out, so the reply finds them in place
    // whenever it comes. The other request functions keep the same order.
    Push(e, state);
    e->wait = W_ID;
    cldr_note_id_req r{};
    r.transaction = 1;
    r.category = 0;
    if (!Send(e, CLDR_RESOURCE, cldr_kmf_note_id_req_pack(CLDR_NOTE_ID_REQ, &r))) {
        Trace("the id request could not be sent");
        Finish(e, CLDR_MAKENOTE_FAILED);
    }
}

void RequestCheck(E* e, std::uint16_t state) {
    Push(e, state);
    e->wait = W_CHECK;
    cldr_note_check_req r{};
    r.note_id = e->work.note_id;
    if (!Send(e, CLDR_RESOURCE, cldr_kmf_note_check_req_pack(CLDR_NOTE_CHECK_REQ, &r))) {
        Trace("the note check could not be sent");
        Finish(e, CLDR_MAKENOTE_FAILED);
    }
}

void RequestRead(E* e, std::uint16_t state) {
    Push(e, state);
    e->wait = W_READ;
    cldr_note_read_req r{};
    r.note_id = e->work.note_id;
    r.year = 0xFFFF, r.month = 0xFF, r.day = 0xFF;
    if (!Send(e, CLDR_RESOURCE, cldr_kmf_note_read_req_pack(CLDR_NOTE_READ_REQ, &r))) {
        Trace("the note read could not be sent");
        Finish(e, CLDR_MAKENOTE_FAILED);
    }
}

// Asks the time server for the date and time. TimeReply pops the state pushed here and goes on
// from it, so the caller's own state lies underneath and is on top again afterwards.
void ReadTime(E* e, std::uint16_t state) {
    Push(e, state);
    e->wait = W_CLOCK;
    std::uint8_t* m = CM_KMFMes_Alloc(2);
    if (m) m[0] = 0, m[1] = kTimeDateReq;
    if (!Send(e, kTimeResource, m)) {
        Trace("the time request could not be sent");
        Abort(e);
    }
}

// Ends a walk. cldr_fields_save_own works on the record first, and the message is packed from the
// note after that, so a change made to the note after the pack call would not be sent.
void Save(E* e, std::uint16_t state) {
    Push(e, state);
    cldr_fields_save_own(&e->work);
    e->wait = W_WRITE;
    if (!Send(e, CLDR_RESOURCE, cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, e->work.note))) {
        Trace("the note write could not be sent");
        Finish(e, CLDR_MAKENOTE_FAILED);
    }
}

// Needs only the mode on the stack. TimeReply has popped the clock state by then, and DateResult
// cuts the stack back to depth 1 before it calls this.
void SaveReceived(E* e) {
    cldr_fields_save_received(e->work.note);
    Push(e, S_RECV_SAVE);
    e->wait = W_WRITE_COPY;
    // The message is the copy; the caller's note stays the caller's.
    if (!Send(e, CLDR_RESOURCE, cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, e->work.note))) {
        Trace("the received note could not be sent");
        Finish(e, CLDR_MAKENOTE_FAILED);
    }
}

// ---- Dialogs ----

void OpenList(E* e, std::uint16_t state) {
    Push(e, state);
    e->wait = W_LIST;
    e->dialog = opt_delegApplication_create(0, e);
    if (!e->dialog) {
        Trace("no options list");
        Abort(e);
        return;
    }
    ooc_send1(e->dialog, OPT_DELEG_START, ooc_ptr(&e->work.options));
}

void OpenDateEditor(E* e) {
    cldr_fields_date_editor_build(&e->work);
    e->wait = W_DATE;
    e->dialog = multipart_delegApplication_create(0, e);
    if (!e->dialog) {
        Trace("no date editor");
        Abort(e);
        return;
    }
    ooc_send1(e->dialog, MULTIPART_DELEG_DATE_REQ, ooc_ptr(&e->work.date_editor));
}

void OpenTimeEditor(E* e) {
    cldr_fields_time_editor_build(&e->work);
    e->wait = W_TIME;
    e->dialog = multipart_delegApplication_create(0, e);
    if (!e->dialog) {
        Trace("no time editor");
        Abort(e);
        return;
    }
    ooc_send1(e->dialog, MULTIPART_DELEG_TIME_REQ, ooc_ptr(&e->work.time_editor));
}

// Leaves the given state on top when the date editor opens, by either way. If today's date is
// needed first, S_TODAY goes above it, and TimeReply pops that again before it opens the editor.
void DateEntry(E* e, std::uint16_t state) {
    Push(e, state);
    if (cldr_fields_date_needs_today(&e->work)) ReadTime(e, S_TODAY);
    else OpenDateEditor(e);
}

void TimeEditor(E* e, std::uint16_t state) {
    Push(e, state);
    OpenTimeEditor(e);
}

// Leaves two levels: the state that says where the entry came from (days list, alarm date or lead
// list) and S_ALARM_TIME above it. If the user goes back, TimeResult reads the lower one to find
// the dialog to return to.
void AlarmTime(E* e, std::uint16_t state) {
    Push(e, state);
    cldr_fields_default_alarm_time(&e->work);
    Push(e, S_ALARM_TIME);
    OpenTimeEditor(e);
}

// Only shows the text. Without W_NOTE set, the note's end is ignored by Notified, and TimeResult
// relies on that when it reopens the time editor at once.
void ShowNote(E* e, std::uint16_t text) {
    e->note_text = text_param_make(TEXT_ID(text));
    e->last_note = text;
    ooc_send(e, PANELAPP_NOTE_1, ooc_ptr(&NOTE_WARNING), ooc_ptr(&e->note_text), 0);
}

// Shows a note and waits for its end. The state pushed here tells NoteClosed which entry to offer
// again.
void Note(E* e, std::uint16_t state, std::uint16_t text) {
    ShowNote(e, text);
    Push(e, state);
    e->wait = W_NOTE;
}

void OpenTextEditor(E* e, bool number) {
    e->wait = number ? W_NUMBER : W_TEXT;
    e->dialog = edit_delegApplication_create(0, e);
    if (!e->dialog) {
        Trace("no text editor");
        Abort(e);
        return;
    }
    ooc_send1(e->dialog, EDIT_DELEG_START, ooc_ptr(&e->work.text_editor));
}

void EndTextEditor(E* e) {
    if (e->dialog) ooc_send0(e->dialog, DLG_TERMINATE);
    e->dialog = nullptr;
}

// A fetch for the number leaves the number editor open underneath, to be resumed later. For the
// text, EditorOption has already ended the editor, so going back means opening a new one.
void StartFetch(E* e, bool number) {
    cldr_fields_fetch_build(&e->work, number);
    Push(e, number ? S_FETCH_NUMBER : S_FETCH_TEXT);
    e->wait = W_FETCH;
    e->fetch = mfetchApplication_create(0, e);
    if (e->fetch) {
        ooc_send1(e->fetch, MFETCH_START_REQ, ooc_ptr(&e->work.fetch));
        return;
    }
    // One fetch exists already: as after a cancelled fetch.
    Trace("the phonebook fetch is busy");
    // Takes the fetch state off again, so the field's own state is on top as it was before the
    // option was chosen.
    Pop(e);
    if (number) {
        e->wait = W_NUMBER;
        if (e->dialog) ooc_send0(e->dialog, EDIT_DELEG_RESUME);
    } else {
        OpenTextEditor(e, false);
    }
}

// ---- The walks ----

void StepKind(E* e, std::uint8_t kind);

// Moves one field on or back and shows it. Dropping everything above walk_base first means that a
// field can be left from any depth of its dialogs without the caller unwinding them.
void Step(E* e, std::uint16_t direction) {
    e->walk_word = direction;
    PopTo(e, e->walk_base);
    CldrEditorWork& w = e->work;
    if (direction == kForward) ++w.field_index;
    else if (w.field_index) --w.field_index;
    std::uint8_t kind = CLDR_FIELD_NO_TABLE;
    w.item = CldrFieldItem{CLDR_SUB_PLAIN, 0, 0, 0};
    // The move walk has its own table. Walk 'C' looks its fields up under CLDR_TYPE_ADD_DATE and
    // not under the note's type.
    if (e->walk == 'B') kind = cldr_field_move_lookup(w.note->type, w.field_index, &w.item);
    else if (e->walk == 'C') kind = cldr_field_full_lookup(CLDR_TYPE_ADD_DATE, w.field_index, &w.item);
    else kind = cldr_field_full_lookup(w.note->type, w.field_index, &w.item);
    StepKind(e, kind);
}

void StepKind(E* e, std::uint8_t kind) {
    CldrEditorWork& w = e->work;
    const char walk = static_cast<char>(e->walk);
    // Only walk 'A' has a container, at index 1 of the stack. It tells a new note from an edited
    // one, both for the save state and for going back before the first field.
    const std::uint16_t container = e->walk_base > 1 ? e->stack.ids[e->walk_base - 1] : 0;
    switch (kind) {
    case CLDR_FIELD_END:
        if (walk == 'A') {
            Save(e, container == S_WALK_NEW ? S_SAVE_NEW : S_SAVE_EDIT);
        } else if (walk == 'B') {
            // Must come before Save, which packs the note into the message. The flag is true for a
            // copy and false for a move.
            cldr_fields_move_adjust(&w, e->mode == CLDR_MAKENOTE_COPY);
            Save(e, S_SAVE_B);
        } else {
            Save(e, S_SAVE_C);
        }
        return;
    case CLDR_FIELD_BEFORE:
        if (walk == 'A' && container == S_WALK_NEW) {
            // Going back from the first field of a new note returns to the choice of type and does
            // not cancel. The cut to depth 1 removes S_WALK_NEW, which is pushed again once a type
            // is chosen.
            PopTo(e, 1);
            Push(e, S_CHOOSE_TYPE);
            cldr_fields_type_list(&w);
            OpenList(e, S_TYPE_LIST);
        } else {
            Finish(e, CLDR_MAKENOTE_CANCELLED);
        }
        return;
    case CLDR_FIELD_DAYS:
        Push(e, FieldState(walk, kind));
        if (cldr_fields_days_list(&w)) OpenList(e, S_DAYS_LIST);
        else Forward(e);
        return;
    case CLDR_FIELD_LEAD:
        Push(e, FieldState(walk, kind));
        // Cleared each time the field is entered, so a choice of "other" made on an earlier visit
        // does not carry over.
        e->lead_other = 0;
        if (cldr_fields_lead_list(&w)) OpenList(e, S_LEAD_LIST);
        else Forward(e);
        return;
    case CLDR_FIELD_ALARM:
        Push(e, FieldState(walk, kind));
        cldr_fields_alarm_list(&w);
        OpenList(e, S_ALARM_LIST);
        return;
    case CLDR_FIELD_DATE_TIME:
        Push(e, FieldState(walk, kind));
        // The value rule decides which editor opens. A skipped value moves the walk on with no
        // dialog, and a value without a rule aborts the operation.
        switch (cldr_fields_value_prepare(&w)) {
        case CLDR_VALUE_DATE: DateEntry(e, S_DATE); return;
        case CLDR_VALUE_TIME: TimeEditor(e, S_TIME); return;
        case CLDR_VALUE_SKIPPED: Forward(e); return;
        default: Trace("a date or time without a value rule"); Abort(e); return;
        }
    case CLDR_FIELD_NUMBER:
    case CLDR_FIELD_TEXT:
        if (walk == 'A') {
            const bool number = kind == CLDR_FIELD_NUMBER;
            Push(e, FieldState(walk, kind));
            // Here walk_word holds 0 for the number and 1 for the text, not a direction, until the
            // next Step overwrites it.
            e->walk_word = number ? 0 : 1;
            if (!cldr_fields_text_editor_prepare(&w, number)) {
                Trace("no memory for the text");
                Abort(e);
                return;
            }
            OpenTextEditor(e, number);
            return;
        }
        break;
    default: break;
    }
    // No field table for the type (or a field this walk cannot show).
    Finish(e, CLDR_MAKENOTE_NO_FIELDS);
}

// The stack must already hold what the whole walk keeps, since its current depth becomes
// walk_base. The index starts at 0 and Forward raises it, so the first field looked up is 1.
void StartWalk(E* e, char walk) {
    e->walk = static_cast<std::uint8_t>(walk);
    e->walk_base = e->stack.depth;
    e->work.field_index = 0;
    Forward(e);
}

// The days before of a loaded note's alarm.
void DaysFromNote(E* e) {
    const CldrNote* n = e->work.note;
    // The lead is in minutes and 1440 of them make a day, with the fraction dropped: 2880 gives 2
    // days, 1500 gives 1 and 90 gives 0. The value -1 marks a note without an alarm, which keeps
    // it apart from an alarm on the day itself.
    e->work.days_before = n->alarm_lead == CLDR_NO_ALARM ? -1 : static_cast<std::int32_t>(n->alarm_lead / 1440);
}

// ---- Transitions ----

void ListClosed(E* e, std::uint8_t outcome) {
    e->dialog = nullptr;
    CldrEditorWork& w = e->work;
    const std::uint16_t state = Top(e);
    if (outcome == W_LIST_EXIT) {
        Finish(e, CLDR_MAKENOTE_ABORTED);
        return;
    }
    switch (state) {
    case S_TYPE_LIST:
        if (outcome == W_LIST_BACK) {
            Finish(e, CLDR_MAKENOTE_CANCELLED);
        } else if (!cldr_fields_new_note(&w, e->selected)) {
            Abort(e);
        } else {
            PopTo(e, 1);
            Push(e, S_WALK_NEW);
            StartWalk(e, 'A');
        }
        return;
    case S_DAYS_LIST:
    case S_LEAD_LIST:
    case S_ALARM_LIST:
        if (outcome == W_LIST_BACK) {
            Backward(e);
            return;
        }
        break;
    default: Abort(e); return;
    }
    // Removes the list's state, so what follows is stacked directly on the field's state.
    Pop(e);
    if (state == S_DAYS_LIST) {
        if (cldr_fields_days_choice(&w, e->selected)) DateEntry(e, S_ALARM_DATE);
        else AlarmTime(e, S_DAYS_TAKEN);
    } else if (state == S_LEAD_LIST) {
        e->lead_other = cldr_fields_lead_choice(&w, e->selected) ? 1 : 0;
        // Both lead choices need the current time first. TimeReply then reads lead_other to choose
        // between the alarm time editor and the check of the chosen lead.
        ReadTime(e, S_LEAD_CLOCK);
    } else {
        cldr_fields_alarm_choice(&w, e->selected);
        Forward(e);
    }
}

void NoteClosed(E* e, bool normally) {
    const std::uint16_t state = Top(e);
    if (!normally) {
        Finish(e, CLDR_MAKENOTE_ABORTED);
        return;
    }
    // Removes the note's own state; the cases below then restore the stack their dialog expects
    // before they reopen it.
    Pop(e);
    switch (state) {
    case S_LEAD_NOTE:
        cldr_fields_lead_list(&e->work);
        OpenList(e, S_LEAD_LIST);
        return;
    case S_ALARM_DATE_NOTE:
        Pop(e);  // the alarm date entry
        DateEntry(e, S_ALARM_DATE);
        return;
    case S_ALARM_TIME_NOTE:
        // Goes around AlarmTime on purpose of the stack: the origin state still lies below, and
        // the default alarm time is not set again, so edit_time keeps what the user entered.
        Push(e, S_ALARM_TIME);
        OpenTimeEditor(e);
        return;
    case S_DATE_NOTE:
        Pop(e);  // the date entry
        DateEntry(e, S_DATE);
        return;
    case S_TIME_NOTE: TimeEditor(e, S_TIME); return;
    case S_RECV_NOTE:
        // S_RECV_DATE stays below S_DATE for the whole entry, also when a rejected date is entered
        // again. DateResult looks for it there to save the note at once and not walk on.
        Push(e, S_RECV_DATE);
        cldr_fields_value_prepare(&e->work);
        DateEntry(e, S_DATE);
        return;
    default: Abort(e); return;
    }
}

void DateResult(E* e) {
    e->dialog = nullptr;
    CldrEditorWork& w = e->work;
    const multipart_date_resp& r = e->date_result;
    const time_date entered{r.year, r.month, r.day};
    const std::uint16_t state = Top(e);
    // Status 0 is an entered value and 3 means back; any other status aborts. TimeResult reads its
    // status the same way.
    if (r.status != 0 && r.status != 3) {
        Abort(e);
        return;
    }
    if (state == S_ALARM_DATE) {
        if (r.status == 3) {
            Pop(e);
            cldr_fields_days_list(&w);
            OpenList(e, S_DAYS_LIST);
            return;
        }
        const std::uint16_t text = cldr_fields_alarm_date_check(&w, &entered);
        // A text id other than 0 means the date was refused. S_ALARM_DATE stays on the stack in
        // both cases: NoteClosed pops it before a new entry, and TimeResult pops it when the user
        // goes back from the alarm time.
        if (text) Note(e, S_ALARM_DATE_NOTE, text);
        else AlarmTime(e, S_ALARM_DATE_TAKEN);
        return;
    }
    if (state != S_DATE) {
        Abort(e);
        return;
    }
    const bool received = Under(e) == S_RECV_DATE;
    if (r.status == 3) {
        if (received) Finish(e, CLDR_MAKENOTE_CANCELLED);
        else Backward(e);
        return;
    }
    const std::uint16_t text = cldr_fields_date_store(&w, &entered);
    if (text) {
        Note(e, S_DATE_NOTE, text);
    } else if (received) {
        // Drops S_RECV_DATE and S_DATE, so the save state lands directly on the mode.
        PopTo(e, 1);
        SaveReceived(e);
    } else {
        Forward(e);
    }
}

void TimeResult(E* e) {
    e->dialog = nullptr;
    CldrEditorWork& w = e->work;
    const multipart_time_resp& r = e->time_result;
    const time_of_day entered{r.hour, r.minute, r.second};
    const std::uint16_t state = Top(e);
    if (r.status != 0 && r.status != 3) {
        Abort(e);
        return;
    }
    if (state == S_ALARM_TIME) {
        Pop(e);
        if (r.status == 0) {
            w.edit_time = entered;
            // An entered alarm time is compared with a fresh reading of the clock, not with the
            // one taken when the dialog was opened.
            ReadTime(e, S_ALARM_TIME_CLOCK);
            return;
        }
        // The origin that AlarmTime left below S_ALARM_TIME. It is popped before the branch, so
        // the days list and lead list cases stand at the field's state at once, while the alarm
        // date case has one more level to remove.
        const std::uint16_t under = Top(e);
        Pop(e);
        if (under == S_ALARM_DATE_TAKEN) {
            cldr_fields_alarm_time_back(&w, true);
            Pop(e);  // the alarm date entry
            DateEntry(e, S_ALARM_DATE);
        } else if (under == S_DAYS_TAKEN) {
            cldr_fields_alarm_time_back(&w, false);
            cldr_fields_days_list(&w);
            OpenList(e, S_DAYS_LIST);
        } else if (under == S_LEAD_OTHER) {
            cldr_fields_lead_list(&w);
            OpenList(e, S_LEAD_LIST);
        } else {
            Abort(e);
        }
        return;
    }
    if (state != S_TIME) {
        Abort(e);
        return;
    }
    if (r.status == 3) {
        Backward(e);
        return;
    }
    w.edit_time = entered;
    // A reminder's own time is stored at once but is still checked against the clock in TimeReply.
    // The other times are judged by cldr_fields_time_store alone.
    if (w.item.sub_kind == CLDR_SUB_ALARM_TIME) {
        cldr_fields_time_store(&w, &entered);
        Pop(e);
        ReadTime(e, S_TIME_CLOCK);
        return;
    }
    const std::uint16_t text = cldr_fields_time_store(&w, &entered);
    if (!text) {
        Forward(e);
        return;
    }
    // The note, and at once the time editor again.
    ShowNote(e, text);
    // S_TIME is still on top, so the new answer is handled just like the first one.
    OpenTimeEditor(e);
}

void TimeReply(E* e, const std::uint8_t* p) {
    CldrEditorWork& w = e->work;
    const bool valid = cldr_fields_today_take(&w, p);
    // Read before the pop below, because the switch works on the state that asked for the time.
    const std::uint16_t state = Top(e);
    if (!valid) {
        // No valid time: the editor cannot go on, wherever it asked.
        Trace("no valid time from the time server");
        Finish(e, CLDR_MAKENOTE_ABORTED);
        return;
    }
    Pop(e);
    switch (state) {
    case S_TODAY: OpenDateEditor(e); return;
    case S_LEAD_CLOCK:
        if (e->lead_other) AlarmTime(e, S_LEAD_OTHER);
        else if (cldr_fields_lead_check(&w)) Forward(e);
        else Note(e, S_LEAD_NOTE, CLDR_TEXT_ALARM_PAST);
        return;
    case S_ALARM_TIME_CLOCK:
        if (cldr_fields_alarm_time_check(&w, &w.edit_time)) Forward(e);
        else Note(e, S_ALARM_TIME_NOTE, CLDR_TEXT_ALARM_PAST);
        return;
    case S_TIME_CLOCK:
        if (cldr_fields_reminder_time_check(&w)) Forward(e);
        else Note(e, S_TIME_NOTE, CLDR_TEXT_ALARM_PAST);
        return;
    case S_RECV_CLOCK:
        if (cldr_fields_received_needs_date(&w)) Note(e, S_RECV_NOTE, CLDR_TEXT_INVALID_DATE);
        else SaveReceived(e);
        return;
    default: Abort(e); return;
    }
}

// A reply that cannot be unpacked is treated as a failed status, and every status other than done
// ends with CLDR_MAKENOTE_BUSY.
void IdReply(E* e, const std::uint8_t* p) {
    cldr_note_id_resp r{};
    if (!cldr_kmf_note_id_resp_unpack(p, &r)) r.status = CLDR_STATUS_FAILED;
    const std::uint16_t state = Top(e);
    if (r.status != CLDR_STATUS_DONE) {
        Finish(e, CLDR_MAKENOTE_BUSY);
        return;
    }
    CldrEditorWork& w = e->work;
    if (state == S_ID_COPY) {
        // The new id is kept beside note_id, because RequestRead still needs the id of the note
        // being copied.
        w.new_id = r.note_id & 0xFFFF;
        RequestRead(e, S_READ_B);
    } else if (state == S_ID_NEW) {
        w.note_id = r.note_id;
        w.reserved = r.reserved8;
        e->own_note = cldr_note_write_req_new();
        if (!e->own_note) {
            Trace("no memory for the note");
            Abort(e);
            return;
        }
        w.note = e->own_note;
        Push(e, S_CHOOSE_TYPE);
        cldr_fields_type_list(&w);
        OpenList(e, S_TYPE_LIST);
    } else if (state == S_MODE_NEW_ID) {
        // Nothing is sent for writing in this mode. The caller's note receives the id, and success
        // is reported straight away.
        w.note->note_id = r.note_id;
        w.note->reserved8 = r.reserved8;
        Finish(e, CLDR_MAKENOTE_SAVED);
    } else {
        Abort(e);
    }
}

void CheckReply(E* e, const std::uint8_t* p) {
    cldr_note_check_resp r{};
    if (!cldr_kmf_note_check_resp_unpack(p, &r)) r.status = CLDR_STATUS_FAILED;
    const std::uint16_t state = Top(e);
    if (r.status == CLDR_STATUS_MEMORY_FULL || r.status == CLDR_STATUS_CLASS_FULL) {
        Finish(e, CLDR_MAKENOTE_BUSY);
    } else if (r.status != CLDR_STATUS_DONE) {
        Finish(e, CLDR_MAKENOTE_FAILED);
    } else {
        // The state that asked for the check selects the read state, and through it the walk:
        // S_CHECK_MOVE leads to walk 'B', S_CHECK_EDIT to walk 'A' and the remaining one to walk
        // 'C'.
        RequestRead(e, state == S_CHECK_MOVE ? S_READ_B : state == S_CHECK_EDIT ? S_READ_EDIT : S_READ_C);
    }
}

void ReadReply(E* e, const std::uint8_t* p) {
    CldrNoteRead r{};
    const bool read = cldr_kmf_note_read_resp_unpack(p, &r) && r.status == CLDR_STATUS_DONE;
    const std::uint16_t state = Top(e);
    CldrNote* note = read ? cldr_note_read_to_write_req(&r) : nullptr;
    // The read record is cleaned whether or not a note came out of it, so the failure path below
    // has nothing left to release.
    cldr_note_read_resp_clean(&r);
    if (!note) {
        Finish(e, CLDR_MAKENOTE_FAILED);
        return;
    }
    CldrEditorWork& w = e->work;
    // Must come before the new note is stored, since it clears own_note and work.note.
    FreeOwnNote(e);
    e->own_note = note;
    w.note = note;
    Pop(e);
    if (state == S_READ_B) {
        Push(e, S_LOADED_B);
        cldr_fields_after_read(&w, true);
        DaysFromNote(e);
        // Cuts back to the mode before the walk starts, because StartWalk takes the depth it finds
        // as the walk's base.
        PopTo(e, 1);
        StartWalk(e, 'B');
    } else if (state == S_READ_EDIT) {
        Push(e, S_LOADED_EDIT);
        cldr_fields_after_read(&w, false);
        DaysFromNote(e);
        PopTo(e, 1);
        Push(e, S_WALK_EDIT);
        StartWalk(e, 'A');
    } else {
        Push(e, S_LOADED_C);
        cldr_fields_after_read(&w, false);
        cldr_fields_undated_to_dated(&w);
        DaysFromNote(e);
        PopTo(e, 1);
        StartWalk(e, 'C');
    }
}

void WriteReply(E* e, const std::uint8_t* p) {
    cldr_note_write_resp r{};
    if (!cldr_kmf_note_write_resp_unpack(p, &r)) r.status = CLDR_STATUS_FAILED;
    std::uint32_t result = CLDR_MAKENOTE_FAILED;
    switch (r.status) {
    case CLDR_STATUS_DONE: result = CLDR_MAKENOTE_SAVED; break;
    case CLDR_STATUS_MEMORY_FULL:
    case CLDR_STATUS_CLASS_FULL: result = CLDR_MAKENOTE_BUSY; break;
    case CLDR_STATUS_INVALID: result = CLDR_MAKENOTE_NO_FIELDS; break;
    case 10: result = CLDR_MAKENOTE_FULL; break;
    default: break;
    }
    // Stored before Finish, which copies both values into the report when the note was saved.
    e->write_id = r.note_id;
    e->write_reserved = r.reserved8;
    Finish(e, result);
}

// ---- Start ----

void StartRecord(E* e, const CldrMakenoteStart& s) {
    CldrEditorWork& w = e->work;
    e->mode = s.mode;
    w.note_id = s.note_id;
    w.default_date = {s.year, s.month, s.day};
    switch (s.mode) {
    case CLDR_MAKENOTE_MOVE:
        Push(e, S_MODE_MOVE);
        RequestCheck(e, S_CHECK_MOVE);
        return;
    case CLDR_MAKENOTE_COPY:
        Push(e, S_MODE_COPY);
        RequestId(e, S_ID_COPY);
        return;
    case CLDR_MAKENOTE_NEW:
        if (!time_date_is_valid(&w.default_date)) break;
        Push(e, S_MODE_NEW);
        RequestId(e, S_ID_NEW);
        return;
    case CLDR_MAKENOTE_EDIT:
        Push(e, S_MODE_EDIT);
        RequestCheck(e, S_CHECK_EDIT);
        return;
    case CLDR_MAKENOTE_ADD_DATE:
        Push(e, S_MODE_ADD_DATE);
        RequestCheck(e, S_CHECK_C);
        return;
    default: break;
    }
    Finish(e, CLDR_MAKENOTE_REFUSED);
}

void StartWithNote(E* e, const CldrMakenoteStartWithNote& s) {
    CldrEditorWork& w = e->work;
    e->mode = s.mode;
    // Set before the checks, so that a refusal is also reported with mode 0, as every start with a
    // note is.
    e->with_note = 1;
    w.note = s.note;
    if (!s.note || (s.mode != CLDR_MAKENOTE_NEW_ID && s.mode != CLDR_MAKENOTE_RECEIVED)) {
        w.note = nullptr;
        Finish(e, CLDR_MAKENOTE_REFUSED);
        return;
    }
    if (s.mode == CLDR_MAKENOTE_NEW_ID) {
        w.default_date = {s.note->start_year, s.note->start_month, s.note->start_day};
        // No request state goes on top here: the mode's own state is what IdReply looks for.
        Push(e, S_MODE_NEW_ID);
        e->wait = W_ID;
        cldr_note_id_req r{};
        r.transaction = 1;
        if (!Send(e, CLDR_RESOURCE, cldr_kmf_note_id_req_pack(CLDR_NOTE_ID_REQ, &r))) Finish(e, CLDR_MAKENOTE_FAILED);
        return;
    }
    Push(e, S_MODE_RECEIVED);
    ReadTime(e, S_RECV_CLOCK);
}

// ---- Events ----

void Free(E* e) {
    // A dialog still open (the editor aborted meanwhile) reports to no one
    // and ends.
    if (auto* f = static_cast<DialogFrame*>(e->dialog)) {
        e->dialog = nullptr;
        // Cleared before the termination, so the dialog has no caller to send its closing events
        // to while the editor is being taken apart.
        f->caller = nullptr;
        ooc_send0(f, DLG_TERMINATE);
    }
    // So does a phonebook fetch still running: it reads the fetch record,
    // which goes with the editor.
    if (auto* f = static_cast<DialogFrame*>(e->fetch)) {
        e->fetch = nullptr;
        f->caller = nullptr;
        ooc_send0(f, DLG_TERMINATE);
    }
    FreeOwnNote(e);
    cldr_fields_work_clean(&e->work);
    if (e->fetch_result) {
        kmf_sb_seq_free(e->fetch_result->contact_data);
        os_block_dealloc(e->fetch_result);
        e->fetch_result = nullptr;
    }
    // Kept in a local, because the editor's memory is gone after OOC_DELETE.
    void* owner = e->owner;
    if (g_live == e) g_live = nullptr;
    if (e->app.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(e);
    ooc_send0(e, OOC_DELETE);
    // Sent last, when g_live is already clear, so the owner can create the next editor while it
    // handles this event.
    if (owner) ooc_send0(owner, CLDR_NOTE_EDIT_ENDED);
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&cldr_makenoteApplication_Class, o, id, a1, a2, a3);
    E* e = Self(o);
    void* owner = e->owner;
    // Only the part after PanelApp is zeroed, since the base class has set up its own part by
    // then. The owner was stored by the create function before construction, so it is saved and
    // put back around this.
    std::memset(reinterpret_cast<std::uint8_t*>(e) + sizeof(PanelApp), 0, sizeof(E) - sizeof(PanelApp));
    e->owner = owner;
    e->wait = W_NONE;
    e->stack = SM_StateStackN<CLDR_MAKENOTE_STACK>{};
    cldr_fields_work_init(&e->work);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t kKeys[] = {0xFFFF, 0};
    static const std::uint16_t* const kSubscriptions[] = {kKeys, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    CM_ComMgr_SetReady(o);
    // Start events are accepted from here on, and only the first one, since both start handlers
    // take this value away.
    e->wait = W_START;
    return ooc_ptr(o);
}

// Handles a server reply only when its key and the current wait match. The key is the resource in
// the high byte and the message in the low one: 0x19 and 0x0B give 0x190B for the date reply.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    E* e = Self(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    void (*step)(E*, const std::uint8_t*) = nullptr;
    if (key == (CLDR_RESOURCE << 8 | CLDR_NOTE_ID_RESP) && e->wait == W_ID) step = IdReply;
    else if (key == (CLDR_RESOURCE << 8 | CLDR_NOTE_READ_RESP) && e->wait == W_READ) step = ReadReply;
    else if (key == (CLDR_RESOURCE << 8 | CLDR_NOTE_WRITE_RESP) && (e->wait == W_WRITE || e->wait == W_WRITE_COPY))
        step = WriteReply;
    else if (key == (CLDR_RESOURCE << 8 | CLDR_NOTE_CHECK_RESP) && e->wait == W_CHECK) step = CheckReply;
    else if (key == (kTimeResource << 8 | kTimeDateResp) && e->wait == W_CLOCK) step = TimeReply;
    (void)kMenuResource;  // the menu server's messages: nothing of the editor's
    // An unmatched message is passed on with its buffer and is not freed here.
    if (!step) return ooc_send_super(&cldr_makenoteApplication_Class, o, id, a1, a2, a3);
    // The step can end the editor, so after it only the message is used.
    step(e, p);
    CM_KMFMes_Free(p);
    return 0;
}

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    E* e = Self(o);
    if (e->wait != W_START) return 0;
    e->wait = W_NONE;
    const auto* s = ooc_as<const CldrMakenoteStart>(a1);
    if (!s) {
        Finish(e, CLDR_MAKENOTE_REFUSED);
        return 0;
    }
    // Copied, so the caller's record is needed only for the length of this call.
    e->start = *s;
    StartRecord(e, e->start);
    return 0;
}

OocWord StartNote(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    E* e = Self(o);
    if (e->wait != W_START) return 0;
    e->wait = W_NONE;
    const auto* s = ooc_as<const CldrMakenoteStartWithNote>(a1);
    // A missing record becomes one with a null note, which StartWithNote refuses, so the owner
    // still gets a result.
    e->start_note = s ? *s : CldrMakenoteStartWithNote{0, nullptr};
    StartWithNote(e, e->start_note);
    return 0;
}

// Sends no CLDR_NOTE_EDIT_RESULT; the owner hears only the ended event from Free. A note in
// progress is dropped.
OocWord AbortEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    E* e = Self(o);
    e->wait = W_NONE;
    ooc_send0(e, CLDR_NOTE_EDIT_TERMINATE);
    return 0;
}

OocWord ListBack(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    E* e = Self(o);
    // Only records the outcome. As wait is then no longer W_LIST, the first outcome counts and a
    // later key or choice for the same list is ignored.
    if (e->wait == W_LIST) e->wait = W_LIST_BACK;
    return 0;
}
OocWord ListExit(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    E* e = Self(o);
    if (e->wait == W_LIST) e->wait = W_LIST_EXIT;
    return 0;
}
OocWord ListChosen(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    E* e = Self(o);
    if (e->wait != W_LIST) return 0;
    e->selected = static_cast<std::uint8_t>(a1);
    e->wait = W_LIST_CHOSEN;
    return 0;
}
OocWord ListGone(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    E* e = Self(o);
    if (e->wait < W_LIST_BACK || e->wait > W_LIST_CHOSEN) return 0;
    // Taken out of wait before it is cleared, because ListClosed can open the next list and set
    // wait again.
    const std::uint8_t outcome = e->wait;
    e->wait = W_NONE;
    ListClosed(e, outcome);
    return 0;
}

OocWord DateIn(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    E* e = Self(o);
    const auto* r = ooc_as<const multipart_date_resp>(a1);
    if (e->wait != W_DATE || !r) return 0;
    // Copied first, so the sender's record is not needed by whatever the handling opens next.
    e->date_result = *r;
    e->wait = W_NONE;
    DateResult(e);
    return 0;
}

OocWord TimeIn(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    E* e = Self(o);
    const auto* r = ooc_as<const multipart_time_resp>(a1);
    if (e->wait != W_TIME || !r) return 0;
    e->time_result = *r;
    e->wait = W_NONE;
    TimeResult(e);
    return 0;
}

// Option 0 accepts the text; any other option starts a phonebook fetch.
OocWord EditorOption(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    E* e = Self(o);
    if (e->wait != W_NUMBER && e->wait != W_TEXT) return 0;
    const bool number = e->wait == W_NUMBER;
    e->option = static_cast<std::uint8_t>(a1);
    // Cleared before the editor is ended, so that an ended event coming out of it is ignored by
    // EditorClosed and the walk does not move twice.
    e->wait = W_NONE;
    if (e->option == 0) {
        e->close_code = 3;
        EndTextEditor(e);
        cldr_fields_text_take(&e->work, number, 3);
        Forward(e);
        return 0;
    }
    if (!number) EndTextEditor(e);
    StartFetch(e, number);
    return 0;
}

OocWord EditorClosed(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    E* e = Self(o);
    if (e->wait != W_NUMBER && e->wait != W_TEXT) return 0;
    const bool number = e->wait == W_NUMBER;
    e->close_code = static_cast<std::uint8_t>(a1);
    e->wait = W_NONE;
    // The editor has closed by itself, so it is only forgotten here and gets no DLG_TERMINATE.
    e->dialog = nullptr;
    const std::uint8_t c = e->close_code;
    if (cldr_fields_text_accepted(number, c)) {
        cldr_fields_text_take(&e->work, number, c);
        Forward(e);
    } else if (c == EDIT_END_CANCEL) {
        cldr_fields_text_take(&e->work, number, c);
        Backward(e);
    } else {
        cldr_fields_work_clean(&e->work);
        Abort(e);
    }
    return 0;
}

// A result that comes when none is awaited is freed here, the contact data before the block that
// points to it. The fetch pointer is cleared on a result in turn, so Free does not terminate a
// finished fetch.
OocWord FetchIn(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    E* e = Self(o);
    auto* r = ooc_as<MfetchResult>(a1);
    if (e->wait != W_FETCH) {
        if (r) {
            kmf_sb_seq_free(r->contact_data);
            os_block_dealloc(r);
        }
        return 0;
    }
    e->wait = W_NONE;
    e->fetch = nullptr;
    const bool number = Top(e) == S_FETCH_NUMBER;
    const CldrFetchOutcome outcome = cldr_fields_fetch_take(&e->work, number, r);
    Pop(e);
    if (outcome == CLDR_FETCH_TAKEN) {
        if (number) {
            // A fetched number is taken with close code 3, just as if the user had accepted it in
            // the editor, and the walk moves on. A fetched text goes back into the editor first.
            cldr_fields_text_take(&e->work, true, 3);
            e->close_code = 3;
            EndTextEditor(e);
            Forward(e);
        } else {
            OpenTextEditor(e, false);
        }
    } else if (outcome == CLDR_FETCH_CANCELLED) {
        if (number) {
            e->wait = W_NUMBER;
            if (e->dialog) ooc_send0(e->dialog, EDIT_DELEG_RESUME);
        } else {
            OpenTextEditor(e, false);
        }
    } else {
        e->close_code = 2;
        if (number) EndTextEditor(e);
        cldr_fields_work_clean(&e->work);
        Abort(e);
    }
    return 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    E* e = Self(o);
    if ((a1 & 0xFFFF) != kNoteEnded || e->wait != W_NOTE) return 0;
    e->wait = W_NONE;
    // Only the pair 2 and 0 counts as a normal end of the note; anything else makes NoteClosed
    // abort the operation.
    NoteClosed(e, a2 == 2 && a3 == 0);
    return 0;
}

OocWord Terminate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    E* e = Self(o);
    if (e->panel_state != 0) e->wait = W_NONE;
    // Free runs only when SM_EndRequested answers with end. Until then the editor stays in place
    // with its note and dialogs.
    if (SM_EndRequested(e, &e->panel_state) == SM_Next::end) Free(e);
    return 0;
}

// Answers the events 0x8462 and 0x8463 with 0 here, so they are not left to the base class.
OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kEvents[] = {
    {CL_MESSAGE_IN, MessageIn},
    {OPT_DELEG_BACK, ListBack},
    {OPT_DELEG_KEY, ListExit},
    {OPT_DELEG_GONE, ListGone},
    {OPT_DELEG_CHOSEN, ListChosen},
    {MULTIPART_DELEG_DATE_RESP, DateIn},
    {MULTIPART_DELEG_TIME_RESP, TimeIn},
    {EDIT_DELEG_OPTION, EditorOption},
    {EDIT_DELEG_ENDED, EditorClosed},
    {CLDR_NOTE_EDIT_ABORT, AbortEv},
    {CLDR_NOTE_EDIT_START, Start},
    {CLDR_NOTE_EDIT_START_WITH_NOTE, StartNote},
    {MFETCH_RESULT, FetchIn},
    {CLDR_NOTE_EDIT_TERMINATE, Terminate},
    {PANELAPP_NOTIFIED, Notified},
    {0x8462, Nothing},
    {0x8463, Nothing},
    {OOC_CONSTRUCT, Construct},
    {0, nullptr},
};

}  // namespace

const OocClass cldr_makenoteApplication_Class = {&cldr_makenoteApplication_Class, &PanelApp_Class, kEvents,
                                                 static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                                 sizeof(cldr_makenoteApplication), "cldr_makenoteApplication"};

// Gives null when an editor already exists or there is no memory. The caller then still has to
// start the editor with one of the two start events.
void* cldr_makenoteApplication_create(unsigned long object, void* owner) {
    if (g_live) return nullptr;
    auto* e = static_cast<E*>(os_block_alloc(sizeof(E)));
    if (!e) return nullptr;
    std::memset(static_cast<void*>(e), 0, sizeof *e);
    // Set before construction, so that Free can tell whether there is a registration to undo; a
    // zeroed index would not show that.
    e->app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    e->owner = owner;
    g_live = e;
    ooc_new(&cldr_makenoteApplication_Class, e, static_cast<OocWord>(object), 0);
    return e;
}

cldr_makenoteApplication* cldr_makenote_current() { return g_live; }

// The view functions accept a null editor and give 0 or null for it, so they can be called with
// the result of cldr_makenote_current directly.
std::uint16_t cldr_makenote_state(const cldr_makenoteApplication* e) { return e ? Top(e) : 0; }
std::uint8_t cldr_makenote_wait(const cldr_makenoteApplication* e) { return e ? e->wait : 0; }
void* cldr_makenote_dialog(const cldr_makenoteApplication* e) { return e ? e->dialog : nullptr; }
std::uint16_t cldr_makenote_note_text(const cldr_makenoteApplication* e) { return e ? e->last_note : 0; }
const CldrNote* cldr_makenote_note(const cldr_makenoteApplication* e) { return e ? e->work.note : nullptr; }
