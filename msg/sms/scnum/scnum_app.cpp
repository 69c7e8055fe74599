// scnumApplication: the event table, the steps on the SMS server's answers,
// the query's answers and the notes' ends, and the two ways of ending.
#include "scnum_app.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "blank_app.h"
#include "cm_commgr.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "query_deleg.h"
#include "sms_alphabet.h"
#include "sms_msg.h"
#include "sms_requests.h"
#include "sms_server_msg.h"
#include "sms_ui_params.h"
#include "text.h"
#include "sm_single.h"

namespace {

using A = scnumApplication;

A* Self(void* o) { return static_cast<A*>(o); }

// The one instance that lives, or null.
A* g_live = nullptr;

void Trace(const char* text) { std::fprintf(stderr, "SCNUM : %s\n", text); }

// The SMS server's answers (resource 0x02 << 8 | id).
constexpr std::uint16_t kReadAnswer = 0x0215, kWriteAnswer = 0x0213;
constexpr std::uint8_t kNoteEndedCode = 0x41;
constexpr std::uint8_t kEndKey = 1;

// A null string counts as length 0, the same as an empty one.
std::size_t Length(const ucs2_char* s) {
    std::size_t n = 0;
    while (s && s[n]) ++n;
    return n;
}

// A copy of at most `max` characters of `text` in a new block; null
// without memory.
ucs2_char* Copy(const ucs2_char* text, std::size_t max) {
    // One character more than max is reserved for the terminator, so with max 21 the block holds
    // 22. With a null text only the terminator is written, which is how an empty number buffer of
    // full size is made; the characters behind it stay unset.
    auto* out = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>((max + 1) * sizeof(ucs2_char))));
    if (!out) return nullptr;
    std::size_t n = 0;
    for (; text && text[n] && n < max; ++n) out[n] = text[n];
    out[n] = 0;
    return out;
}

void FreeBlock(void* p) {
    if (p) os_block_dealloc(p);
}

// ---- Ending ----

void DeleteBlank(A* a) {
    // The field is cleared before the terminate is sent, so an event coming back during that call
    // finds no blank to end twice.
    void* blank = a->blank;
    a->blank = nullptr;
    if (blank) ooc_send0(blank, DLG_TERMINATE);
}

// The number is left out on purpose: Finish frees it itself, and HandOver gives it to the owner.
void FreeOwned(A* a) {
    SM_Free(a->note);
    FreeBlock(a->set);
    a->set = nullptr;
    FreeBlock(a->too_long_text);
    a->too_long_text = nullptr;
    SM_Free(a->query_params);
}

// Releases what the application holds and then requests its own deletion through the SCNUM_DELETE
// event. The object may be gone when this returns, so callers must not touch it afterwards.
void Finish(A* a) {
    FreeBlock(a->number);
    a->number = nullptr;
    FreeOwned(a);
    DeleteBlank(a);
    a->state = SCNUM_ENDED;
    ooc_send0(a, SCNUM_DELETE);
}

// 0x99B3 with the number, which becomes the owner's, and the end.
void HandOver(A* a) {
    SM_Free(a->note);
    ucs2_char* number = a->number;
    // The pointer is taken out of the application first, otherwise Finish would free the block
    // that the owner has just received.
    a->number = nullptr;
    if (!number) number = Copy(nullptr, 0);
    a->state = SCNUM_ENDED;  // the owner's handler finds it ended
    if (a->owner) ooc_send1(a->owner, SCNUM_NUMBER, ooc_ptr(number));
    else FreeBlock(number);
    Finish(a);
}

// 0x99B1 or 0x99B2, then the end once no SMS server answer is outstanding.
void Leave(A* a, std::uint16_t event) {
    // The state changes before the owner is told, so a step event arriving during that call is no
    // longer acted on. With an answer still outstanding the object has to stay: Drained finishes
    // it when the last one comes in.
    a->state = SCNUM_DRAINING;
    if (a->owner) ooc_send0(a->owner, event);
    if (a->outstanding == 0) Finish(a);
}

// ---- Steps ----

void Send(A* a, std::uint8_t* m) {
    // A missing message is not counted, and callers rely on that: an outstanding count of 0 right
    // after Send tells them that no answer will come, so they take the next step themselves.
    if (!m) {
        Trace("no message block for the SMS server");
        return;
    }
    CM_ComMgr_SendToResource(SMS_SRV_RESOURCE, a, m);
    ++a->outstanding;
}

