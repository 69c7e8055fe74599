// sec_keyApplication: the PIN and PIN2 key sequences of the idle screen.
#include "sec_key.h"

#include <cstring>

#include "cm_commgr.h"
#include "editor_app.h"
#include "kmf_msg.h"
#include "sec_common.h"
#include "SimTrace.h"
#include "sm_runtime.h"
#include "text.h"

namespace {

// The one instance and its four text buffers are static; Construct ties them together by pointer.
// Only the request and note records are allocated while a sequence runs.
sec_keyApplication g_app;
bool g_created = false;

ucs2_char g_new_code[SEC_KEY_BUFFER];
ucs2_char g_old_code[SEC_KEY_BUFFER];
ucs2_char g_editor_text[SEC_KEY_BUFFER];
ucs2_char g_repeated_code[SEC_KEY_BUFFER];

sec_keyApplication* A(void* o) { return static_cast<sec_keyApplication*>(o); }

// Resource in the high byte, message id in the low byte, the same layout as the key that MessageIn
// compares with it.
constexpr std::uint16_t kKeyMatch = SEC_KEY_KEYSEQ_RESOURCE << 8 | SEC_KEY_KEYSEQ_MATCH;

// ---- The idle editor ----

void Subscribe(sec_keyApplication* a) {
    // The flag keeps a repeated call from subscribing twice. With no editor object nothing is sent
    // and the flag stays 0.
    void* editor = EditorApp_object();
    if (!editor || a->subscribed) return;
    ooc_send(editor, EDITOR_ADD_SUBSCRIBER, ooc_ptr(a), 0, 0);
    a->subscribed = 1;
}

// Can be called in any state: the removal is sent only while subscribed, and the flag drops even
// when the editor object is gone.
void Unsubscribe(sec_keyApplication* a) {
    void* editor = EditorApp_object();
    if (editor && a->subscribed) ooc_send(editor, EDITOR_REMOVE_SUBSCRIBER, ooc_ptr(a), 0, 0);
    a->subscribed = 0;
}

void ClearEditor() {
    if (void* editor = EditorApp_object()) ooc_send(editor, EDITOR_CLEAR_TEXT, 0, 0, 0);
}

// ---- Notes ----

// The note of `text`: the error note or the confirmation.
void Note(sec_keyApplication* a, const PANEL_DEFINITION* note, std::uint16_t text) {
    // The note is given the address of the record, so the record belongs to the application and is
    // released in End, once the note is over.
    if (!SM_Alloc(&a->note_params)) return;
    *a->note_params = text_param_make(TEXT_ID(text));
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(note), ooc_ptr(a->note_params), 0);
}

// The end of the entry: the editor emptied, the records freed; the next
// match indication starts the application again.
void End(sec_keyApplication* a) {
    // Reached when a note has ended, when an error answer needs no note and when a request record
    // cannot be allocated. Evaluate has unsubscribed before each of these, so emptying the editor
    // is not followed as new typing.
    ClearEditor();
    // No code stays behind in the buffers.
    for (ucs2_char* b : {a->new_code, a->old_code, a->editor_text, a->repeated_code})
        std::memset(b, 0, SEC_KEY_BUFFER * sizeof(ucs2_char));
    a->code_type = SEC_KEY_NO_TYPE;
    SM_Free(a->change_request);
    SM_Free(a->unblock_request);
    SM_Free(a->note_params);
    a->state = SEC_KEY_IDLE;
}

// The note of an error answer's cause for the current code type; 0 where
// the entry ends without one.
std::uint16_t CauseText(std::uint8_t type, std::uint8_t cause) {
    // The type matters only for a blocked code: a blocked PIN2 gives text 2387, while a blocked
    // PUK gives 0 and the caller ends the entry silently. Causes not listed read as a wrong code.
    switch (cause) {
    case SEC_CAUSE_WRONG_CODE:
    case SEC_CAUSE_NOT_ALLOWED: return SEC_KEY_TXT_WRONG;
    case SEC_CAUSE_CODE_BLOCKED:
        switch (type) {
        case SEC_CODE_PIN: return SEC_KEY_TXT_PIN_BLOCKED;
        case SEC_CODE_PIN2: return SEC_KEY_TXT_PIN2_BLOCKED;
        case SEC_CODE_PUK2: return SEC_KEY_TXT_PUK2_BLOCKED;
        default: return 0;
        }
    case SEC_CAUSE_REQUEST_OFF: return SEC_KEY_TXT_REQUEST_OFF;
    case SEC_KEY_CAUSE_NETWORK: return SEC_KEY_TXT_NETWORK;
    case SEC_KEY_CAUSE_CANCELLED: return 0;
    default: return SEC_KEY_TXT_WRONG;
    }
}

