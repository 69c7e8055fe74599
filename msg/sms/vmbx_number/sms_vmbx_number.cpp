// smsvmbx_numberApplication: the steps on the servers' answers, the
// query's answers and the notes' ends, and the ways of ending.
#include "sms_vmbx_number.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel_app.h"
#include "query_deleg.h"
#include "sm_runtime.h"
#include "sm_single.h"
#include "sms_vmbx_number_internal.h"
#include "sms_vmbx_number_msgs.h"
#include "text.h"

namespace {

using A = smsvmbx_numberApplication;

// Carries one request for a mailbox number through a chain of steps, where each step sends one
// request or opens a query or note, and `wait` names the only answer taken next. Both starts read
// the current line and the SIM's information; a get then reads the phonebook, while a save has its
// number checked. A number typed in the query goes through the same check, and a number that
// passes is written to the phonebook. The flow closes in End, with one answer to the owner, or in
// Delete when the owner stops it, with none.
A* Self(void* o) { return static_cast<A*>(o); }

// Emptied as soon as the instance answers or is told to delete, which can be before its panels are
// closed and its memory is gone.
A* g_live = nullptr;
// Outlives the instances: it keeps the text of the last number answered, for the menu and for
// smsvmbx_current_number_text.
ucs2_char g_current[SMSVMBX_NUMBER_MAX + 1] = {};

void Log(const char* text) { std::fprintf(stderr, "SMSVMBX : %s\n", text); }

constexpr std::uint16_t kNoteEnded = 0x41;
constexpr OocWord kEndKey = 1;

std::uint16_t Length(const ucs2_char* s) {
    std::uint16_t n = 0;
    while (s && s[n]) ++n;
    return n;
}

// `out` needs room for max + 1 units. With max 21, a text of 25 characters leaves 21 and a zero at
// out[21]; a null text gives an empty string.
void CopyCut(ucs2_char* out, const ucs2_char* text, std::uint16_t max) {
    std::uint16_t n = 0;
    for (; text && text[n] && n < max; ++n) out[n] = text[n];
    out[n] = 0;
}

// ---- Ending ----

void FreeOwned(A* a) {
    SM_Free(a->note);
    SM_Free(a->number);
    SM_Free(a->query_params);
    SM_Free(a->formatted_note);
}

// The answer to the owner, then the delete; the instance no longer counts
// as living once it answers, so that the owner may start another.
void End(A* a, std::uint16_t event, OocWord arg) {
    // Set first, so that whatever the owner sends back during its answer finds no step waiting,
    // and Delete does not take the owner's path.
    a->wait = SMSVMBX_NUMBER_W_FINISHED;
    if (g_live == a) g_live = nullptr;
    void* owner = a->owner;
    a->owner = nullptr;
    if (owner) ooc_send1(owner, event, arg);
    // Only after the answer, because SMSVMBX_NUMBER hands the owner a pointer into a->number. An
    // owner that needs the number later must copy it.
    FreeOwned(a);
    ooc_send0(a, SMSVMBX_DELETE);
}

// The end of a flow that the user or a failure cancels: 0x9923, or 0x9926
// with `save_result` for a save request.
void Cancel(A* a, OocWord save_result = SMSVMBX_SAVE_CANCELLED) {
    if (a->started_to_get) End(a, SMSVMBX_CANCELLED, 0);
    else End(a, SMSVMBX_SAVED, save_result);
}

// Sends at most once for each AnswerNumber: the pending mark is taken off before the request is
// built, so a later menu event does not send the same text again.
void SendMenuText(A* a) {
    if (a->menu_update != SMSVMBX_MENU_UPDATE_PENDING) return;
    a->menu_update = 0;
    std::uint8_t* m = MenuServer_item_value_request(SMSVMBX_MENU_ITEM, 1, g_current);
    if (!m) {
        Log("no message block for the menu text");
        return;
    }
    CM_ComMgr_SendToResource(SMSVMBX_RES_MENU, a, m);
}

// 0x9924 with the number (null in mode 0); the current number text follows
// it (text 0x0390 for an empty number) and goes to the menu.
void AnswerNumber(A* a) {
    static const ucs2_char kEmpty[1] = {0};
    const ucs2_char* number = a->number ? a->number : kEmpty;
    if (number[0]) CopyCut(g_current, number, SMSVMBX_NUMBER_MAX);
    else CopyCut(g_current, text_get(TEXT_ID(SMSVMBX_TXT_NO_NUMBER), text_current_language), SMSVMBX_NUMBER_MAX);
    a->menu_update = SMSVMBX_MENU_UPDATE_PENDING;
    // Must come before End, which deletes the instance that the menu request is sent from.
    ooc_send0(a, SMSVMBX_MENU_VALUES);
    End(a, SMSVMBX_NUMBER, a->mode == SMSVMBX_MODE_EDIT ? 0 : ooc_ptr(number));
}

// ---- Notes ----

void Note(A* a, const PANEL_DEFINITION* style, const ucs2_char* text, std::uint8_t after) {
    SM_Free(a->note);
    a->note = SM_AllocZeroed<text_param>();
    // The next step and the wait are in place before the note is shown, since Notified drops a
    // note's end that comes in any other state.
    a->after_note = after;
    a->wait = SMSVMBX_NUMBER_W_NOTE;
    if (!a->note) {
        Log("no memory for a note; it is left out");
        // Plays the note's end itself, with reason and detail 0, so the flow goes on to its next
        // step as if the user had let the note pass.
        ooc_send(a, PANELAPP_NOTIFIED, kNoteEnded, 0, 0);
        return;
    }
    *a->note = text_param_make(text);
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(style), ooc_ptr(a->note), 0);
}
void LongNote(A* a, std::uint16_t text, std::uint8_t after) { Note(a, &NOTE_WARNING, TEXT_ID(text), after); }

