// sec_queryApplication: the security code query of the UI task.
#include "sec_query.h"

#include <array>
#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "dial_gsm.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "os_mem.h"
#include "sec_common.h"
#include "soft_ind_appl.h"
#include "text.h"

namespace {

SecQuery g_app;
bool g_made = false;

SecQuery* Q(void* o) { return static_cast<SecQuery*>(o); }

constexpr std::uint16_t SecKey(std::uint8_t id) { return static_cast<std::uint16_t>(ZN_SECURITY << 8 | id); }
// The call server's indications of a call's end (resource 1).
constexpr std::uint8_t kCallResource = 0x01;
constexpr std::uint8_t CALL_TERMINATED_RESP = 0x04, CALL_RELEASE_RESP = 0x09;
constexpr std::uint16_t CallKey(std::uint8_t id) { return static_cast<std::uint16_t>(kCallResource << 8 | id); }

constexpr std::uint16_t kNoteEnded = 0x41;
constexpr std::uint8_t kStatusRequested = SEC_STATE_CODE_TO_ENTER;  // 33
constexpr std::uint8_t kCauseUpinBlocked = 45;
constexpr std::uint8_t kStateUpinRequired = 44;
constexpr std::uint8_t kSimReady20 = 20, kSimReady21 = 21;
constexpr std::uint8_t kMinCode = 4, kUnblockLength = 8;

// ---- Texts ----

// The text parameters of the notes and indications: constant records, as a
// note may still be queued when the query that asked for it has ended.
const text_param* Param(std::uint16_t id) {
    static const std::uint16_t kIds[] = {
        SEC_QUERY_TXT_ACCEPTED,    SEC_QUERY_TXT_CODE_ERROR,   SEC_QUERY_TXT_MISMATCH, SEC_QUERY_TXT_PIN_BLOCKED,
        SEC_QUERY_TXT_PIN2_BLOCKED, SEC_QUERY_TXT_PUK2_BLOCKED, SEC_QUERY_TXT_NETWORK,  SEC_QUERY_TXT_CARD_27,
        SEC_QUERY_TXT_CARD_30,     SEC_QUERY_TXT_CARD_31,      SEC_QUERY_TXT_CARD_26,  SEC_QUERY_TXT_CARD_22,
    };
    constexpr std::size_t kCount = sizeof kIds / sizeof kIds[0];
    static const std::array<text_param, kCount> kParams = [] {
        std::array<text_param, kCount> t{};
        for (std::size_t i = 0; i < kCount; ++i) t[i] = text_param_make(TEXT_ID(kIds[i]));
        return t;
    }();
    for (std::size_t i = 0; i < kCount; ++i)
        if (kIds[i] == id) return &kParams[i];
    return &kParams[1];
}

// The prompt of a code type.
std::uint16_t PromptOf(std::uint8_t type) {
    switch (type) {
        case SEC_CODE_SECURITY: return SEC_QUERY_TXT_SECURITY;
        case SEC_CODE_PIN: return SEC_QUERY_TXT_PIN;
        case SEC_CODE_PIN2: return SEC_QUERY_TXT_PIN2;
        case SEC_CODE_PUK: return SEC_QUERY_TXT_PUK;
        case SEC_CODE_PUK2: return SEC_QUERY_TXT_PUK2;
        case SEC_CODE_UPIN: return SEC_QUERY_TXT_UPIN;
        case SEC_CODE_UPUK: return SEC_QUERY_TXT_UPUK;
        default: return SEC_QUERY_TXT_SECURITY;
    }
}
// The new code's prompts after an unblocking code: after the universal
// PUK the new code is a universal PIN.
std::uint16_t NewCodePrompt(const SecQuery* q) {
    return q->code_type == SEC_CODE_UPUK ? SEC_QUERY_TXT_UPIN : SEC_QUERY_TXT_NEW_PIN;
}
std::uint16_t ConfirmPrompt(const SecQuery* q) {
    return q->code_type == SEC_CODE_UPUK ? SEC_QUERY_TXT_UPIN : SEC_QUERY_TXT_CONFIRM_PIN;
}
std::uint16_t UnblockPrompt(const SecQuery* q) {
    return q->code_type == SEC_CODE_UPUK ? SEC_QUERY_TXT_UPUK : SEC_QUERY_TXT_PUK;
}

// ---- Strings ----

unsigned Length(const ucs2_char* s) {
    unsigned n = 0;
    while (s && s[n]) ++n;
    return n;
}
bool Same(const ucs2_char* a, const ucs2_char* b) {
    for (;; ++a, ++b) {
        if (*a != *b) return false;
        if (*a == 0) return true;
    }
}
template <std::size_t N>
void CopyCode(ucs2_char (&to)[N], const ucs2_char* from) {
    std::size_t i = 0;
    for (; from && from[i] && i + 1 < N; ++i) to[i] = from[i];
    for (; i < N; ++i) to[i] = 0;
}
template <std::size_t N>
void Wipe(ucs2_char (&buffer)[N]) {
    std::memset(buffer, 0, sizeof buffer);
}

// ---- Sending ----

void Send(SecQuery* q, std::uint8_t* m, const char* what) {
    if (!m || CM_ComMgr_SendToResource(ZN_SECURITY, q, m) != 0) SimTraceWritef("sec_query: %s not sent\n", what);
}

void SendStateRequest(SecQuery* q, std::uint8_t kind) {
    if (!q->state_request) q->state_request = SM_AllocZeroed<sec_state_req>();
    sec_state_req r{0, SEC_STATE_REQ, kind, 0};
    if (q->state_request) {
        *q->state_request = r;
    }
    Send(q, sec_msg_short_pack(SEC_STATE_REQ, &r), "SEC_STATE_REQ");
}

void FreeStateRequest(SecQuery* q) {
    if (q->state_request) SM_Free(q->state_request);
}

void FreeVerify(SecQuery* q) {
    if (!q->verify) return;
    std::memset(q->verify, 0, sizeof *q->verify);
    SM_Free(q->verify);
}

// ---- Common steps ----

void Panel(SecQuery* q, std::uint8_t action, std::uint8_t owner) {
    SM_PanelRequest(q, action, owner, &q->panel_state, const_cast<PANEL_DEFINITION*>(&QUERY_CODE_PANEL), 0,
                    &q->pending_descriptor, &q->pending_argument, &q->panel_owner);
}

void Enter(SecQuery* q, std::uint8_t n) {
    if (n == SEC_QUERY_CODE_ENTRY) q->entry_length = q->code_type == SEC_CODE_SECURITY ? 10 : 8;
    q->state = n;
    // The new PIN2's entry is asked for in plain open mode, the others in
    // open-or-replace mode.
    if (q->panel_owner != n)
        Panel(q, n == SEC_QUERY_NEW_PIN2_ENTRY ? SM_REQUEST_OPEN : SM_REQUEST_OPEN_ANEW, n);
}

void Close(SecQuery* q) { Panel(q, SM_REQUEST_GIVE_UP, 0); }

void Release(SecQuery* q) { SM_PanelRelease(q, &q->panel_state, &q->pending_descriptor, &q->panel_owner); }

void Push(SecQuery* q, std::uint16_t r) { SM_StatePush(q->stack.stack(), r); }
std::uint16_t Pop(SecQuery* q) { return SM_StatePop(q->stack.stack()); }

// The query's codes go: the verify record and the copies of the entries.
void ForgetCodes(SecQuery* q) {
    FreeVerify(q);
    Wipe(q->entry);
    Wipe(q->new_code);
    Wipe(q->unblock_code);
    Wipe(q->confirmation);
}

void Finish(SecQuery* q) {
    ForgetCodes(q);
    switch (Pop(q)) {
        case 2:
            Close(q);
            q->state = SEC_QUERY_IDLE;
            break;
        case 4:
        case 9:
        case 13:
        case 14: q->state = SEC_QUERY_IDLE; break;
        default: break;
    }
}

void End(SecQuery* q) {
    Push(q, 14);
    Finish(q);
}

void Verify(SecQuery* q) {
    q->state = SEC_QUERY_VERIFYING;
    if (!q->verify) {
        SimTraceWrite("sec_query: no verify record\n");
        return;
    }
    q->verify->transaction = 0;
    q->verify->id = SEC_CODE_VERIFY_REQ;
    Send(q, sec_code_verify_req_pack(SEC_CODE_VERIFY_REQ, q->verify), "SEC_CODE_VERIFY_REQ");
}

// The verify record: the code type, `first` and `second` (null: all zero).
void FillVerify(SecQuery* q, const ucs2_char* first, const ucs2_char* second) {
    if (!q->verify) q->verify = SM_AllocZeroed<sec_code_pair_req>();
    if (!q->verify) return;
    std::memset(q->verify, 0, sizeof *q->verify);
    q->verify->code_type = q->code_type;
    sec_code_from_ucs2(first, q->verify->code);
    if (second) sec_code_from_ucs2(second, q->verify->new_code);
}

void Cancel(SecQuery* q, std::uint8_t cause, std::uint16_t r) {
    q->cancel_cause = cause;
    Push(q, r);
    q->cancel = sec_code_get_req{0, SEC_CODE_GET_CANCEL_REQ, q->code_type, cause};
    q->state = SEC_QUERY_CANCELLING;
    Send(q, sec_code_get_cancel_req_pack(SEC_CODE_GET_CANCEL_REQ, &q->cancel), "SEC_CODE_GET_CANCEL_REQ");
}

void StateCheck(SecQuery* q, std::uint16_t r) {
    Push(q, r);
    q->state = SEC_QUERY_STATE_CHECK;
    SendStateRequest(q, SEC_QUERY_SIM_STATE);
}

void Resume(SecQuery* q);

void Dial(SecQuery* q, std::uint16_t r) {
    Close(q);
    Push(q, r);
    q->state = SEC_QUERY_DIAL_CHECK;
    const dial_request request{nullptr, q->entry, DIAL_CALL_KIND_VOICE, 0, q};
    void* dialler = dial_gsm_common_find();
    if (!dialler) {
        // Nobody to dial: the entry comes back as after any refusal.
        SimTraceWrite("sec_query: no dialler, the entry comes back\n");
        Resume(q);
        return;
    }
    ooc_send(dialler, DIAL_COMMON_DIAL, ooc_ptr(&request), 0, 0);
}

void Resume(SecQuery* q) {
    switch (Pop(q)) {
        case 7: Enter(q, SEC_QUERY_CODE_ENTRY); break;
        case 10: Enter(q, SEC_QUERY_UNBLOCK_ENTRY); break;
        case 11: Enter(q, SEC_QUERY_NEW_CODE_CONFIRM); break;
        case 12: Enter(q, SEC_QUERY_NEW_CODE_ENTRY); break;
        default: break;
    }
}

void Tone(SecQuery* q) { sec_error_tone(q); }

void Note(SecQuery* q, std::uint16_t text) {
    ooc_send(q, PANELAPP_NOTE_1, ooc_ptr(&NOTE_WARNING), ooc_ptr(Param(text)), 0);
}
void WaitNote(SecQuery* q) { ooc_send(q, PANELAPP_NOTE_1, ooc_ptr(&NOTE_WAIT), ooc_ptr(Param(SEC_QUERY_TXT_ACCEPTED)), 8); }

bool IsCardState(std::uint8_t s) {
    return s == SEC_QUERY_CARD_BLOCKED || s == SEC_QUERY_CARD_DISCONNECTED || s == SEC_QUERY_CARD_REJECTED_30 ||
           s == SEC_QUERY_CARD_REJECTED_31;
}

void Remember(SecQuery* q) {
    const sec_event_ind& e = q->last_event;
    if (e.kind == SEC_EVENT_STATE && e.code_type == SEC_NO_VALUE &&
        (e.state == SEC_QUERY_CARD_BLOCKED || e.state == SEC_QUERY_CARD_DISCONNECTED) && q->guard != 1)
        q->pending_card_state = e.state;
}

// ---- Card state indications ----

void ShowIndication(SecQuery* q, std::uint16_t panel, std::uint16_t text) {
    ooc_send(q, PANELAPP_SOFT_IND_1, ooc_ptr(soft_ind_definition(panel)), ooc_ptr(Param(text)), 0);
}

void ShowCardState(SecQuery* q) {
    q->guard = 1;
    const std::uint8_t s = q->pending_card_state;
    q->pending_card_state = 0;
    switch (s) {
        case SEC_QUERY_CARD_BLOCKED:
            q->indication_kind = 0;
            ShowIndication(q, SEC_QUERY_SOFTIND_BLOCKED, SEC_QUERY_TXT_CARD_26);
            q->state = SEC_QUERY_IDLE;
            break;
        case SEC_QUERY_CARD_REJECTED_30:
            q->indication_kind = 2;
            ShowIndication(q, SEC_QUERY_SOFTIND_REJECTED, SEC_QUERY_TXT_CARD_30);
            q->state = SEC_QUERY_IDLE;
            break;
        case SEC_QUERY_CARD_REJECTED_31:
            q->indication_kind = 3;
            ShowIndication(q, SEC_QUERY_SOFTIND_REJECTED, SEC_QUERY_TXT_CARD_31);
            q->state = SEC_QUERY_IDLE;
            break;
        default:
            q->indication_kind = 1;
            q->state = SEC_QUERY_INDICATION_DELAY;
            CM_Timer_Start(q->timer, SEC_QUERY_INDICATION_TICKS);
            q->timer_state = SEC_QUERY_TIMER_RUNNING;
            break;
    }
}

void RemoveCardState(SecQuery* q) {
    std::uint16_t panel = SEC_QUERY_SOFTIND_DISCONNECTED;
    if (q->indication_kind == 0) panel = SEC_QUERY_SOFTIND_BLOCKED;
    if (q->indication_kind == 2 || q->indication_kind == 3) panel = SEC_QUERY_SOFTIND_REJECTED;
    ooc_send1(q, PANELAPP_SOFT_IND_3, ooc_ptr(soft_ind_definition(panel)));
    q->state = SEC_QUERY_IDLE;
}

// ---- Starting a query ----

void BeginQuery(SecQuery* q) {
    Push(q, 8);
    if (!q->verify) q->verify = SM_AllocZeroed<sec_code_pair_req>();
    q->entered = q->entry;
    const bool requested = q->last_event.state == kStatusRequested;
    enum { U, U2, R11, R10, M } way = M;
    switch (q->code_type) {
        case SEC_CODE_PUK:
        case SEC_CODE_UPUK: way = U; break;
        case SEC_CODE_PUK2: way = U2; break;
        case SEC_CODE_SECURITY: way = requested ? R11 : M; break;
        default: way = requested ? R10 : M; break;
    }
    q->prompt = PromptOf(q->code_type);
    Pop(q);
    switch (way) {
        // The blocked code's note first: an entry opened with it would
        // cover it.
        case U:
            Note(q, SEC_QUERY_TXT_PIN_BLOCKED);
            q->state = SEC_QUERY_BLOCKED_NOTE;
            break;
        case U2:
            Note(q, SEC_QUERY_TXT_PIN2_BLOCKED);
            q->state = SEC_QUERY_BLOCKED_NOTE;
            break;
        case R11: Enter(q, SEC_QUERY_REQUESTED_SECURITY_ENTRY); break;
        case R10: Enter(q, SEC_QUERY_REQUESTED_ENTRY); break;
        case M: StateCheck(q, 6); break;
    }
}

bool Queryable(std::uint8_t type) {
    return (type >= SEC_CODE_SECURITY && type <= SEC_CODE_PUK2) || type == SEC_CODE_UPIN || type == SEC_CODE_UPUK;
}

void EventIdle(SecQuery* q) {
    q->requested = 0;
    const sec_event_ind& e = q->last_event;
    if (e.code_type == SEC_NO_VALUE) {
        if (e.kind != SEC_EVENT_STATE) return;
        if (IsCardState(e.state) && q->guard != 1) {
            q->pending_card_state = e.state;
            ShowCardState(q);
        } else if (e.state == SEC_QUERY_CARD_READY_AGAIN) {
            q->guard = 2;
            StateCheck(q, 5);
        } else if (e.state == SEC_QUERY_CARD_NOTICE) {
            Note(q, SEC_QUERY_TXT_CARD_27);
        }
        return;
    }
    if (e.kind == SEC_EVENT_STATE && e.code_type == SEC_CODE_PUK2 && e.state == SEC_CAUSE_CODE_BLOCKED) {
        Note(q, SEC_QUERY_TXT_PUK2_BLOCKED);
        return;
    }
    if (e.kind == SEC_EVENT_CODE_REQUIRED && Queryable(e.code_type)) {
        if (e.code_type == SEC_CODE_SECURITY) q->requested = e.state == kStatusRequested ? kStatusRequested : 0;
        q->code_type = e.code_type;
        BeginQuery(q);
    }
}

void StartupAnswer(SecQuery* q) {
    q->last_event.state = SEC_NO_VALUE;
    q->requested = 0;
    const std::uint8_t s = q->state_answer.state;
    FreeStateRequest(q);
    if (IsCardState(s) && q->guard != 1) {
        q->pending_card_state = s;
        ShowCardState(q);
        return;
    }
    std::uint8_t type = 0;
    switch (s) {
        case 2: type = SEC_CODE_PIN; break;
        case kStateUpinRequired: type = SEC_CODE_UPIN; break;
        case 3: type = SEC_CODE_PUK; break;
        case kCauseUpinBlocked: type = SEC_CODE_UPUK; break;
        default: q->state = SEC_QUERY_IDLE; return;
    }
    q->code_type = type;
    BeginQuery(q);
}

void StateAnswer(SecQuery* q) {
    if (q->state == SEC_QUERY_STARTUP_CHECK) {
        StartupAnswer(q);
        return;
    }
    const std::uint8_t sim = q->state_answer.detail;
    if (sim != kSimReady20 && sim != kSimReady21) return;
    FreeStateRequest(q);
    switch (Pop(q)) {
        case 5: RemoveCardState(q); break;
        case 6: Enter(q, SEC_QUERY_CODE_ENTRY); break;
        default: break;
    }
}

// ---- Events of the running query ----

const sec_event_ind& Ev(const SecQuery* q) { return q->last_event; }
bool EvIs(const SecQuery* q, std::uint8_t kind, std::uint8_t type, std::uint8_t status) {
    return Ev(q).kind == kind && Ev(q).code_type == type && Ev(q).state == status;
}

void Accepted(SecQuery* q, std::uint16_t r) {
    WaitNote(q);
    Close(q);
    Push(q, r);
    Finish(q);
}

void EventEntry(SecQuery* q) {
    Remember(q);
    std::uint8_t type = SEC_CODE_SECURITY;
    std::uint16_t prompt = SEC_QUERY_TXT_SECURITY;
    std::uint8_t blocked = 0;  // the status of a refusal that blocks the code
    std::uint8_t unblock = 0;
    if (q->code_type == SEC_CODE_PIN) {
        type = SEC_CODE_PIN, prompt = SEC_QUERY_TXT_PIN, blocked = 3, unblock = SEC_CODE_PUK;
    } else if (q->code_type == SEC_CODE_UPIN) {
        type = SEC_CODE_UPIN, prompt = SEC_QUERY_TXT_UPIN, blocked = kCauseUpinBlocked, unblock = SEC_CODE_UPUK;
    }
    if (EvIs(q, SEC_EVENT_CODE_OK, type, SEC_NO_VALUE)) {
        Accepted(q, 9);
    } else if (EvIs(q, SEC_EVENT_CODE_ERROR, type, SEC_NO_VALUE)) {
        q->prompt = prompt;
        Note(q, SEC_QUERY_TXT_CODE_ERROR);
        Close(q);
        Enter(q, SEC_QUERY_CODE_ENTRY);
    } else if (blocked && EvIs(q, SEC_EVENT_CODE_ERROR, type, blocked)) {
        q->code_type = unblock;
        q->prompt = PromptOf(unblock);
        Close(q);
        Enter(q, SEC_QUERY_UNBLOCK_ENTRY);
    } else {
        Enter(q, SEC_QUERY_CODE_ENTRY);
    }
}

bool RequestedType(std::uint8_t t) {
    return t == SEC_CODE_PIN || t == SEC_CODE_PIN2 || t == SEC_CODE_UPIN || t == SEC_CODE_SECURITY;
}

void EventRequested(SecQuery* q) {
    const sec_event_ind& e = Ev(q);
    if (!RequestedType(e.code_type) || e.state != SEC_NO_VALUE) return;
    if (e.kind == SEC_EVENT_CODE_OK) {
        Accepted(q, 4);
    } else if (e.kind == SEC_EVENT_CODE_ERROR) {
        Note(q, SEC_QUERY_TXT_CODE_ERROR);
    }
}

void EventUnblock(SecQuery* q) {
    Remember(q);
    if (EvIs(q, SEC_EVENT_CODE_OK, SEC_CODE_PUK, SEC_NO_VALUE)) {
        Accepted(q, 13);
    } else if (EvIs(q, SEC_EVENT_CODE_ERROR, SEC_CODE_PUK, SEC_NO_VALUE)) {
        Close(q);
        Note(q, SEC_QUERY_TXT_CODE_ERROR);
        Enter(q, SEC_QUERY_UNBLOCK_ENTRY);
    } else {
        Enter(q, SEC_QUERY_UNBLOCK_ENTRY);
    }
}

void EventPuk2(SecQuery* q) {
    if (EvIs(q, SEC_EVENT_CODE_OK, SEC_CODE_PUK2, SEC_NO_VALUE)) {
        WaitNote(q);
        Close(q);
        ForgetCodes(q);
        q->state = SEC_QUERY_IDLE;
    } else if (EvIs(q, SEC_EVENT_CODE_ERROR, SEC_CODE_PUK2, SEC_NO_VALUE)) {
        Close(q);
        Note(q, SEC_QUERY_TXT_CODE_ERROR);
        Enter(q, SEC_QUERY_PUK2_ENTRY);
    } else {
        Enter(q, SEC_QUERY_PUK2_ENTRY);
    }
}

void EventOther(SecQuery* q) {
    Remember(q);
    if (EvIs(q, SEC_EVENT_STATE, SEC_NO_VALUE, SEC_QUERY_CARD_NOTICE)) Note(q, SEC_QUERY_TXT_CARD_27);
}

OocWord EventIn(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SecQuery* q = Q(o);
    const auto* e = ooc_as<const sec_event_ind>(a1);
    if (!e) return 0;
    q->last_event = *e;
    switch (q->state) {
        case SEC_QUERY_IDLE: EventIdle(q); break;
        case SEC_QUERY_PUK2_ENTRY: EventPuk2(q); break;
        case SEC_QUERY_REQUESTED_ENTRY:
        case SEC_QUERY_REQUESTED_SECURITY_ENTRY: EventRequested(q); break;
        case SEC_QUERY_UNBLOCK_ENTRY: EventUnblock(q); break;
        case SEC_QUERY_CODE_ENTRY: EventEntry(q); break;
        default: EventOther(q); break;
    }
    return 0;
}

// ---- Answers of the security server ----

void VerifyDone(SecQuery* q) {
    if (Ev(q).state != kStatusRequested) WaitNote(q);
    Close(q);
    End(q);
}

void VerifyError(SecQuery* q) {
    q->pending_card_state = 0;
    const std::uint8_t cause = q->verify_error.value;
    const std::uint8_t type = q->code_type;
    std::uint16_t text = SEC_QUERY_TXT_CODE_ERROR;
    std::uint8_t next = SEC_QUERY_FAIL_NOTE;
    if (cause == SEC_CAUSE_CODE_BLOCKED) {
        if (type == SEC_CODE_PIN || type == SEC_CODE_UPIN) {
            next = SEC_QUERY_FAIL_NOTE_PIN;
        } else if (type == SEC_CODE_PIN2) {
            next = SEC_QUERY_FAIL_NOTE_PIN2;
        } else if (type == SEC_CODE_PUK2) {
            next = SEC_QUERY_FAIL_NOTE_LAST;
        } else if (type == SEC_CODE_PUK || type == SEC_CODE_UPUK) {
            q->pending_card_state = SEC_QUERY_CARD_BLOCKED;
            Close(q);
            End(q);
            return;
        }
    } else if (cause == 21) {
        text = SEC_QUERY_TXT_NETWORK;
        next = SEC_QUERY_FAIL_NOTE_LAST;
    } else if (cause == SEC_QUERY_CARD_DISCONNECTED) {
        q->pending_card_state = SEC_QUERY_CARD_DISCONNECTED;
        Close(q);
        End(q);
        return;
    }
    Note(q, text);
    q->state = next;
}

void Retry(SecQuery* q) {
    Close(q);
    if (q->pending_card_state) {
        End(q);
        return;
    }
    const std::uint8_t cause = q->verify_error.value;
    const std::uint8_t type = q->code_type;
    const bool asked = cause == SEC_CAUSE_CODE_BLOCKED
                           ? Ev(q).state == kStatusRequested
                           : Ev(q).state == kStatusRequested || q->requested == kStatusRequested;
    auto to = [q](std::uint8_t new_type, std::uint16_t prompt, std::uint8_t state) {
        q->code_type = new_type;
        q->prompt = prompt;
        Enter(q, state);
    };
    const std::uint8_t entry = asked ? SEC_QUERY_REQUESTED_ENTRY : SEC_QUERY_CODE_ENTRY;
    const std::uint8_t security_entry = asked ? SEC_QUERY_REQUESTED_SECURITY_ENTRY : SEC_QUERY_CODE_ENTRY;
    if (cause == 3) return to(SEC_CODE_PUK, SEC_QUERY_TXT_PUK, SEC_QUERY_UNBLOCK_ENTRY);
    if (cause == 5) return to(SEC_CODE_PUK2, SEC_QUERY_TXT_PUK2, SEC_QUERY_PUK2_ENTRY);
    if (cause == kCauseUpinBlocked) return to(SEC_CODE_UPUK, SEC_QUERY_TXT_UPUK, SEC_QUERY_UNBLOCK_ENTRY);
    if (cause == SEC_CAUSE_WRONG_CODE || cause == SEC_CAUSE_NOT_ALLOWED) {
        switch (type) {
            case SEC_CODE_PIN:
            case SEC_CODE_PIN2:
            case SEC_CODE_UPIN: return to(type, PromptOf(type), entry);
            case SEC_CODE_SECURITY: return to(type, SEC_QUERY_TXT_SECURITY, security_entry);
            case SEC_CODE_PUK:
            case SEC_CODE_UPUK: return to(type, PromptOf(type), SEC_QUERY_UNBLOCK_ENTRY);
            case SEC_CODE_PUK2: return to(type, SEC_QUERY_TXT_PUK2, SEC_QUERY_PUK2_ENTRY);
            default: break;
        }
    } else if (cause == SEC_CAUSE_CODE_BLOCKED) {
        switch (type) {
            case SEC_CODE_PIN: return to(SEC_CODE_PUK, SEC_QUERY_TXT_PUK, SEC_QUERY_UNBLOCK_ENTRY);
            case SEC_CODE_UPIN: return to(SEC_CODE_UPUK, SEC_QUERY_TXT_UPUK, SEC_QUERY_UNBLOCK_ENTRY);
            case SEC_CODE_PIN2: return to(SEC_CODE_PUK2, SEC_QUERY_TXT_PUK2, SEC_QUERY_PUK2_ENTRY);
            case SEC_CODE_SECURITY: return to(type, SEC_QUERY_TXT_SECURITY, security_entry);
            default: break;
        }
    }
    End(q);
}

void NoteEnded(SecQuery* q) {
    switch (q->state) {
        case SEC_QUERY_FAIL_NOTE_LAST:
            Note(q, SEC_QUERY_TXT_PUK2_BLOCKED);
            q->state = SEC_QUERY_FAIL_NOTE_END;
            break;
        case SEC_QUERY_FAIL_NOTE: Retry(q); break;
        // The blocked code's note, then the unblocking entry once it has
        // ended: an entry opened with the note would cover it.
        case SEC_QUERY_FAIL_NOTE_PIN2:
            Note(q, SEC_QUERY_TXT_PIN2_BLOCKED);
            q->state = SEC_QUERY_FAIL_NOTE;
            break;
        case SEC_QUERY_FAIL_NOTE_PIN:
            Note(q, SEC_QUERY_TXT_PIN_BLOCKED);
            q->state = SEC_QUERY_FAIL_NOTE;
            break;
        case SEC_QUERY_FAIL_NOTE_END:
            Close(q);
            End(q);
            break;
        case SEC_QUERY_BLOCKED_NOTE:
            Enter(q, q->code_type == SEC_CODE_PUK2 ? SEC_QUERY_PUK2_ENTRY : SEC_QUERY_UNBLOCK_ENTRY);
            break;
        default: break;
    }
}

void CancelDone(SecQuery* q) {
    switch (Pop(q)) {
        case 1:
            Push(q, 2);
            Finish(q);
            break;
        case 3:
            Close(q);
            Push(q, 4);
            Finish(q);
            break;
        default: break;
    }
    q->state = SEC_QUERY_IDLE;
}

void CancelError(SecQuery* q) {
    Note(q, SEC_QUERY_TXT_CODE_ERROR);
    enum { A, B, C } way = C;
    switch (q->code_type) {
        case SEC_CODE_PIN:
        case SEC_CODE_UPIN:
        case SEC_CODE_PIN2: way = A; break;
        case SEC_CODE_PUK2: way = B; break;
        default: q->prompt = SEC_QUERY_TXT_SECURITY; break;
    }
    if (way != C) q->prompt = PromptOf(q->code_type);
    const std::uint16_t r = Pop(q);
    if (way == A && r == 1) {
        Enter(q, SEC_QUERY_NEW_PIN2_ENTRY);
    } else if (way == A && r == 3) {
        Close(q);
        Enter(q, SEC_QUERY_REQUESTED_ENTRY);
    } else if (way == B && r == 1) {
        Enter(q, SEC_QUERY_PUK2_ENTRY);
    } else if (way == C && r == 3) {
        Close(q);
        Enter(q, SEC_QUERY_REQUESTED_SECURITY_ENTRY);
    }
}

// ---- Entries ----

bool NeedsFour(std::uint8_t type) { return type == SEC_CODE_PIN || type == SEC_CODE_PIN2 || type == SEC_CODE_UPIN; }

// A code of the wrong length: the tone, the prompt again and the entry
// anew; the unblocking codes' note too.
void Refused(SecQuery* q, std::uint16_t prompt, std::uint8_t state, bool note = false) {
    Tone(q);
    q->prompt = prompt;
    Close(q);
    if (note) Note(q, SEC_QUERY_TXT_CODE_ERROR);
    Enter(q, state);
}

void EnteredCode(SecQuery* q, unsigned n, std::uint8_t state) {
    if (NeedsFour(q->code_type) && n < kMinCode) return Refused(q, PromptOf(q->code_type), state);
    FillVerify(q, q->entry, nullptr);
    Verify(q);
}

void EnteredUnblock(SecQuery* q, unsigned n) {
    if (n != kUnblockLength) return Refused(q, UnblockPrompt(q), SEC_QUERY_UNBLOCK_ENTRY, true);
    CopyCode(q->unblock_code, q->entry);
    q->prompt = NewCodePrompt(q);
    Enter(q, SEC_QUERY_NEW_CODE_ENTRY);
}

void EnteredNew(SecQuery* q, unsigned n) {
    if (n < kMinCode) return Refused(q, NewCodePrompt(q), SEC_QUERY_NEW_CODE_ENTRY);
    CopyCode(q->new_code, q->entry);
    q->prompt = ConfirmPrompt(q);
    Enter(q, SEC_QUERY_NEW_CODE_CONFIRM);
}

void EnteredConfirm(SecQuery* q, unsigned n) {
    if (n < kMinCode) return Refused(q, ConfirmPrompt(q), SEC_QUERY_NEW_CODE_CONFIRM);
    CopyCode(q->confirmation, q->entry);
    if (Same(q->confirmation, q->new_code)) {
        FillVerify(q, q->unblock_code, q->new_code);
        Verify(q);
        return;
    }
    q->prompt = NewCodePrompt(q);
    Note(q, SEC_QUERY_TXT_MISMATCH);
    Enter(q, SEC_QUERY_NEW_CODE_ENTRY);
}

void EnteredPuk2(SecQuery* q, unsigned n) {
    if (n != kUnblockLength) return Refused(q, SEC_QUERY_TXT_PUK2, SEC_QUERY_PUK2_ENTRY);
    CopyCode(q->unblock_code, q->entry);
    q->prompt = SEC_QUERY_TXT_NEW_PIN2;
    Enter(q, SEC_QUERY_NEW_PIN2_ENTRY);
}

void EnteredNewPin2(SecQuery* q, unsigned n) {
    Release(q);
    if (n < kMinCode) return Refused(q, SEC_QUERY_TXT_NEW_PIN2, SEC_QUERY_NEW_PIN2_ENTRY);
    CopyCode(q->new_code, q->entry);
    q->prompt = SEC_QUERY_TXT_CONFIRM_PIN2;
    Enter(q, SEC_QUERY_NEW_PIN2_CONFIRM);
}

void ConfirmNewPin2(SecQuery* q, unsigned n) {
    if (n < kMinCode) return Refused(q, SEC_QUERY_TXT_CONFIRM_PIN2, SEC_QUERY_NEW_PIN2_CONFIRM);
    CopyCode(q->confirmation, q->entry);
    if (Same(q->confirmation, q->new_code)) {
        FillVerify(q, q->unblock_code, q->confirmation);
        Verify(q);
        return;
    }
    q->prompt = SEC_QUERY_TXT_NEW_PIN2;
    Note(q, SEC_QUERY_TXT_MISMATCH);
    Enter(q, SEC_QUERY_NEW_PIN2_ENTRY);
}

void Entered(SecQuery* q) {
    const unsigned n = Length(q->entry);
    switch (q->state) {
        case SEC_QUERY_NEW_PIN2_CONFIRM: return ConfirmNewPin2(q, n);
        case SEC_QUERY_REQUESTED_ENTRY:
        case SEC_QUERY_REQUESTED_SECURITY_ENTRY: return EnteredCode(q, n, SEC_QUERY_REQUESTED_ENTRY);
        case SEC_QUERY_UNBLOCK_ENTRY: return EnteredUnblock(q, n);
        case SEC_QUERY_CODE_ENTRY: return EnteredCode(q, n, SEC_QUERY_CODE_ENTRY);
        case SEC_QUERY_NEW_CODE_ENTRY: return EnteredNew(q, n);
        case SEC_QUERY_NEW_CODE_CONFIRM: return EnteredConfirm(q, n);
        default: break;
    }
    if (q->panel_owner == SEC_QUERY_NEW_PIN2_ENTRY) return EnteredNewPin2(q, n);
    if (q->panel_owner == SEC_QUERY_PUK2_ENTRY) return EnteredPuk2(q, n);
}

void Back(SecQuery* q, std::uint8_t cause) {
    switch (q->state) {
        case SEC_QUERY_NEW_PIN2_CONFIRM: return Cancel(q, cause, 1);
        case SEC_QUERY_REQUESTED_ENTRY:
        case SEC_QUERY_REQUESTED_SECURITY_ENTRY: return Cancel(q, cause, 3);
        // The mandatory entry and the unblocking flow cannot be left.
        case SEC_QUERY_UNBLOCK_ENTRY:
        case SEC_QUERY_CODE_ENTRY:
        case SEC_QUERY_NEW_CODE_ENTRY:
        case SEC_QUERY_NEW_CODE_CONFIRM: return;
        default: break;
    }
    if (q->panel_owner == SEC_QUERY_NEW_PIN2_ENTRY) {
        Release(q);
        return Cancel(q, cause, 1);
    }
    if (q->panel_owner == SEC_QUERY_PUK2_ENTRY) Cancel(q, cause, 1);
}

void SendKey(SecQuery* q) {
    switch (q->state) {
        case SEC_QUERY_UNBLOCK_ENTRY: return Dial(q, 10);
        case SEC_QUERY_CODE_ENTRY: return Dial(q, 7);
        case SEC_QUERY_NEW_CODE_ENTRY: return Dial(q, 12);
        case SEC_QUERY_NEW_CODE_CONFIRM: return Dial(q, 11);
        default: break;
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&sec_queryApplication_Class, o, id, a1, a2, a3);
    SecQuery* q = Q(o);
    std::memset(reinterpret_cast<std::uint8_t*>(q) + sizeof(PanelApp), 0, sizeof(SecQuery) - sizeof(PanelApp));
    q->stack = SM_StateStackN<2>{};
    q->state = SEC_QUERY_CONSTRUCTED;
    q->entered = q->entry;
    q->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 1, q);
    return 0;
}

OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    SecQuery* q = Q(o);
    if (q->state != SEC_QUERY_CONSTRUCTED) return 0;
    q->guard = 2;
    q->state = SEC_QUERY_STARTUP_CHECK;
    SendStateRequest(q, SEC_QUERY_KIND_SECURITY_STATE);
    return 0;
}

// A security message from another device is nobody's to answer here.
bool FromHere(void* sender) {
    return sender && (!CL_IsProxy(sender) || (static_cast<CLProxy*>(sender)->zolari_device & 0xFC) == ZN_DEV_OWN);
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SecQuery* q = Q(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const bool security = (key >> 8) == ZN_SECURITY;
    if (p && security && !FromHere(ooc_as<void>(a1))) {
        SimTraceWrite("sec_query: a security message from another device dropped\n");
    } else if (p) {
        switch (key) {
            case CallKey(CALL_TERMINATED_RESP): ooc_send0(q, SEC_QUERY_CALL_ENDED); break;
            case CallKey(CALL_RELEASE_RESP): ooc_send0(q, SEC_QUERY_CALL_RELEASED); break;
            case SecKey(SEC_CODE_VERIFY_DONE_RESP):
                if (q->state == SEC_QUERY_VERIFYING && sec_code_verify_done_resp_unpack(p, &q->verify_done))
                    VerifyDone(q);
                break;
            case SecKey(SEC_CODE_VERIFY_ERROR_RESP):
                if (q->state == SEC_QUERY_VERIFYING && sec_code_verify_error_resp_unpack(p, &q->verify_error))
                    VerifyError(q);
                break;
            case SecKey(SEC_CODE_GET_CANCEL_DONE_RESP): {
                sec_resp r{};
                if (q->state == SEC_QUERY_CANCELLING && sec_code_get_cancel_done_resp_unpack(p, &r)) CancelDone(q);
                break;
            }
            case SecKey(SEC_CODE_GET_CANCEL_ERROR_RESP): {
                sec_resp r{};
                if (q->state == SEC_QUERY_CANCELLING && sec_code_get_cancel_error_resp_unpack(p, &r)) CancelError(q);
                break;
            }
            case SecKey(SEC_EVENT_IND): {
                sec_event_ind e{};
                if (sec_msg_unpack7(p, &e)) ooc_send1(q, SEC_QUERY_EVENT, ooc_ptr(&e));
                break;
            }
            case SecKey(SEC_STATE_INFO_RESP):
                if ((q->state == SEC_QUERY_STATE_CHECK || q->state == SEC_QUERY_STARTUP_CHECK) &&
                    sec_msg_unpack5(p, &q->state_answer))
                    StateAnswer(q);
                break;
            default: break;
        }
    }
    return ooc_send_super(&sec_queryApplication_Class, o, id, a1, a2, a3);
}

OocWord CallEnded(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    SecQuery* q = Q(o);
    if (q->state == SEC_QUERY_IN_CALL) Resume(q);
    return 0;
}

OocWord DialAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SecQuery* q = Q(o);
    if (q->state != SEC_QUERY_DIAL_CHECK) return 0;
    q->dial_result = static_cast<std::uint8_t>(a1);
    if (a1 == DIAL_DONE_SET_UP) {
        q->state = SEC_QUERY_IN_CALL;
    } else {
        Resume(q);
    }
    return 0;
}