// ---- The editor text ----

std::size_t Length(const ucs2_char* s) {
    std::size_t n = 0;
    while (s[n]) ++n;
    return n;
}

// A text shorter than the prefix is handled too: its terminator differs from the prefix character,
// so the loop stops before reading past the end.
bool StartsWith(const ucs2_char* text, const char* prefix) {
    for (std::size_t k = 0; prefix[k]; ++k)
        if (text[k] != static_cast<ucs2_char>(prefix[k])) return false;
    return true;
}

bool IsSeparator(ucs2_char c) { return c == '*' || c == '#' || c == 'p' || c == 'w' || c == '+'; }

// Field `wanted` (0 to 5) of the text into `out` (SEC_KEY_BUFFER units):
// every separator ends a field; empty fields keep their number.
void Field(const ucs2_char* text, unsigned wanted, ucs2_char* out) {
    // In "**04*1234*5678*5678#" the two leading stars leave fields 0 and 1 empty, 04 is field 2
    // and the codes are fields 3, 4 and 5. The '#' raises the count to 6, which ends the loop.
    unsigned field = 0;
    std::size_t n = 0;
    for (std::size_t k = 0; text[k] && field <= 5; ++k) {
        if (IsSeparator(text[k])) {
            ++field;
            continue;
        }
        if (field == wanted && n < SEC_KEY_BUFFER - 1) out[n++] = text[k];
    }
    out[n] = 0;
}

// The code type of a whole sequence, or 0.
std::uint8_t SequenceType(const ucs2_char* text) {
    // A text still without '#' gives 0, and so does one with two. The star that closes each prefix
    // keeps "**04*" from matching a "**042*" sequence, so the order of the tests is free.
    unsigned hashes = 0;
    for (std::size_t k = 0; text[k]; ++k) hashes += text[k] == '#';
    if (hashes != 1) return 0;
    if (StartsWith(text, "**04*")) return SEC_CODE_PIN;
    if (StartsWith(text, "**042*")) return SEC_CODE_PIN2;
    if (StartsWith(text, "**05*")) return SEC_CODE_PUK;
    if (StartsWith(text, "**052*")) return SEC_CODE_PUK2;
    return 0;
}

bool InRange(const ucs2_char* code, std::size_t low, std::size_t high) {
    const std::size_t n = Length(code);
    return n >= low && n <= high;
}

// Comparing the units where the loop stopped also settles unequal lengths: "1234" against "12345"
// stops at index 4 with 0 against '5' and is not the same.
bool Same(const ucs2_char* x, const ucs2_char* y) {
    std::size_t k = 0;
    for (; x[k] && x[k] == y[k]; ++k) {
    }
    return x[k] == y[k];
}

void Send(sec_keyApplication* a, std::uint8_t* m) {
    if (m && CM_ComMgr_SendToResource(ZN_SECURITY, a, m) == 0) return;
    SimTraceWrite("sec_key: the request could not be sent\n");
}

