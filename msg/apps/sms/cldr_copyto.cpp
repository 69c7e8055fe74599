// Copy to calendar: the date picker, the date editor, the note id, the note
// write and the outcome note, one after the other; return points on the
// state stack say where each step goes on.
#include "cldr_copyto.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "cldr_fields.h"
#include "cldr_icon.h"
#include "cldr_msg.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_frame.h"
#include "gen_app.h"
#include "kmf_msg.h"
#include "multipart_deleg.h"
#include "note_panels.h"
#include "rtc_deleg.h"
#include "sm_runtime.h"
#include "text.h"

namespace {

// States.
enum : std::uint8_t {
    ST_NONE = 0,
    ST_EDITOR = 1,       // waiting for the date editor's result
    ST_NOTE = 2,         // showing a note
    ST_NOTE_ID = 3,      // waiting for the note-id reply
    ST_WRITE = 4,        // waiting for the note-write reply
    ST_PICKER_GONE = 5,  // waiting for the date picker to end
    ST_PICKER = 6,       // waiting for the date picker's result
    ST_READY = 7,
};

// Return points.
enum : std::uint16_t {
    // Each value is pushed before its step starts and popped by the handler that ends it, so order
    // matters. A full copy takes the stack from 12, 8, 10 in the picker to 12, 5 for the id, 12, 6
    // in the editor, 12, 7 for the write and 12, 7, 9 under the outcome note. These pushes are at
    // most three deep, and the stack holds four.
    RP_MEMORY_NOTE = 1,
    RP_NOTE_ID = 5,
    RP_EDITOR = 6,
    RP_WRITTEN = 7,
    RP_PICKED = 8,
    RP_OUTCOME_NOTE = 9,
    RP_PICKER = 10,
    RP_CALLER_NOTE = 12,
};

constexpr std::uint16_t kEvInit = GEN_APP_OWN_EVENTS;
constexpr std::uint16_t kNoteEnded = 0x41;
constexpr std::uint32_t kDefaultIcon = 0x8000005F;
constexpr std::uint16_t kTypeCaller = 0x40;
constexpr std::uint16_t kTextFull = 1612, kTextRefused = 1617, kTextSaved = 1624;
constexpr std::uint16_t kTextEditorTitle = 1630, kTextEditorPrompt = 2010, kTextOk = 2765, kTextBack = 2731;

// Working data of one copy. The GenApp part has to stay the first member, because Of() turns a
// GenApp pointer straight into a C pointer.
struct C {
    GenApp g;
    SM_StateStackN<4> stack;
    void* editor;               // the date editor (multipart dialog)
    void* picker;               // the date picker while it runs
    cldr_note_id_resp* id_reply;
    cldr_note_id_req* id_request;
    // Borrowed and edited in place through all the steps, so the caller has to keep it alive until
    // the result or the closed event arrives.
    CldrNote* note;             // the caller's
    cldr_note_write_resp* write_reply;
    // Used only to fill in the date editor's starting date; the note gets its date from the
    // editor's answer.
    struct {
        std::uint16_t year;
        std::uint8_t month, day;
    } picked;
    multipart_date_resp editor_result;
    multipart_date_req editor_block;
    // Kept in the object because Finish reports its address, not its value.
    std::uint32_t result;
    std::uint32_t mode;
    RtcDelegStart picker_block;
    RtcDelegResultRecord picker_result;
    std::uint32_t new_id;
    // The subject length as the caller passed it, put back by Finish, or by Freeing if the copy is
    // dismissed before that.
    std::uint16_t saved_length;
    std::uint8_t note_end[2];
    text_param note_text;
};

bool g_single = false;
std::atomic<unsigned> g_live{0};

C* Of(void* o) { return static_cast<C*>(o); }

void Trace(const char* what) { std::fprintf(stderr, "CLDR_COPYTO : %s\n", what); }

// Leaving a state frees the reply it waited for.
void SetState(C* c, std::uint8_t state) {
    // The test for a different new state keeps the reply alive when the same state is set again.
    // Handlers that still need reply data after a state change have to work from their own copy.
    if (c->g.state == ST_NOTE_ID && state != ST_NOTE_ID) cldr_note_id_resp_free(&c->id_reply);
    if (c->g.state == ST_WRITE && state != ST_WRITE) cldr_note_write_resp_free(&c->write_reply);
    c->g.state = state;
}

// Pops even when the value is not the expected one, so after a mismatch the entry is gone and the
// caller has to stop without going on to the next step.
bool PopExpect(C* c, std::uint16_t expected) {
    const std::uint16_t got = GenApp_Pop(&c->g);
    if (got == expected) return true;
    std::fprintf(stderr, "CLDR_COPYTO : return point %u where %u was expected: event dropped\n", got, expected);
    return false;
}

// Ends the copy with one result. The step's own return points have to be popped before this call,
// since the single pop here is meant for the caller's entry at the bottom.
void Finish(C* c, std::uint32_t result) {
    c->result = result;
    if (c->note) c->note->subject_length = c->saved_length;
    // Cleared before the result goes out, so that Freeing does not write to a note the caller may
    // already have disposed of.
    c->note = nullptr;
    GenApp_Pop(&c->g);  // the caller's note
    SetState(c, ST_NONE);
    GenApp_Finish(&c->g, CLDR_COPY_RESULT, ooc_ptr(&c->result));
}

// Sets the waiting state before sending, since a reply that arrives in another state is ignored. A
// null message, left by a failed allocation or packing, takes the same path as a refused send: the
// step's return point is popped and the copy fails.
void Send(C* c, std::uint8_t* m, std::uint8_t state) {
    SetState(c, state);
    if (!m || CM_ComMgr_SendToResource(CLDR_RESOURCE, c, m) != 0) {
        Trace("a calendar request could not be sent");
        GenApp_Pop(&c->g);  // the step's return point
        Finish(c, CLDR_COPY_FAILED);
    }
}

// Pushes its return point on top of the one of the step that led here, which stays below.
// NotifiedEv therefore has two entries to pop when the note ends.
void ShowNote(C* c, const PANEL_DEFINITION* panel, std::uint16_t text, std::uint16_t after) {
    GenApp_Push(&c->g, after);
    SetState(c, ST_NOTE);
    c->note_text = text_param_make(TEXT_ID(text));
    ooc_send(c, PANELAPP_NOTE_1, ooc_ptr(panel), ooc_ptr(&c->note_text), 0);
}

// ---- Steps ----

void Start(C* c, CldrNote* note, const std::uint32_t* mode) {
    c->note = note;
    // The mode is optional and copied at once; a null pointer counts as 0.
    c->mode = mode ? *mode : 0;
    GenApp_Push(&c->g, RP_CALLER_NOTE);
    // Saved before the limit is applied. A long subject is shortened by its length only, the
    // characters stay in the buffer, so restoring the length restores the whole text.
    c->saved_length = note->subject_length;
    if (note->subject_length > CLDR_COPY_TEXT_MAX) note->subject_length = CLDR_COPY_TEXT_MAX;
    GenApp_Push(&c->g, RP_PICKED);
    c->picker_block = RtcDelegStart{RTC_OP_DATE_TIME, 8, 0, 0, 0, 1, 0};
    GenApp_Push(&c->g, RP_PICKER);
    SetState(c, ST_PICKER);
    c->picker = rtc_delegApplication_create(0, c);
    // Three return points are on the stack here. The two pops remove 10 and 8, and Finish takes
    // the last, 12.
    if (!c->picker) {
        Trace("no date picker");
        GenApp_Pop(&c->g);
        GenApp_Pop(&c->g);
        Finish(c, CLDR_COPY_FAILED);
        return;
    }
    ooc_send1(c->picker, RTC_DELEGATE_START, ooc_ptr(&c->picker_block));
}

// Both blocks are allocated before anything is sent. If either is missing the message stays null,
// and Send turns that into a failed copy.
void AskNoteId(C* c) {
    c->id_request = cldr_note_id_req_new();
    c->id_reply = cldr_note_id_resp_new();
    std::uint8_t* m = nullptr;
    if (c->id_request && c->id_reply) {
        c->id_request->transaction = 1;
        c->id_request->category = 0;  // a calendar note
        m = cldr_kmf_note_id_req_pack(CLDR_NOTE_ID_REQ, c->id_request);
    }
    GenApp_Push(&c->g, RP_NOTE_ID);
    Send(c, m, ST_NOTE_ID);
}

// Packs and sends the note; RP_WRITTEN has to be on the stack already. A note with an empty
// subject is given the name of its icon in the current language, so the icon must be settled
// before this call.
void Write(C* c) {
    CldrNote* n = c->note;
    if (n->subject_length == 0) {
        SM_Free(n->subject);
        const std::uint8_t index = cldr_icon_index_get(n->icon);
        if (index < CLDR_MAX_ICON_ENTRY_IDX) {
            const ucs2_char* name = text_get(TEXT_ID(cldr_icon_table[index].text_id), text_current_language);
            const std::uint32_t units = name ? ucs2_strlen(name) : 0;
            // One unit more than the name, zeroed, leaves the text terminated: a name of 7 units
            // gets 8. The length is set only once the copy has been made and does not count the
            // terminator.
            n->subject = SM_AllocZeroed<ucs2_char>(units + 1);
            if (n->subject && units) {
                std::memcpy(n->subject, name, units * sizeof(ucs2_char));
                n->subject_length = static_cast<std::uint16_t>(units);
            }
        }
    }
    c->write_reply = cldr_note_write_resp_new();
    std::uint8_t* m = c->write_reply ? cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, n) : nullptr;
    Send(c, m, ST_WRITE);
}