// ---- Steps ----

void Send(A* a, std::uint8_t resource, std::uint8_t* m, std::uint8_t wait) {
    // Set before the message leaves, so that Answer can match the reply. A missing block ends the
    // delegate in here, so callers must not touch `a` after Send.
    a->wait = wait;
    if (!m) {
        Log("request not sent; the flow ends");
        Cancel(a, SMSVMBX_SAVE_FAILED);
        return;
    }
    CM_ComMgr_SendToResource(resource, a, m);
}

// Memory and Field follow the same flag and must be used as a pair, for the read as for the write;
// SimInfo has to set the flag before either is called.
std::uint8_t Memory(const A* a) { return a->sim_mailboxes ? SMSVMBX_PB_MEMORY_SIM : SMSVMBX_PB_MEMORY_PHONE; }
std::uint8_t Field(const A* a) { return a->sim_mailboxes ? SMSVMBX_PB_FIELD_SIM : SMSVMBX_PB_FIELD_PHONE; }

void Query(A* a) {
    // The parameters are kept for the delegate's life and filled anew for each query, as a refused
    // number brings the query back.
    if (!a->query_params) a->query_params = SM_AllocZeroed<QueryParams>();
    QueryParams* q = a->query_params;
    a->query = q ? query_delegApplication_create(0, a) : nullptr;
    if (!a->query) {
        Log("no query; cancelled");
        Cancel(a);
        return;
    }
    *q = QueryParams{};
    q->prompt = TEXT_ID(SMSVMBX_TXT_PROMPT);
    q->header = TEXT_ID(SMSVMBX_TXT_QUERY_HEADER);
    q->second_label = TEXT_ID(SMSVMBX_TXT_QUERY_LABEL);
    // The query edits a->number in place: a number already read is shown for editing, and the
    // accepted text is there for Check without a copy. The limit set next is one less than the
    // buffer's units, which leaves the terminator its place.
    q->buffer = a->number;
    q->max_length = SMSVMBX_NUMBER_MAX;
    q->number_flag = 1;
    q->editor_kind = QUERY_EDITOR_NUMBER;
    q->input_mode = SMSVMBX_QUERY_INPUT_MODE;
    q->empty_opens_phonebook = 1;
    q->fetch_mode = QUERY_FETCH_NONE;
    q->counter_mode = QUERY_COUNTER_NONE;
    a->wait = SMSVMBX_NUMBER_W_QUERY;
    ooc_send1(a->query, QUERY_DELEG_START, ooc_ptr(q));
}

void ReadNumber(A* a) {
    Send(a, SMSVMBX_RES_PHONEBOOK, smsvmbx_pb_read_build(Memory(a), Field(a), a->index), SMSVMBX_NUMBER_W_READ);
}