// Runs at each text change while listening. An emptied editor ends the listening, an incomplete
// text changes nothing so that the next change is judged afresh, and a whole sequence leads to a
// note or to a request.
void Evaluate(sec_keyApplication* a) {
    void* editor = EditorApp_object();
    std::memset(a->editor_text, 0, SEC_KEY_BUFFER * sizeof(ucs2_char));
    if (editor) ooc_send(editor, EDITOR_GET_TEXT, 0, ooc_ptr(a->editor_text), SEC_KEY_TEXT_MAX);
    // The buffer has 50 units and 49 are asked for, so index 49 is free for the terminator that
    // the scans below depend on.
    a->editor_text[SEC_KEY_TEXT_MAX] = 0;
    if (a->editor_text[0] == 0) {
        Unsubscribe(a);
        a->state = SEC_KEY_IDLE;
        return;
    }
    const std::uint8_t type = SequenceType(a->editor_text);
    if (type == 0) return;
    a->code_type = type;
    Field(a->editor_text, 3, a->old_code);
    Field(a->editor_text, 4, a->new_code);
    Field(a->editor_text, 5, a->repeated_code);
    // From here the sequence is decided. The subscription has to go before any later step clears
    // the editor, or that clearing would be reported as typing.
    Unsubscribe(a);
    const bool unblock = type == SEC_CODE_PUK || type == SEC_CODE_PUK2;
    // A PUK has exactly 8 characters, the other codes 4 to 8. In "**04*123*5678*5678#" the old
    // code has 3, so the wrong-code text is chosen although the repetition matches.
    const bool lengths = (unblock ? InRange(a->old_code, 8, 8) : InRange(a->old_code, 4, 8)) &&
                         InRange(a->new_code, 4, 8) && InRange(a->repeated_code, 4, 8);
    if (!lengths || !Same(a->new_code, a->repeated_code)) {
        Note(a, &NOTE_WARNING, lengths ? SEC_KEY_TXT_MISMATCH : SEC_KEY_TXT_WRONG);
        a->state = SEC_KEY_ENTRY_NOTE;
        return;
    }
    sec_code_pair_req** slot = unblock ? &a->unblock_request : &a->change_request;
    sec_code_pair_req* r = SM_Alloc(slot);
    if (!r) {
        End(a);
        return;
    }
    std::memset(r, 0, sizeof *r);
    r->code_type = type;
    sec_code_from_ucs2(a->old_code, r->code);
    sec_code_from_ucs2(a->new_code, r->new_code);
    if (unblock) {
        r->id = SEC_CODE_VERIFY_REQ;
        // The state is set before the request leaves, so that MessageIn accepts the answer however
        // soon it comes.
        a->state = SEC_KEY_UNBLOCKING;
        Send(a, sec_code_verify_req_pack(SEC_CODE_VERIFY_REQ, r));
    } else {
        r->id = SEC_CODE_CHANGE_REQ;
        a->state = SEC_KEY_CHANGING;
        Send(a, sec_code_change_req_pack(SEC_CODE_CHANGE_REQ, r));
    }
    // The codes are in the message now: none kept here.
    std::memset(r->code, 0, sizeof r->code);
    std::memset(r->new_code, 0, sizeof r->new_code);
}

// ---- Answers ----

void ChangeAnswer(sec_keyApplication* a, const std::uint8_t* p, std::uint8_t id) {
    if (id == SEC_CODE_CHANGE_DONE_RESP) {
        Note(a, &NOTE_WAIT, a->code_type == SEC_CODE_PIN2 ? SEC_KEY_TXT_PIN2_CHANGED : SEC_KEY_TXT_PIN_CHANGED);
        a->state = SEC_KEY_CHANGE_NOTE;
        return;
    }
    if (!sec_code_change_error_resp_unpack(p, &a->change_answer)) return;
    const std::uint16_t text = CauseText(a->code_type, a->change_answer.value);
    if (text == 0) {
        End(a);
        return;
    }
    Note(a, &NOTE_WARNING, text);
    a->state = SEC_KEY_CHANGE_NOTE;
}

// Unlike a change, an unblocking empties the editor before its note is shown; End empties it once
// more afterwards.
void UnblockAnswer(sec_keyApplication* a, const std::uint8_t* p, std::uint8_t id) {
    if (id == SEC_CODE_VERIFY_DONE_RESP) {
        ClearEditor();
        Note(a, &NOTE_WAIT, SEC_KEY_TXT_UNBLOCKED);
        a->state = SEC_KEY_UNBLOCK_NOTE;
        return;
    }
    if (!sec_code_verify_error_resp_unpack(p, &a->unblock_answer)) return;
    ClearEditor();
    const std::uint16_t text = CauseText(a->code_type, a->unblock_answer.value);
    if (text == 0) {
        End(a);
        return;
    }
    Note(a, &NOTE_WARNING, text);
    a->state = SEC_KEY_UNBLOCK_NOTE;
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&sec_keyApplication_Class, o, id, a1, a2, a3);
    sec_keyApplication* a = A(o);
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0,
                sizeof(sec_keyApplication) - sizeof(PanelApp));
    a->new_code = g_new_code;
    a->old_code = g_old_code;
    a->editor_text = g_editor_text;
    a->repeated_code = g_repeated_code;
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    a->state = SEC_KEY_CREATED;
    return ooc_ptr(o);
}