// Continues after a good note-id reply: completes the note's fields, then either writes it
// directly or opens the date editor on the picked date.
void PrepareNote(C* c) {
    if (!PopExpect(c, RP_NOTE_ID)) return;
    CldrNote* n = c->note;
    // Only this type is replaced, together with the icon; a note with any other type keeps both as
    // the caller set them.
    if (n->type == kTypeCaller) cldr_makenote_default_type_get(&n->type, &n->icon);
    n->transaction = 1;
    n->category = 0;
    n->reserved3 = 0, n->reserved8 = 0, n->reserved50 = 0;
    n->note_id = c->new_id;
    // Without the editor nothing here changes the note's start and end dates, so those the caller
    // supplied are the ones written.
    if (c->mode == CLDR_COPY_NO_DATE_EDITOR) {
        GenApp_Push(&c->g, RP_WRITTEN);
        Write(c);
        return;
    }
    GenApp_Push(&c->g, RP_EDITOR);
    c->editor_block = multipart_date_req{};
    c->editor_block.texts = MultipartTexts{TEXT_ID(kTextEditorTitle), TEXT_ID(kTextEditorPrompt), TEXT_ID(kTextOk),
                                           TEXT_ID(kTextBack)};
    c->editor_block.year = c->picked.year;
    c->editor_block.month = c->picked.month;
    c->editor_block.day = c->picked.day;
    c->editor_block.date_format = 1;
    SetState(c, ST_EDITOR);
    c->editor = multipart_delegApplication_create(0, c);
    if (!c->editor) {
        Trace("no date editor");
        GenApp_Pop(&c->g);
        Finish(c, CLDR_COPY_FAILED);
        return;
    }
    ooc_send1(c->editor, MULTIPART_DELEG_DATE_REQ, ooc_ptr(&c->editor_block));
}