void Check(A* a) {
    Send(a, SMSVMBX_RES_CALL, smsvmbx_call_check_build(a->number), SMSVMBX_NUMBER_W_CHECK);
}

// After the line and the SIM: read the number, or check the one to save.
void Located(A* a) {
    if (a->started_to_get) ReadNumber(a);
    else Check(a);
}

void Missing(A* a) {
    // A plain get shows nothing to the user: the owner receives an empty number and the menu the
    // text for no number.
    if (a->mode == SMSVMBX_MODE_GET) return AnswerNumber(a);
    if (!a->note_first) return Query(a);
    const std::uint16_t text = a->index == SMSVMBX_INDEX_EMAIL ? SMSVMBX_TXT_NO_NUMBER_3
                               : a->index == SMSVMBX_INDEX_FAX ? SMSVMBX_TXT_NO_NUMBER_4
                                                               : SMSVMBX_TXT_NO_NUMBER_VOICE;
    LongNote(a, text, SMSVMBX_AFTER_QUERY);
}

void PhonebookError(A* a) {
    // Drops whatever the buffer holds, so that a get answers with an empty number after an error.
    a->number[0] = 0;
    if (a->mode == SMSVMBX_MODE_GET) return AnswerNumber(a);
    LongNote(a, SMSVMBX_TXT_PHONEBOOK_ERROR, SMSVMBX_AFTER_CANCEL);
}

// The call server has looked at the number.
void Checked(A* a, bool rejected) {
    const std::uint16_t n = Length(a->number);
    if (rejected) {
        LongNote(a, SMSVMBX_TXT_NOT_VALID, a->started_to_get ? SMSVMBX_AFTER_QUERY : SMSVMBX_AFTER_SAVE_FAILED);
        return;
    }
    // A leading + earns one more character: with a maximum of 21, 21 digits are too long, while +
    // and 20 digits, or 20 digits alone, pass. Two characters are too short, three are enough.
    const bool too_long = n >= SMSVMBX_NUMBER_MAX && a->number[0] != '+';
    const bool too_short = n < 3;
    if (too_long || too_short) {
        // A save has no query to go back to, so a wrong length is reported to the owner at once,
        // without a note.
        if (!a->started_to_get) return End(a, SMSVMBX_SAVED, SMSVMBX_SAVE_FAILED);
        if (too_short) return LongNote(a, SMSVMBX_TXT_NOT_VALID, SMSVMBX_AFTER_QUERY);
        SM_Free(a->formatted_note);
        // The note names 20, the limit for a number without +.
        const ucs2_char* t = text_format(TEXT_ID(SMSVMBX_TXT_TOO_LONG), SMSVMBX_NUMBER_MAX - 1);
        const std::uint16_t tn = Length(t);
        // The note's text is held in a buffer of the delegate's own while the note is shown;
        // without memory for it the unformatted text is used.
        a->formatted_note = SM_AllocZeroed<ucs2_char>(tn + 1u);
        if (a->formatted_note) CopyCut(a->formatted_note, t, tn);
        Note(a, &NOTE_WARNING, a->formatted_note ? a->formatted_note : TEXT_ID(SMSVMBX_TXT_TOO_LONG),
             SMSVMBX_AFTER_QUERY);
        return;
    }
    Send(a, SMSVMBX_RES_PHONEBOOK, smsvmbx_pb_write_build(Memory(a), Field(a), a->index, a->number),
         SMSVMBX_NUMBER_W_WRITE);
}

void Written(A* a, bool saved) {
    // A save ends here for both results and leaves telling the user to its owner; a get shows a
    // note and then answers, or opens the query again with the number still in it.
    if (!a->started_to_get) return End(a, SMSVMBX_SAVED, saved ? SMSVMBX_SAVE_DONE : SMSVMBX_SAVE_FAILED);
    if (!saved) return LongNote(a, SMSVMBX_TXT_NOT_VALID, SMSVMBX_AFTER_QUERY);
    const bool other = a->index == SMSVMBX_INDEX_EMAIL || a->index == SMSVMBX_INDEX_FAX;
    Note(a, &NOTE_NOTICE, TEXT_ID(other ? SMSVMBX_TXT_SAVED_OTHER : SMSVMBX_TXT_SAVED_VOICE), SMSVMBX_AFTER_ANSWER);
}