void Note(A* a, const PANEL_DEFINITION* style, const ucs2_char* text, std::uint8_t after) {
    SM_Free(a->note);
    a->note = SM_AllocZeroed<text_param>();
    if (!a->note) {
        Trace("no memory for a note; it is left out");
        // State and follow-up must be set before the event goes out, because Notified ignores a
        // note's end in any other state. The two zero arguments count as an end without the end
        // key, so the flow goes on as if the note had been shown and had run out.
        a->state = SCNUM_NOTE;
        a->after_note = after;
        ooc_send(a, PANELAPP_NOTIFIED, kNoteEndedCode, 0, 0);
        return;
    }
    *a->note = text_param_make(text);
    a->after_note = after;
    a->state = SCNUM_NOTE;
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(style), ooc_ptr(a->note), 0);
}

// The number query of kind 1 ("Edit" above the editor, "OK" as the second
// label; an empty accept fetches from the phonebook) on the number text, at
// most 21 characters in the number editor. Null without memory.
QueryParams* NumberQuery(A* a) {
    auto* q = SM_AllocZeroed<QueryParams>();
    if (!q) return nullptr;
    q->prompt = TEXT_ID(SCNUM_TXT_PROMPT);
    q->header = TEXT_ID(SMS_TXT_EDIT);
    q->second_label = TEXT_ID(SMS_TXT_OK);
    // The query works directly on the application's number block, so the block must outlive the
    // query and hold max_length characters plus the terminator.
    q->buffer = a->number;
    q->max_length = SCNUM_NUMBER_MAX;
    q->number_flag = 1;
    q->editor_kind = QUERY_EDITOR_NUMBER;
    q->input_mode = QUERY_INPUT_NUMBER;
    q->empty_opens_phonebook = 1;
    q->fetch_mode = QUERY_FETCH_NONE;
    q->counter_mode = QUERY_COUNTER_NONE;
    return q;
}

void Query(A* a) {
    // The block is built once and used again when the query reopens after a note. As the number
    // buffer keeps the last accepted text, the user goes on editing the rejected entry instead of
    // starting empty.
    if (!a->query_params) a->query_params = NumberQuery(a);
    a->query = a->query_params ? query_delegApplication_create(0, a) : nullptr;
    if (!a->query) {
        Trace("no number query; left as by the end key");
        Leave(a, SCNUM_CANCEL);
        return;
    }
    a->state = SCNUM_QUERY;
    ooc_send1(a->query, QUERY_DELEG_START, ooc_ptr(a->query_params));
}

void Request(A* a, const ScnumRequest& r) {
    // Kept by value because the mode is needed again in SetRead, long after the caller's event has
    // returned.
    a->request = r;
    a->blank = blank_delegApplication_create(0, a);
    a->blank_flag = 1;
    if (a->blank) ooc_send(a->blank, BLANK_DELEG_START, 0, 0, a->blank_flag);
    // A failed copy does no harm here: Accepted falls back to the plain text.
    a->too_long_text = Copy(text_format(TEXT_ID(SCNUM_TXT_TOO_LONG), SCNUM_NUMBER_MAX_DIGITS), 160);
    // Allocated at full size although still empty, since SetRead and the query both write into it
    // later.
    a->number = Copy(nullptr, SCNUM_NUMBER_MAX);
    if (!a->number) {
        Trace("no memory for the number");
        Leave(a, SCNUM_CANCEL);
        return;
    }
    a->state = SCNUM_READ_SET;
    Send(a, sms_srv_req14_build(static_cast<std::uint8_t>(r.set)));
    if (a->outstanding == 0) Query(a);  // nothing to wait for: an empty number
}

// Answer 0x15: {transaction, 0x15, status, count, sub-block 0x0B from 4}.
void SetRead(A* a, const std::uint8_t* p, std::uint32_t n) {
    // The length is checked first, so the status byte is read only from a payload of at least 4
    // bytes. A failed or short answer leaves the set null, and the query then opens on an empty
    // number.
    if (n >= 4 && p[2] == 0) {
        a->set = sms_params_parse(p + 4, n - 4);
        if (!a->set) Trace("parameter set answer without a set dropped");
    }
    const ucs2_char* stored = a->set ? a->set->sc_address : nullptr;
    // Stops at the terminator, the number limit or the end of the address array, whichever comes
    // first. The index therefore never passes SCNUM_NUMBER_MAX, and the terminator still fits.
    std::size_t i = 0;
    for (; stored && i < SCNUM_NUMBER_MAX && i < std::size(a->set->sc_address) && stored[i]; ++i)
        a->number[i] = stored[i];
    a->number[i] = 0;
    // In this mode a stored number is handed over without asking the user; an empty one still
    // leads to the query.
    if (a->request.mode == SCNUM_MODE_STORED && a->number[0] != 0) {
        HandOver(a);
        return;
    }
    Query(a);
}