// The request block is released first, whatever the reply says. An unreadable reply gets status 1,
// which matches no special case and so ends as a failure.
void NoteIdReply(C* c, const std::uint8_t* p) {
    cldr_note_id_req_free(&c->id_request);
    cldr_note_id_resp r{};
    if (!cldr_kmf_note_id_resp_unpack(p, &r)) {
        Trace("an unreadable note-id reply: taken as a failure");
        r.status = 1;
    }
    if (c->id_reply) *c->id_reply = r;
    if (r.status == 0) {
        // Copied out of the reply because PrepareNote reads the id from the object.
        c->new_id = r.note_id;
        PrepareNote(c);
    } else if (r.status == 2 || r.status == 3) {
        // RP_NOTE_ID is left on the stack under the note's return point; NotifiedEv pops it when
        // the note ends.
        ShowNote(c, &NOTE_NOTICE, kTextFull, RP_MEMORY_NOTE);
    } else if (PopExpect(c, RP_NOTE_ID)) {
        Finish(c, CLDR_COPY_FAILED);
    }
}

// Works on a local copy, because showing a note leaves ST_WRITE and that frees the stored reply.
// RP_WRITTEN is popped here only on the path without a note; otherwise it waits for the note's
// end.
void WriteReply(C* c, const std::uint8_t* p) {
    cldr_note_write_resp r{};
    if (!cldr_kmf_note_write_resp_unpack(p, &r)) {
        Trace("an unreadable note-write reply: taken as a failure");
        r.status = 1;
    }
    if (c->write_reply) *c->write_reply = r;
    switch (r.status) {
    case 0:
        c->note->note_id = r.note_id;
        ShowNote(c, &NOTE_WAIT, kTextSaved, RP_OUTCOME_NOTE);
        break;
    case 2:
    case 3: ShowNote(c, &NOTE_NOTICE, kTextFull, RP_OUTCOME_NOTE); break;
    case 10: ShowNote(c, &NOTE_NOTICE, kTextRefused, RP_OUTCOME_NOTE); break;
    default:
        if (PopExpect(c, RP_WRITTEN)) Finish(c, CLDR_COPY_FAILED);
        break;
    }
}