// The number (`number` copied, cut to 21 characters; null: empty), then
// the current line.
void Begin(A* a, const ucs2_char* number) {
    // Zeroed and one unit longer than the longest number. The buffer serves the whole flow:
    // reading, editing, checking, writing and the answer.
    a->number = SM_AllocZeroed<ucs2_char>(SMSVMBX_NUMBER_MAX + 1u);
    if (!a->number) {
        Log("no memory for the number");
        return Cancel(a, SMSVMBX_SAVE_FAILED);
    }
    // Copied, so a save record need not outlive the start event.
    CopyCut(a->number, number, SMSVMBX_NUMBER_MAX);
    Send(a, SMSVMBX_RES_STORE, smsvmbx_store_read_build(SMSVMBX_STORE_ITEM_LINE), SMSVMBX_NUMBER_W_LINE);
}

// ---- Answers of the servers ----

void LineRead(A* a, const std::uint8_t* p, std::uint32_t n) {
    std::uint8_t item = 0xFF, value = 0;
    const bool read = smsvmbx_store_read_answer(p, n, &item, &value);
    if (a->index == SMSVMBX_INDEX_CURRENT_LINE)
        a->index = read && item == SMSVMBX_STORE_ITEM_LINE && value == 1 ? SMSVMBX_INDEX_LINE2 : SMSVMBX_INDEX_LINE1;
    Send(a, SMSVMBX_RES_SIM, smsvmbx_sim_req_build(SMSVMBX_SIM_INFO, SMSVMBX_SIM_INFO_SELECTOR), SMSVMBX_NUMBER_W_SIM_INFO);
}

void SimInfo(A* a, const std::uint8_t* p, std::uint32_t n) {
    a->sim_mailboxes = smsvmbx_sim_info_mailboxes(p, n) ? 1 : 0;
    if (!a->sim_mailboxes) return Located(a);
    // Only the arrival of this check's answer counts; Answer goes on to Located without looking at
    // its content.
    Send(a, SMSVMBX_RES_SIM, smsvmbx_sim_req_build(SMSVMBX_SIM_CHECK, SMSVMBX_SIM_INFO), SMSVMBX_NUMBER_W_SIM_CHECK);
}

void NumberRead(A* a, const std::uint8_t* p) {
    switch (smsvmbx_pb_read_answer(p, a->number, SMSVMBX_NUMBER_MAX)) {
    case SmsvmbxRead::found:
        // In edit mode the number found is offered in the query first, and goes out only after it
        // has been checked and written again.
        if (a->mode == SMSVMBX_MODE_EDIT) return Query(a);
        return AnswerNumber(a);
    case SmsvmbxRead::missing: return Missing(a);
    case SmsvmbxRead::error: return PhonebookError(a);
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&smsvmbx_numberApplication_Class, o, id, a1, a2, a3);
    A* a = Self(o);
    void* owner = a->owner;
    // Clears the delegate's own fields but not the PanelApp part that the base has just built. The
    // owner is put back afterwards and the stack given its starting value again.
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof(A) - sizeof(PanelApp));
    a->owner = owner;
    a->stack = SM_StateStackN<3>{};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t kNone[] = {0};
    static const std::uint16_t* const kSubscriptions[] = {kNone, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    g_current[SMSVMBX_NUMBER_MAX] = 0;
    CM_ComMgr_SetReady(o);
    a->wait = SMSVMBX_NUMBER_W_START;
    return ooc_ptr(o);
}

OocWord StartGet(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Self(o);
    // One start per instance: a second start of either kind finds another wait and is ignored.
    if (a->wait != SMSVMBX_NUMBER_W_START) return 0;
    a->started_to_get = 1;
    // Compared as a full word before it is cut to 8 bits, so 0x100 counts as out of range and
    // becomes the current line instead of passing as 0. The mode below is treated likewise and
    // falls back to a plain get.
    a->index = static_cast<std::uint8_t>(a1 <= SMSVMBX_INDEX_FAX ? a1 : SMSVMBX_INDEX_CURRENT_LINE);
    a->note_first = a2 ? 1 : 0;
    a->mode = static_cast<std::uint8_t>(a3 <= SMSVMBX_MODE_GET ? a3 : SMSVMBX_MODE_GET);
    Begin(a, nullptr);
    return 0;
}