OocWord Timer(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    SecQuery* q = Q(o);
    if (q->timer_state != SEC_QUERY_TIMER_RUNNING) return 0;
    CM_Timer_Stop(q->timer);
    q->timer_state = 0;
    if (q->state == SEC_QUERY_INDICATION_DELAY) {
        ShowIndication(q, SEC_QUERY_SOFTIND_DISCONNECTED, SEC_QUERY_TXT_CARD_22);
        q->state = SEC_QUERY_IDLE;
    }
    return 0;
}

void Configure(SecQuery* q) {
    auto cmd = [q](std::uint16_t code, OocWord value = 0) { ooc_send(q, PANELAPP_COMMAND, code, value, 0); };
    const std::uint8_t owner = q->panel_owner;
    const bool unblocking = owner == SEC_QUERY_UNBLOCK_ENTRY || owner == SEC_QUERY_NEW_CODE_ENTRY ||
                            owner == SEC_QUERY_NEW_CODE_CONFIRM;
    const bool plain = owner == SEC_QUERY_NEW_PIN2_ENTRY || owner == SEC_QUERY_PUK2_ENTRY ||
                       owner == SEC_QUERY_NEW_PIN2_CONFIRM || owner == SEC_QUERY_REQUESTED_ENTRY;
    if (plain || owner == SEC_QUERY_REQUESTED_SECURITY_ENTRY || unblocking) {
        cmd(QUERY_CODE_CMD_MAX_LENGTH, owner == SEC_QUERY_REQUESTED_SECURITY_ENTRY ? 10 : 8);
        cmd(QUERY_CODE_CMD_PROMPT, q->prompt);
        cmd(QUERY_CODE_CMD_CLEAR);
        if (unblocking) {
            cmd(QUERY_CODE_CMD_SEND_KEY);
            cmd(QUERY_CODE_CMD_NO_BACK);
            cmd(QUERY_CODE_CMD_NO_LEAVE);
            cmd(QUERY_CODE_CMD_MAX_LENGTH, 0);
        }
    } else if (owner == SEC_QUERY_CODE_ENTRY) {
        cmd(QUERY_CODE_CMD_PROMPT, q->prompt);
        cmd(QUERY_CODE_CMD_CLEAR);
        cmd(QUERY_CODE_CMD_SEND_KEY);
        cmd(QUERY_CODE_CMD_NO_BACK);
        cmd(QUERY_CODE_CMD_NO_LEAVE);
        cmd(QUERY_CODE_CMD_MAX_LENGTH, q->entry_length);
    } else {
        return;
    }
    q->panel_state = owner == SEC_QUERY_NEW_PIN2_ENTRY ? SM_PANEL_OPEN_RELEASABLE : SM_PANEL_OPEN_REPLACEABLE;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    SecQuery* q = Q(o);
    if (SM_PanelOpened(q, &q->panel_state) == SM_Next::fill) Configure(q);
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&sec_queryApplication_Class, o, id, a1, a2, a3);
    SecQuery* q = Q(o);
    const auto code = static_cast<std::uint16_t>(a1);
    if (code == QUERY_CODE_NOTIFY_ENTERED || code == QUERY_CODE_NOTIFY_SEND) {
        // The typed text, cut to the entry buffer.
        CopyCode(q->entry, ooc_as<const ucs2_char>(a2));
        q->entered = q->entry;
    }
    switch (code) {
        case kNoteEnded: NoteEnded(q); break;
        case QUERY_CODE_NOTIFY_LEAVE: Back(q, 15); break;
        case QUERY_CODE_NOTIFY_BACK: Back(q, 16); break;
        case QUERY_CODE_NOTIFY_SEND: SendKey(q); break;
        case QUERY_CODE_NOTIFY_ENTERED: Entered(q); break;
        default: break;
    }
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    SecQuery* q = Q(o);
    if (SM_PanelClosed(q, &q->panel_state, &q->pending_descriptor, &q->pending_argument) == SM_Next::end) {
        CM_Timer_Delete(q->timer);
        CM_ComMgr_Unregister(q);
        g_made = false;
    }
    return 0;
}