// ---- Handlers ----

bool In(C* c, std::uint8_t state, const char* event) {
    // Late or repeated events are dropped here without touching the stack, so they cannot use up a
    // return point that belongs to the current step.
    if (c->g.state == state) return true;
    std::fprintf(stderr, "CLDR_COPYTO : %s in state %u: ignored\n", event, c->g.state);
    return false;
}

OocWord StartEv(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    C* c = Of(o);
    if (!In(c, ST_READY, "start")) return 0;
    auto* note = ooc_as<CldrNote>(a1);
    if (!note) {
        Trace("start without a note: ignored");
        return 0;
    }
    Start(c, note, ooc_as<const std::uint32_t>(a2));
    return 0;
}

// Only stores the answer. The next step waits for the picker's ended event, so that the picker has
// finished before another dialog or note appears. A null record is stored as all zeros, which is
// not the picked status 1.
OocWord PickerAnswerEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    C* c = Of(o);
    if (!In(c, ST_PICKER, "date picker result")) return 0;
    const auto* r = ooc_as<const RtcDelegResultRecord>(a1);
    c->picker_result = r ? *r : RtcDelegResultRecord{};
    SetState(c, ST_PICKER_GONE);
    return 0;
}

// Pops 10 and then 8, the reverse of the pushes in Start, leaving 12 for Finish or for the next
// step to build on.
OocWord PickerGoneEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    C* c = Of(o);
    if (!In(c, ST_PICKER_GONE, "date picker gone")) return 0;
    c->picker = nullptr;
    if (!PopExpect(c, RP_PICKER)) return 0;
    const std::uint32_t kind = c->picker_result.status;
    if (!PopExpect(c, RP_PICKED)) return 0;
    if (kind == 1) {
        c->picked = {c->picker_result.year, c->picker_result.month, c->picker_result.day};
        AskNoteId(c);
    } else {
        Finish(c, kind == RTC_STATUS_BACK ? CLDR_COPY_CANCELLED : CLDR_COPY_FAILED);
    }
    return 0;
}

// The answer is copied into the object first, with a null one read as a bad request, which leads
// to a failed copy. Unlike the picker, the editor needs no separate ended event before the copy
// goes on.
OocWord EditorEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    C* c = Of(o);
    if (!In(c, ST_EDITOR, "date editor result")) return 0;
    const auto* r = ooc_as<const multipart_date_resp>(a1);
    c->editor_result = r ? *r : multipart_date_resp{0, 0, 0, MULTIPART_BAD_REQUEST};
    c->editor = nullptr;  // it ends itself after its result
    if (!PopExpect(c, RP_EDITOR)) return 0;
    const multipart_date_resp& e = c->editor_result;
    if (e.status == MULTIPART_OK) {
        CldrNote* note = c->note;
        // Start and end get the same date, so the note begins and ends on one day; its other
        // fields are left alone.
        note->start_year = note->end_year = e.year;
        note->start_month = note->end_month = e.month;
        note->start_day = note->end_day = e.day;
        GenApp_Push(&c->g, RP_WRITTEN);
        Write(c);
    } else {
        Finish(c, e.status == MULTIPART_BACK ? CLDR_COPY_CANCELLED : CLDR_COPY_FAILED);
    }
    return 0;
}

// The key carries the resource in its high byte and the message id in its low byte: resource 0x12
// with id 0x34 would be 0x1234. Each message goes on to the superclass afterwards, including those
// ignored here.
OocWord MessageInEv(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    C* c = Of(o);
    const auto key = static_cast<std::uint16_t>(a3);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    if (key == (CLDR_RESOURCE << 8 | CLDR_NOTE_ID_RESP)) {
        if (In(c, ST_NOTE_ID, "note-id reply")) NoteIdReply(c, p);
    } else if (key == (CLDR_RESOURCE << 8 | CLDR_NOTE_WRITE_RESP)) {
        if (In(c, ST_WRITE, "note-write reply")) WriteReply(c, p);
    }
    return ooc_send_super(&cldr_copytoApplication_Class, o, id, a1, a2, a3);
}