void Accepted(A* a) {
    const ucs2_char* number = a->number;
    const std::uint8_t check = sms_number_check_digits(number, SCNUM_NUMBER_MAX);
    if (check == SMS_NUMBER_INVALID) {
        Note(a, scnum_error_note(), TEXT_ID(SCNUM_TXT_NOT_VALID), SCNUM_AFTER_QUERY);
        return;
    }
    // Without a set there is nothing to put the address into, so the number is handed over after
    // the note and no write is tried.
    if (!a->set) {
        Note(a, scnum_error_note(), TEXT_ID(SCNUM_TXT_NO_SET), SCNUM_AFTER_HAND_OVER);
        return;
    }
    // The full length is allowed only with a leading plus. With the limit of 21, a plus and 20
    // digits pass, while 21 digits bring the note and then the query again.
    if (Length(number) == SCNUM_NUMBER_MAX && number[0] != '+') {
        Note(a, scnum_error_note(), a->too_long_text ? a->too_long_text : TEXT_ID(SCNUM_TXT_TOO_LONG),
             SCNUM_AFTER_QUERY);
        return;
    }
    // Only this one bit is cleared; the other indicators go back as they were read.
    a->set->indicators = static_cast<std::uint8_t>(a->set->indicators & ~SMS_PARAMS_NO_CENTRE);
    std::size_t i = 0;
    // The bound of i + 1 keeps the last array element free for the terminator.
    for (; number[i] && i + 1 < std::size(a->set->sc_address); ++i) a->set->sc_address[i] = number[i];
    a->set->sc_address[i] = 0;
    std::uint8_t* sb = nullptr;
    std::uint32_t length = 0;
    sms_params_build(&sb, &length, a->set);
    // If building the sub-block or the request fails, m stays null, Send counts nothing, and the
    // number is handed over below.
    std::uint8_t* m = sb ? sms_request_new(4 + length, SMS_PARAMS_WRITE_REQ) : nullptr;
    if (m) {
        m[3] = 1;
        std::memcpy(m + 4, sb, length);
    }
    // The sub-block was copied into the request, so it is freed here whether or not there is a
    // message.
    if (sb) sms_buf_free(sb);
    a->state = SCNUM_WRITE_SET;
    Send(a, m);
    if (a->outstanding == 0) HandOver(a);  // not written: handed over as after a failed write
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&scnumApplication_Class, o, id, a1, a2, a3);
    A* a = Self(o);
    // The clear below covers everything behind the PanelApp base, so the owner is saved and put
    // back. The zeros matter: the ending code relies on null pointers and a count of 0.
    void* owner = a->owner;
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof(A) - sizeof(PanelApp));
    a->owner = owner;
    a->stack = SM_StateStackN<2>{};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t kNoEvents[] = {0};
    // Both answers that MessageIn looks for have to be listed here.
    static const std::uint16_t kIndications[] = {0xFFFF, kWriteAnswer, kReadAnswer, 0};
    static const std::uint16_t* const kSubscriptions[] = {kNoEvents, kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    CM_ComMgr_SetReady(o);
    a->state = SCNUM_WAIT_REQUEST;
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    const auto* r = ooc_as<const ScnumRequest>(a1);
    // A second start, or one without a request, is ignored.
    if (a->state != SCNUM_WAIT_REQUEST || !r) return 0;
    Request(a, *r);
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    // The key joins resource and message id, so 0x0215 is answer 0x15 of resource 2. The
    // application's own event is sent first; the superclass gets the message in either case.
    if (p && (key == kReadAnswer || key == kWriteAnswer))
        ooc_send(o, key == kReadAnswer ? SCNUM_SET_READ : SCNUM_SET_WRITTEN, a2, kmf_payload_available(p), 0);
    return ooc_send_super(&scnumApplication_Class, o, id, a1, a2, a3);
}

// Lowers the outstanding count; true when the application was draining
// (and has ended once none is left).
bool Drained(A* a) {
    if (a->outstanding) --a->outstanding;
    if (a->state != SCNUM_DRAINING) return false;
    if (a->outstanding == 0) Finish(a);
    return true;
}