OocWord StartSave(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    const auto* r = ooc_as<const SmsvmbxSaveRecord>(a1);
    // A null record leaves the delegate waiting, so a proper start can still follow.
    if (a->wait != SMSVMBX_NUMBER_W_START || !r) return 0;
    a->started_to_get = 0;
    a->index = r->index <= SMSVMBX_INDEX_FAX ? r->index : SMSVMBX_INDEX_CURRENT_LINE;
    a->mode = SMSVMBX_MODE_GET;
    Begin(a, r->number);
    return 0;
}

// Each wait takes only its own key, so late, repeated or foreign answers change nothing. Any
// branch may end the delegate, which makes this call the caller's last use of `a`.
void Answer(A* a, std::uint16_t key, const std::uint8_t* p, std::uint32_t n) {
    switch (a->wait) {
    case SMSVMBX_NUMBER_W_LINE:
        if (key == SMSVMBX_KEY_STORE_READ) LineRead(a, p, n);
        break;
    case SMSVMBX_NUMBER_W_SIM_INFO:
        if (key == SMSVMBX_KEY_SIM_INFO) SimInfo(a, p, n);
        break;
    case SMSVMBX_NUMBER_W_SIM_CHECK:
        if (key == SMSVMBX_KEY_SIM_CHECK) Located(a);
        break;
    case SMSVMBX_NUMBER_W_READ:
        if (key == SMSVMBX_KEY_PB_READ) NumberRead(a, p);
        else if (key == SMSVMBX_KEY_PB_NOT_SERVED) PhonebookError(a);
        break;
    case SMSVMBX_NUMBER_W_CHECK:
        if (key == SMSVMBX_KEY_CALL_CHECK) Checked(a, smsvmbx_call_check_rejects(p, n));
        break;
    case SMSVMBX_NUMBER_W_WRITE:
        // A refused write comes back as a result and lets a get try again; a phonebook that does
        // not serve the request cancels the flow, and a save is then answered as cancelled, not
        // failed.
        if (key == SMSVMBX_KEY_PB_WRITE) Written(a, smsvmbx_pb_write_answer(p));
        else if (key == SMSVMBX_KEY_PB_NOT_SERVED) Cancel(a);
        break;
    default: break;
    }
}

// Has to list every key that Answer handles: a key left out here is never copied and so never
// reaches its step.
bool Awaited(std::uint16_t key) {
    switch (key) {
    case SMSVMBX_KEY_STORE_READ: case SMSVMBX_KEY_SIM_INFO: case SMSVMBX_KEY_SIM_CHECK: case SMSVMBX_KEY_PB_READ:
    case SMSVMBX_KEY_PB_NOT_SERVED: case SMSVMBX_KEY_CALL_CHECK: case SMSVMBX_KEY_PB_WRITE:
        return true;
    default:
        return false;
    }
}

// The base class takes (and frees) every message first; an answer is then
// handled from a copy, so that a step that ends the delegate comes last.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    // Length, menu flags and copy are all taken before the base class runs, as the message is gone
    // afterwards. The length test guards byte 5, so a payload of 5 bytes is not read there.
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    const bool menu_values = p && key == SMSVMBX_KEY_MENU_VALUES && n > 5 && p[5] == 1;
    const bool menu_event = p && key == SMSVMBX_KEY_MENU_EVENT;
    std::uint8_t* copy = nullptr;
    if (p && Awaited(key)) {
        copy = CM_KMFMes_Alloc(n);
        if (copy) std::memcpy(copy, p, n);
        else Log("no block for an answer; dropped");
    }
    const OocWord result = ooc_send_super(&smsvmbx_numberApplication_Class, o, id, a1, a2, a3);
    if (menu_values) ooc_send0(o, SMSVMBX_MENU_VALUES);
    else if (menu_event) ooc_send0(o, SMSVMBX_MENU_EVENT);
    if (copy) {
        // From here on only the copy and the saved result are used, since the step may have
        // deleted the delegate.
        Answer(a, key, copy, n);
        CM_KMFMes_Free(copy);
    }
    return result;
}

OocWord MenuValues(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    SendMenuText(Self(o));
    return 0;
}