const OocEvent kEvents[] = {
    {CL_MESSAGE_IN, MessageIn},    {SEC_QUERY_CALL_RELEASED, CallEnded}, {SEC_QUERY_CALL_ENDED, CallEnded},
    {DialCommonDone, DialAnswer},  {SEC_QUERY_EVENT, EventIn},           {CM_TIMER_EXPIRY, Timer},
    {OOC_CONSTRUCT, Construct},    {CL_START, Start},                    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},     {PANELAPP_OPENED, Opened},            {0, nullptr},
};

const std::uint16_t kDialEvents[] = {DialCommonDone, 0};
const std::uint16_t kIndications[] = {0xFFFF, CallKey(CALL_TERMINATED_RESP), CallKey(CALL_RELEASE_RESP),
                                      SecKey(SEC_EVENT_IND), 0};
const std::uint16_t* const kSubscriptions[] = {kDialEvents, kIndications, nullptr};

}  // namespace

const OocClass sec_queryApplication_Class = {&sec_queryApplication_Class, &PanelApp_Class, kEvents, 11,
                                             sizeof(SecQuery), "sec_queryApplication"};

void sec_queryApplication_create(std::uint16_t object) {
    if (g_made && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    g_app.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&sec_queryApplication_Class, &g_app, 0, 0);
    if (CM_ComMgr_Register(&g_app, object, 0) == 0) return;
    CM_ComMgr_SetSubscriptions(&g_app, kSubscriptions);
    CM_ComMgr_SetReady(&g_app);
    g_made = true;
}

SecQuery* sec_query_get() { return g_made ? &g_app : nullptr; }