// Until this has run the state is SEC_KEY_CREATED, and Activate, which accepts only SEC_KEY_IDLE,
// ignores match indications.
OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&sec_keyApplication_Class, o, id, a1, a2, a3);
    A(o)->state = SEC_KEY_IDLE;
    return r;
}

// A match indication that comes during a running sequence or its note finds another state and is
// dropped.
OocWord Activate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    sec_keyApplication* a = A(o);
    if (a->state != SEC_KEY_IDLE) return 0;
    Subscribe(a);
    a->state = SEC_KEY_LISTENING;
    return 0;
}

OocWord TextChanged(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (A(o)->state == SEC_KEY_LISTENING) Evaluate(A(o));
    return 0;
}

// The state alone tells whether an answer is expected: a change answer that comes while
// unblocking, or after End, is passed over. Messages go on to the base class whether handled here
// or not.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    sec_keyApplication* a = A(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    if (p && key == kKeyMatch) {
        ooc_send0(o, SEC_KEY_ACTIVATE);
    } else if (p && (key >> 8) == ZN_SECURITY && kmf_payload_available(p) >= 2) {
        const std::uint8_t m = static_cast<std::uint8_t>(key);
        if (a->state == SEC_KEY_CHANGING && (m == SEC_CODE_CHANGE_DONE_RESP || m == SEC_CODE_CHANGE_ERROR_RESP))
            ChangeAnswer(a, p, m);
        else if (a->state == SEC_KEY_UNBLOCKING && (m == SEC_CODE_VERIFY_DONE_RESP || m == SEC_CODE_VERIFY_ERROR_RESP))
            UnblockAnswer(a, p, m);
    }
    return ooc_send_super(&sec_keyApplication_Class, o, id, a1, a2, a3);
}

// The base class sees the notification first. Limiting End to the three note states keeps a note
// that ends at another time from wiping a running sequence.
OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&sec_keyApplication_Class, o, id, a1, a2, a3);
    sec_keyApplication* a = A(o);
    if (a1 == SEC_KEY_NOTE_ENDED &&
        (a->state == SEC_KEY_ENTRY_NOTE || a->state == SEC_KEY_CHANGE_NOTE || a->state == SEC_KEY_UNBLOCK_NOTE))
        End(a);
    return r;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {SEC_KEY_ACTIVATE, Activate},
    {EDITOR_TEXT_CHANGED, TextChanged},
    {CL_MESSAGE_IN, MessageIn},
    {PANELAPP_NOTIFIED, Notified},
    {0, nullptr},
};

}  // namespace

// The closing zero entry is not counted: seven table entries give 6.
const OocClass sec_keyApplication_Class = {&sec_keyApplication_Class, &PanelApp_Class, kEvents,
                                           static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                           sizeof(sec_keyApplication), "sec_keyApplication"};

// An instance that has been unregistered meanwhile is rebuilt in the same memory. The memset
// leaves 0 in the index, so the not-registered value is written before construction registers the
// object.
void sec_keyApplication_create(std::uint16_t object) {
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    g_app.app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&sec_keyApplication_Class, &g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

sec_keyApplication* sec_keyApplication_get() { return g_created ? &g_app : nullptr; }

// The editor subscription is ended while the instance is still registered. Without a created
// instance nothing happens.
void sec_keyApplication_destroy() {
    if (!g_created) return;
    Unsubscribe(&g_app);
    SM_Free(g_app.change_request);
    SM_Free(g_app.unblock_request);
    SM_Free(g_app.note_params);
    if (CM_ComMgr_Record(&g_app)) CM_ComMgr_Unregister(&g_app);
    g_created = false;
}