OocWord Ignored(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord QueryAccepted(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    if (a->wait != SMSVMBX_NUMBER_W_QUERY) return 0;
    // Forgotten, so that a later Delete does not send a close to a query that is gone.
    a->query = nullptr;  // it ends with its answer
    Check(a);
    return 0;
}

OocWord QueryNotAccepted(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    if (a->wait != SMSVMBX_NUMBER_W_QUERY) return 0;
    a->query = nullptr;
    a->note_reason = static_cast<std::uint32_t>(a1);
    // Going back is told apart from the other ways of leaving. No save case is needed, because
    // only a get opens the query.
    if (a1 == QUERY_BACK) End(a, SMSVMBX_NOT_ACCEPTED, 0);
    else End(a, SMSVMBX_CANCELLED, 0);
    return 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Self(o);
    // Only the low 16 bits name the event: 0x10041 counts as 0x41. The wait test drops the end of
    // a note the flow has already left.
    if (static_cast<std::uint16_t>(a1 & 0xFFFF) != kNoteEnded || a->wait != SMSVMBX_NUMBER_W_NOTE) return 0;
    a->note_reason = static_cast<std::uint32_t>(a2);
    a->note_detail = static_cast<std::uint32_t>(a3);
    SM_Free(a->note);
    // The end key, in either word, cancels whatever step the note was to lead to.
    if (a2 == kEndKey || a3 == kEndKey) {
        Cancel(a);
        return 0;
    }
    switch (a->after_note) {
    case SMSVMBX_AFTER_QUERY: Query(a); break;
    case SMSVMBX_AFTER_ANSWER: AnswerNumber(a); break;
    case SMSVMBX_AFTER_SAVE_FAILED: End(a, SMSVMBX_SAVED, SMSVMBX_SAVE_FAILED); break;
    default: Cancel(a); break;
    }
    return 0;
}

// The last step of both ways of ending. The delegate leaves the communication manager before its
// memory goes, and `a` must not be used after this call.
void Free(A* a) {
    if (g_live == a) g_live = nullptr;
    if (a->app.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(a);
    ooc_send0(a, OOC_DELETE);
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    void* none = nullptr;
    OocWord parent = 0;
    // Runs for each closed panel; the delegate is freed only when the state machine reports the
    // end.
    if (SM_PanelClosed(a, &a->panel_state, &none, &parent) == SM_Next::end) Free(a);
    return 0;
}

OocWord Delete(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    // End arrives here with the wait already finished and its buffers freed, so it skips this
    // part; only a delete from outside has the query and buffers still to clear.
    if (a->wait != SMSVMBX_NUMBER_W_FINISHED) {
        // Ended by its owner: no answer follows.
        if (g_live == a) g_live = nullptr;
        a->owner = nullptr;
        a->wait = SMSVMBX_NUMBER_W_FINISHED;  // the query's answer to its close is not taken
        void* query = a->query;
        a->query = nullptr;
        if (query) ooc_send0(query, QUERY_DELEG_CLOSE);
        FreeOwned(a);
    }
    // Frees at once when the state machine reports the end; otherwise Closed does it after the
    // panels have gone.
    if (SM_EndRequested(a, &a->panel_state) == SM_Next::end) Free(a);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {SMSVMBX_START, StartGet},
    {SMSVMBX_SAVE, StartSave},
    {CL_MESSAGE_IN, MessageIn},
    {SMSVMBX_MENU_VALUES, MenuValues},
    {SMSVMBX_MENU_EVENT, Ignored},
    {QUERY_DELEG_WORD, QueryAccepted},
    {QUERY_DELEG_NO_WORD, QueryNotAccepted},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},
    {SMSVMBX_DELETE, Delete},
    {0, nullptr},
};

}  // namespace

const OocClass smsvmbx_numberApplication_Class = {&smsvmbx_numberApplication_Class, &PanelApp_Class, kEvents,
                                                  static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                                  sizeof(smsvmbx_numberApplication), "smsvmbx_numberApplication"};

void* smsvmbx_numberApplication_create(OocWord object, void* owner) {
    return SM_CreateSingle(g_live, &smsvmbx_numberApplication_Class, object, owner);
}

// The buffer is static, so the pointer stays good after the delegate ends, but its text changes
// with the next number answered.
ucs2_char* smsvmbx_current_number_text() { return g_current; }

// Null once the instance has begun its answer, even if its panels are still closing.
smsvmbx_numberApplication* smsvmbx_number_live() { return g_live; }