OocWord SetReadEvent(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    A* a = Self(o);
    // Draining is let through so that a late answer still lowers the count and can finish the
    // application.
    if (a->state != SCNUM_READ_SET && a->state != SCNUM_DRAINING) return 0;
    // After true the object may already be deleted, so nothing more may be done with it.
    if (Drained(a)) return 0;
    SetRead(a, ooc_as<const std::uint8_t>(a1), static_cast<std::uint32_t>(a2));
    return 0;
}

OocWord SetWrittenEvent(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    A* a = Self(o);
    if (a->state != SCNUM_WRITE_SET && a->state != SCNUM_DRAINING) return 0;
    if (Drained(a)) return 0;
    const auto* p = ooc_as<const std::uint8_t>(a1);
    // Only a confirmed write shows the saved note; a failed or short answer hands the number over
    // silently.
    if (a2 >= 3 && p[2] == 0) Note(a, scnum_confirmation_note(), TEXT_ID(SCNUM_TXT_SAVED), SCNUM_AFTER_HAND_OVER);
    else HandOver(a);
    return 0;
}

OocWord QueryWord(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    if (a->state != SCNUM_QUERY) return 0;
    // Cleared before Accepted runs, as that can open a new query and set the field again.
    a->query = nullptr;  // it ends with its answer
    Accepted(a);
    return 0;
}

OocWord QueryNoWord(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    if (a->state != SCNUM_QUERY) return 0;
    a->query = nullptr;
    a->query_result = static_cast<std::uint32_t>(a1);
    // Result 1 is reported as back; the others, such as 2 for left and 3 for cancelled, become
    // cancel.
    Leave(a, a->query_result == 1 ? SCNUM_BACK : SCNUM_CANCEL);
    return 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Self(o);
    if (static_cast<std::uint16_t>(a1 & 0xFFFF) != kNoteEndedCode || a->state != SCNUM_NOTE) return 0;
    a->note_end[0] = static_cast<std::uint8_t>(a2);
    a->note_end[1] = static_cast<std::uint8_t>(a3);
    SM_Free(a->note);
    // The end key in either byte overrides the planned follow-up. After the not-valid note, for
    // example, values 1 and 0 leave, while 0 and 0 reopen the query.
    if (a->note_end[0] == kEndKey || a->note_end[1] == kEndKey) Leave(a, SCNUM_CANCEL);
    else if (a->after_note == SCNUM_AFTER_QUERY) Query(a);
    else HandOver(a);
    return 0;
}

// The blank delegate reports a key and ends itself.
OocWord BlankEnded(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // Forgetting the pointer keeps DeleteBlank from sending a terminate to an object that has
    // ended.
    Self(o)->blank = nullptr;
    return 0;
}

// Reached from Closed or Delete, whichever is told that the end has come. The delete event goes
// last because the object is not usable after it.
void Free(A* a) {
    if (g_live == a) g_live = nullptr;
    if (a->app.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(a);
    ooc_send0(a, OOC_DELETE);
}

OocWord Closed(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Self(o);
    void* none = nullptr;
    OocWord parent = 0;
    if (SM_PanelClosed(a, &a->panel_state, &none, &parent) == SM_Next::end) Free(a);
    (void)id, (void)a1, (void)a2, (void)a3;
    return 0;
}

OocWord Delete(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    if (SM_EndRequested(a, &a->panel_state) == SM_Next::end) Free(a);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {SCNUM_START, Start},
    {CL_MESSAGE_IN, MessageIn},
    {SCNUM_SET_READ, SetReadEvent},
    {SCNUM_SET_WRITTEN, SetWrittenEvent},
    {QUERY_DELEG_WORD, QueryWord},
    {QUERY_DELEG_NO_WORD, QueryNoWord},
    {PANELAPP_NOTIFIED, Notified},
    {BLANK_DELEG_LEFT, BlankEnded},
    {BLANK_DELEG_KEY, BlankEnded},
    {BLANK_DELEG_RIGHT, BlankEnded},
    {BLANK_DELEG_BACK, BlankEnded},
    {PANELAPP_CLOSED, Closed},
    {SCNUM_DELETE, Delete},
    {0, nullptr},
};

}  // namespace

// The count leaves out the closing null entry: 15 table rows give 14 events.
const OocClass scnumApplication_Class = {&scnumApplication_Class, &PanelApp_Class, kEvents,
                                         static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                         sizeof(scnumApplication), "scnumApplication"};

void* scnumApplication_create(std::uint16_t object, void* owner) {
    return SM_CreateSingle(g_live, &scnumApplication_Class, object, owner);
}