// Takes the note's own return point first to learn which note ended, then the step's below it.
// From 12, 7, 9 this leaves 12, the entry Finish expects.
OocWord NotifiedEv(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    C* c = Of(o);
    if (static_cast<std::uint16_t>(a1) != kNoteEnded || c->g.state != ST_NOTE) return 0;
    c->note_end[0] = static_cast<std::uint8_t>(a2);
    c->note_end[1] = static_cast<std::uint8_t>(a3);
    const bool normal = a2 == 2 && a3 == 0;
    const std::uint16_t rp = GenApp_Pop(&c->g);
    if (rp == RP_OUTCOME_NOTE) {
        if (PopExpect(c, RP_WRITTEN)) Finish(c, normal ? CLDR_COPY_DONE : CLDR_COPY_FAILED);
    } else if (rp == RP_MEMORY_NOTE) {
        if (PopExpect(c, RP_NOTE_ID)) Finish(c, normal ? CLDR_COPY_CANCELLED : CLDR_COPY_FAILED);
    } else {
        std::fprintf(stderr, "CLDR_COPYTO : note ended at return point %u: dropped\n", rp);
    }
    return 0;
}

// Dismissed with the date editor open: the editor is told to go and from
// now on reports to no one.
OocWord TerminateEv(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    C* c = Of(o);
    if (c->editor && c->g.reporting == 0) {
        void* editor = c->editor;
        c->editor = nullptr;
        // Has to come before the terminate event, or the editor could still report to this object
        // while it is being taken down.
        DialogFrame_Of(editor)->caller = nullptr;
        ooc_send0(editor, DLG_TERMINATE);
    }
    return GenApp_Terminate(o, id, a1, a2, a3);
}

// Until the init event has set ST_READY, a start event is ignored by the state check in StartEv.
void Dispatch(GenApp* a, std::uint16_t event, OocWord, OocWord, OocWord) {
    if (event == kEvInit) a->state = ST_READY;
}

// Last clean-up, reached after a result as well as after a dismissal. The note is still set only
// in the second case. The owner hears of the closing after its note has been restored.
void Freeing(GenApp* a) {
    C* c = Of(a);
    if (c->note) c->note->subject_length = c->saved_length;  // dismissed mid-way
    c->note = nullptr;
    SM_Free(c->id_reply);
    SM_Free(c->id_request);
    cldr_note_write_resp_free(&c->write_reply);
    if (c->g.owner) ooc_send0(c->g.owner, CLDR_COPY_CLOSED);
    g_live.fetch_sub(1);
}

// Declared ahead because the definitions form a ring: Construct needs the kind, the kind needs the
// class, the class needs the event table, and the table needs Construct.
extern const GenAppKind kKind;

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    g_live.fetch_add(1);
    return GenApp_Construct(o, &kKind, a1, a2, a3);
}

// The entry with a null handler ends the table, so new events have to go before it.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, MessageInEv},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, NotifiedEv},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {GEN_APP_TERMINATE, TerminateEv},
    {CLDR_COPY_START, StartEv},
    {RTC_DELEGATE_RESULT, PickerAnswerEv},
    {RTC_DELEGATE_ENDED, PickerGoneEv},
    {MULTIPART_DELEG_DATE_RESP, EditorEv},
    {0, nullptr}};

const GenAppKind kKind = {&cldr_copytoApplication_Class,
                          &g_single,
                          offsetof(C, stack),
                          4,
                          false,
                          nullptr,
                          kEvInit,
                          SM_PANEL_OPEN_RELEASABLE,
                          Dispatch,
                          nullptr,
                          nullptr,
                          nullptr,
                          Freeing};

}  // namespace

const OocClass cldr_copytoApplication_Class = {&cldr_copytoApplication_Class, &PanelApp_Class, kEvents, 1, sizeof(C),
                                               "cldr_copytoApplication"};

void* cldr_copytoApplication_create(unsigned long object, void* owner) {
    return GenApp_Create(&kKind, static_cast<std::uint16_t>(object), owner);
}

void* cldr_copytoApplication(unsigned long object, void* owner) { return cldr_copytoApplication_create(object, owner); }

unsigned cldr_copyto_live() { return g_live.load(); }
