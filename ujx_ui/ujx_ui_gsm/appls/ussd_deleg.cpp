// ussd_delegApplication: one USSD dialogue between the user and the SS
// server. Its flows push a continuation marker before they wait for a
// sub-dialogue, a note or the network, and the event that ends the wait
// pops it to choose the next step; a marker that is not the one expected
// ends the handling of the event.
#include <cstdio>
#include <cstring>

#include "cm_commgr.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "note_app.h"
#include "os_mem.h"
#include "query_deleg.h"
#include "text.h"
#include "ussd_apps.h"

namespace {

using D = ussd_delegApplication;

D* Self(void* o) { return static_cast<D*>(o); }

ussd_delegApplication* g_current = nullptr;

constexpr std::uint16_t kQueryTerminate = QUERY_DELEG_CLOSE;
constexpr std::uint8_t kEditorKind = 8;
constexpr std::uint16_t kViewerOption = 34;
constexpr std::uint8_t kErrorNotPossible = 10;

const text_param kErrorText = text_param_make(TEXT_ID(USSD_TXT_ERROR));

void Trace(const char* text) { std::fprintf(stderr, "USSD_DELEG : %s\n", text); }

void Push(D* d, std::uint16_t marker) { SM_StatePush(d->stack.stack(), marker); }
std::uint16_t Pop(D* d) { return SM_StatePop(d->stack.stack()); }

OocWord ToOwner(D* d, std::uint16_t event, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    return d->owner ? ooc_send(d->owner, event, a1, a2, a3) : 0;
}

void TimerRun(D* d, std::uint16_t ticks, std::uint8_t purpose) {
    d->timer_purpose = purpose;
    if (d->timer) CM_Timer_Start(d->timer, ticks);
}

void TimerStop(D* d) {
    if (d->timer) CM_Timer_Stop(d->timer);
    d->timer_purpose = USSD_TIMER_NONE;
}

// ---- Procedures ----

void CheckText(D* d);
void ShowText(D* d);
void Finish(D* d);
void Ask(D* d);
void Send(D* d);
void ErrorInWait(D* d);

void End(D* d) {
    d->state = USSD_ST_ENDING;
    TimerRun(d, 0, USSD_TIMER_END);
}

void Report934A(D* d) { ToOwner(d, USSD_DELEG_TEXT, ooc_ptr(d->display), d->coding, ooc_ptr(&d->raw)); }

void Note(D* d, const PANEL_DEFINITION* note, const text_param* text) {
    ooc_send(d, PANELAPP_NOTE_1, ooc_ptr(note), ooc_ptr(text), 0);
    d->note_shown = 1;
}

void DecodeData(D* d) {
    d->length = d->data.length;
    d->kind = d->data.kind;
    d->coding = d->data.dcs;
    d->display[0] = 0;
    if (!gsm_ussd_string_decode(&d->data, d->display, USSD_STRING_MAX + 1)) d->display[0] = 0;
}

void ShowData(D* d) {
    DecodeData(d);
    switch (Pop(d)) {
    case USSD_MK_DATA:
        switch (Pop(d)) {
        case USSD_MK_RELEASE_WAIT: d->state = USSD_ST_VIEWER_ENDING; return;
        case USSD_MK_AWAIT_ANSWER: CheckText(d); return;
        default: return;
        }
    case USSD_MK_DATA_IN_NOTE:
        if (Pop(d) != USSD_MK_EMPTY_TEXT) return;
        Push(d, USSD_MK_VIEWER);
        ShowText(d);
        return;
    default: return;
    }
}

void EmptyDone(D* d) {
    Pop(d);  // EMPTY_TEXT
    Report934A(d);
    End(d);
}

void CheckText(D* d) {
    Push(d, USSD_MK_TEXT_CHECK);
    d->operation = 1;  // the next request answers the network
    if (d->length == 0) {
        const ucs2_char* t = text_get(TEXT_ID(USSD_TXT_EMPTY), text_current_language);
        std::size_t n = 0;
        for (; t && t[n] && n + 1 < std::size(d->note_text); ++n) d->note_text[n] = t[n];
        d->note_text[n] = 0;
        d->note_param = text_param_make(d->note_text);
        Pop(d);
        Push(d, USSD_MK_EMPTY_TEXT);
        if (d->start.silent) {
            EmptyDone(d);
            return;
        }
        Note(d, &NOTE_NOTICE, &d->note_param);
        d->state = USSD_ST_EMPTY_NOTE;
        return;
    }
    Pop(d);
    Push(d, USSD_MK_VIEWER);
    ShowText(d);
}

void FinishText(D* d) {
    SM_Free(d->viewer_params);
    Pop(d);  // VIEWER
    Push(d, USSD_MK_FINISH);
    Finish(d);
}

void ShowText(D* d) {
    if (d->start.silent && (d->kind == 2 || d->kind == 3)) {
        FinishText(d);
        return;
    }
    text_viewer_help_req* p = SM_Alloc(&d->viewer_params);
    void* viewer = p ? text_viewer_delegApplication_create(0, d) : nullptr;
    if (!viewer) {
        // Nothing can show it: as though the user had left it.
        Trace("no text viewer, the text is not shown");
        FinishText(d);
        return;
    }
    *p = text_viewer_help_req{};
    p->prompt = TEXT_ID(USSD_TXT_TITLE);
    p->soft_key_a = d->kind == 1 ? TEXT_ID(USSD_TXT_ANSWER) : nullptr;
    p->soft_key_b = nullptr;
    p->soft_key_c = TEXT_ID(USSD_TXT_EXIT);
    p->text = d->display;
    p->flags = kViewerOption;
    d->viewer = viewer;
    d->state = USSD_ST_VIEWER;
    d->release_sent = 0;
    d->viewer_open = 1;
    TimerRun(d, USSD_VIEWER_TICKS, USSD_TIMER_VIEWER);
    ooc_send1(viewer, TEXT_VIEWER_HELP_REQ, ooc_ptr(p));
}

void SendRelease(D* d) {
    std::uint8_t* m = CM_KMFMes_Alloc(SS_RELEASE_REQ_LEN);
    if (!m) {
        Trace("no memory for the release");
        return;
    }
    m[0] = USSD_TID_RELEASE;
    m[1] = SS_RELEASE_REQ;
    if (CM_ComMgr_SendToResource(SS_RESOURCE, d, m) < 0) Trace("no SS server for the release");
}

void Finish(D* d) {
    if (d->kind == 1 && !d->release_sent) {
        SendRelease(d);
        switch (Pop(d)) {
        case USSD_MK_TIMEOUT:
            d->release_sent = 1;
            Push(d, USSD_MK_RELEASE_WAIT);
            d->state = USSD_ST_WAIT;
            return;
        case USSD_MK_FINISH:
            Push(d, USSD_MK_AWAIT_ANSWER);
            d->state = USSD_ST_WAIT;
            return;
        default: return;
        }
    }
    Pop(d);  // FINISH
    Report934A(d);
    End(d);
}

void Ask(D* d) {
    QueryParams* p = SM_Alloc(&d->query_params);
    ucs2_char* input = SM_Alloc(&d->input, (USSD_STRING_MAX + 1) * sizeof(ucs2_char));
    void* query = p && input ? query_delegApplication_create(0, d) : nullptr;
    if (!query) {
        // As though the user had left the query.
        Trace("no query, the dialogue goes on without the user's string");
        SM_Free(d->query_params);
        SM_Free(d->input);
        d->state = USSD_ST_QUERY;
        ooc_send1(d, QUERY_DELEG_NO_WORD, 1);
        return;
    }
    *p = QueryParams{};
    input[0] = 0;
    p->prompt = TEXT_ID(USSD_TXT_PROMPT);
    p->second_label = TEXT_ID(USSD_TXT_BACK);
    p->buffer = input;
    p->max_length = USSD_STRING_MAX;
    p->editor_kind = kEditorKind;
    p->input_mode = QUERY_INPUT_TEXT;
    d->query = query;
    d->state = USSD_ST_QUERY;
    d->query_open = 1;
    ooc_send1(query, QUERY_DELEG_START, ooc_ptr(p));
}

// A request that cannot go out ends as the server's refusal would.
void SendFailed(D* d) {
    d->error = SsError{SS_ORIGIN_CLIENT, kErrorNotPossible, 0, 0};
    ErrorInWait(d);
}

void Send(D* d) {
    if (d->operation == 1) d->coding = 0x0F;
    UssdStringBlock* block = d->ascii ? gsm_ussd_string_pack(d->operation, d->ascii, d->coding) : nullptr;
    std::uint8_t* m = block ? ss_msg_ussd_req_new(block) : nullptr;
    if (block) os_block_dealloc(block);
    SM_Free(d->ascii);
    Pop(d);  // SENDING
    Push(d, USSD_MK_AWAIT_ANSWER);
    d->state = USSD_ST_WAIT;
    if (!m) {
        Trace("no memory for the request");
        SendFailed(d);
        return;
    }
    m[0] = d->start.silent ? USSD_TID_SILENT : USSD_TID_REQUEST;
    if (!d->owned_copy) m[1] = SS_SAT_USSD_REQ;
    if (CM_ComMgr_SendToResource(SS_RESOURCE, d, m) < 0) {
        Trace("no SS server for the request");
        SendFailed(d);
    }
}

void ViewerDone(D* d) {
    d->viewer_open = 0;
    d->viewer = nullptr;
    if (d->viewer_key == 1) {
        SM_Free(d->viewer_params);
        Pop(d);  // VIEWER
        Push(d, USSD_MK_REPLY_QUERY);
        Ask(d);
        return;
    }
    FinishText(d);
}

void ViewerTimeout(D* d) {
    if (d->kind != 1) {
        d->state = USSD_ST_VIEWER;
        TimerRun(d, USSD_VIEWER_TICKS, USSD_TIMER_VIEWER);
        d->release_sent = 0;
        d->viewer_open = 1;
        return;
    }
    if (d->viewer) ooc_send1(d->viewer, TEXT_VIEWER_CONTROL_REQ, 0);
    Push(d, USSD_MK_TIMEOUT);
    Finish(d);
}

void AfterReport(D* d) {
    switch (Pop(d)) {
    case USSD_MK_RELEASE_WAIT: d->state = USSD_ST_VIEWER_ENDING; return;
    case USSD_MK_AWAIT_ANSWER: End(d); return;
    default: return;
    }
}

void ErrorInWait(D* d) {
    if (!d->release_sent) {
        switch (d->error.kind) {
        case 14: ToOwner(d, USSD_DELEG_RELEASED); break;
        case 2: case 3: case 4: case 6: case 9: case 10: case 11:
            ToOwner(d, USSD_DELEG_RESULT, ooc_ptr(&d->error));
            break;
        case 7:
            Push(d, USSD_MK_ERROR_NOTE);
            Note(d, &NOTE_WARNING, &kErrorText);
            d->state = USSD_ST_ERROR_NOTE;
            return;
        default: return;  // ignored while waiting
        }
    }
    AfterReport(d);
}

void CancelDone(D* d) {
    if (d->note_shown) d->state = USSD_ST_CANCEL_NOTE;
    else End(d);
}

void Cleanup(D* d) {
    const bool query = d->query_open, viewer = d->viewer_open;
    void* q = d->query;
    void* v = d->viewer;
    d->query_open = d->viewer_open = 0;
    d->query = d->viewer = nullptr;
    d->stack.depth = 0;
    // A sub-dialogue answers its end (at once or later) in state 9.
    if (query || viewer) d->state = USSD_ST_CANCEL_SUB;
    if (query && q) ooc_send0(q, kQueryTerminate);
    SM_Free(d->query_params);
    SM_Free(d->input);
    if (viewer && v) ooc_send0(v, TEXT_VIEWER_CLOSE_REQ);
    if (!viewer) SM_Free(d->viewer_params);
    if (!query && !viewer) CancelDone(d);
}

void ErrorElsewhere(D* d) {
    switch (d->error.kind) {
    case 14: ToOwner(d, USSD_DELEG_RELEASED); break;
    case 7: ToOwner(d, USSD_DELEG_RESULT, ooc_ptr(&d->error)); break;
    default: return;
    }
    Cleanup(d);
}

void StartDialogue(D* d, const UssdStart* s) {
    d->start = *s;
    d->coding = s->coding;
    d->release_sent = d->note_shown = d->query_open = d->viewer_open = 0;
    d->owned_copy = static_cast<std::uint8_t>(d->owned_by_application);
    d->operation = 2;
    switch (s->mode) {
    case USSD_MODE_SHOW: {
        Push(d, USSD_MK_SHOW_GIVEN);
        d->length = s->length;
        d->kind = s->kind;
        std::size_t n = 0;
        for (; n < USSD_STRING_MAX && s->text.ucs2[n]; ++n) d->display[n] = s->text.ucs2[n];
        d->display[n] = 0;
        Pop(d);
        CheckText(d);
        return;
    }
    case USSD_MODE_SEND: {
        Push(d, USSD_MK_SEND_GIVEN);
        char* a = SM_Alloc(&d->ascii, USSD_STRING_MAX + 1);
        if (a) {
            std::size_t n = 0;
            for (; n < USSD_STRING_MAX && n < sizeof s->text.ascii && s->text.ascii[n]; ++n) a[n] = s->text.ascii[n];
            a[n] = 0;
        }
        Pop(d);
        Push(d, USSD_MK_SENDING);
        Send(d);
        return;
    }
    case USSD_MODE_TYPED:
        Push(d, USSD_MK_FIRST_QUERY);
        Ask(d);
        return;
    default: End(d); return;
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&ussd_delegApplication_Class, o, id, a1, a2, a3);
    D* d = Self(o);
    void* owner = d->owner;
    std::memset(reinterpret_cast<std::uint8_t*>(d) + sizeof(PanelApp), 0, sizeof(D) - sizeof(PanelApp));
    d->owner = owner;
    d->stack = SM_StateStackN<4>{};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t kIndications[] = {0xFFFF, SS_RESOURCE << 8 | SS_RAW_RESULT_IND,
                                                 SS_RESOURCE << 8 | SS_USSD_IND, SS_RESOURCE << 8 | SS_ERROR_RESP, 0};
    static const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    d->timer = static_cast<std::uint16_t>(CM_Timer_Create(CM_TIMER_ONESHOT, 1, o));
    CM_ComMgr_SetReady(o);
    d->state = USSD_ST_STARTING;
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    const auto* s = ooc_as<const UssdStart>(a1);
    if (d->state != USSD_ST_STARTING || !s) return 0;
    d->owned_by_application = id == USSD_DELEG_START_APP ? 1 : 0;
    StartDialogue(d, s);
    return 0;
}

// Only the answers of the delegate's own requests and the network's own.
bool Ours(std::uint8_t transaction) {
    return transaction == USSD_TID_REQUEST || transaction == USSD_TID_SILENT || transaction == USSD_TID_RELEASE ||
           transaction == SS_TID_UNSOLICITED;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    if (p && (key >> 8) == SS_RESOURCE) {
        const std::uint32_t n = kmf_payload_available(p);
        std::uint8_t tid = 0;
        if (n < 2 || !Ours(p[0])) {
            // Another client's answer, or no answer at all.
        } else if (p[1] == SS_RAW_RESULT_IND) {
            auto* r = static_cast<SsRawResult*>(os_block_alloc(sizeof(SsRawResult)));
            if (r && ss_msg_raw_result_ind_unpack(p, n, &tid, r)) ooc_send1(o, USSD_EV_RAW_RESULT, ooc_ptr(r));
            if (r) os_block_dealloc(r);
        } else if (p[1] == SS_ERROR_RESP) {
            auto* e = static_cast<SsError*>(os_block_alloc(sizeof(SsError)));
            if (e) *e = SsError{};
            if (e && ss_msg_error_resp_unpack(p, n, &tid, e)) {
                Self(o)->error_transaction = tid;
                ooc_send1(o, USSD_EV_ERROR, ooc_ptr(e));
            }
            if (e) os_block_dealloc(e);
        } else if (p[1] == SS_USSD_IND) {
            auto* u = static_cast<UssdData*>(os_block_alloc(sizeof(UssdData)));
            if (u) *u = UssdData{};
            if (u && ss_msg_ussd_ind_unpack(p, n, &tid, u)) ooc_send1(o, USSD_EV_DATA, ooc_ptr(u));
            if (u) os_block_dealloc(u);
        }
        // The delegate may have ended inside its event: the message is
        // freed here, not by the (gone) instance's base handler.
        CM_KMFMes_Free(p);
        return 0;
    }
    return ooc_send_super(&ussd_delegApplication_Class, o, id, a1, a2, a3);
}

OocWord Data(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    const auto* u = ooc_as<const UssdData>(a1);
    if (!u) return 0;
    if (d->state == USSD_ST_WAIT) {
        d->data = *u;
        Push(d, USSD_MK_DATA);
        ShowData(d);
    } else if (d->state == USSD_ST_EMPTY_NOTE) {
        d->data = *u;
        d->operation = 1;
        if (u->length == 0) {
            d->note_shown = 1;
            return 0;
        }
        ooc_send1(d, PANELAPP_NOTE_3, ooc_ptr(&NOTE_NOTICE));
        Push(d, USSD_MK_DATA_IN_NOTE);
        ShowData(d);
    }
    return 0;
}

OocWord RawResult(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    const auto* r = ooc_as<const SsRawResult>(a1);
    if (r && d->state == USSD_ST_WAIT) d->raw = *r;
    return 0;
}

OocWord Error(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    const auto* e = ooc_as<const SsError>(a1);
    if (!e) return 0;
    d->error = *e;
    if (d->state == USSD_ST_WAIT) ErrorInWait(d);
    else if (d->state != USSD_ST_ENDED) ErrorElsewhere(d);
    return 0;
}

OocWord ViewerAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    switch (d->state) {
    case USSD_ST_WAIT:
        d->viewer_key = 0;
        if (Pop(d) == USSD_MK_RELEASE_WAIT) ViewerDone(d);
        break;
    case USSD_ST_VIEWER:
        TimerStop(d);
        d->viewer_key = static_cast<std::uint8_t>(a1);
        ViewerDone(d);
        break;
    case USSD_ST_VIEWER_ENDING:
        d->viewer_key = static_cast<std::uint8_t>(a1);
        ViewerDone(d);
        break;
    case USSD_ST_CANCEL_SUB: CancelDone(d); break;
    default: break;
    }
    return 0;
}

OocWord QueryAccepted(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    if (d->state != USSD_ST_QUERY) return 0;
    d->query_open = 0;
    d->query = nullptr;
    char* a = SM_Alloc(&d->ascii, USSD_STRING_MAX + 1);
    if (a) {
        a[0] = 0;
        if (d->input) {
            d->input[USSD_STRING_MAX] = 0;
            ucs2_to_ascii(a, d->input, static_cast<std::int16_t>(USSD_STRING_MAX));
            a[USSD_STRING_MAX] = 0;
        }
    }
    SM_Free(d->query_params);
    SM_Free(d->input);
    const std::uint16_t m = Pop(d);
    if (m != USSD_MK_FIRST_QUERY && m != USSD_MK_REPLY_QUERY) return 0;
    Push(d, USSD_MK_SENDING);
    Send(d);
    return 0;
}

OocWord QueryLeft(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    if (d->state == USSD_ST_CANCEL_SUB) {
        CancelDone(d);
        return 0;
    }
    if (d->state != USSD_ST_QUERY) return 0;
    d->leave_reason = static_cast<std::uint8_t>(a1);
    d->query_open = 0;
    d->query = nullptr;
    SM_Free(d->query_params);
    SM_Free(d->input);
    const std::uint16_t m = Pop(d);
    if (m == USSD_MK_FIRST_QUERY) {
        ToOwner(d, d->leave_reason == 2 ? USSD_DELEG_RELEASED : USSD_DELEG_LEFT);
        End(d);
    } else if (m == USSD_MK_REPLY_QUERY) {
        if (d->leave_reason == 2) {
            Push(d, USSD_MK_FINISH);
            Finish(d);
        } else {
            Push(d, USSD_MK_VIEWER);
            ShowText(d);
        }
    }
    return 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    if ((a1 & 0xFFFF) != NOTE_FINISHED) return 0;
    switch (d->state) {
    case USSD_ST_ERROR_NOTE:
        d->note_shown = 0;
        Pop(d);  // ERROR_NOTE
        ToOwner(d, USSD_DELEG_RESULT, ooc_ptr(&d->error));
        AfterReport(d);
        break;
    case USSD_ST_EMPTY_NOTE:
        d->note_shown = 0;
        EmptyDone(d);
        break;
    case USSD_ST_CANCEL_NOTE: End(d); break;
    default: d->note_shown = 0; break;
    }
    return 0;
}

OocWord Cancel(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    if (d->state == USSD_ST_ENDED) return 0;
    TimerStop(d);
    Cleanup(d);
    return 0;
}

OocWord Kill(void* o, std::uint16_t, OocWord, OocWord, OocWord);

OocWord TimerExpiry(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    if (static_cast<std::uint32_t>(a1) != d->timer) return 0;
    const std::uint8_t purpose = d->timer_purpose;
    d->timer_purpose = USSD_TIMER_NONE;
    if (purpose == USSD_TIMER_END) {
        ToOwner(d, USSD_DELEG_ENDED);
        d->state = USSD_ST_ENDED;
        ooc_send0(o, USSD_EV_KILL);
        return 0;
    }
    if (purpose == USSD_TIMER_VIEWER && d->state == USSD_ST_VIEWER) ViewerTimeout(d);
    return 0;
}

OocWord Kill(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    if (d->timer) CM_Timer_Delete(d->timer);
    d->timer = 0;
    SM_Free(d->viewer_params);
    SM_Free(d->query_params);
    SM_Free(d->input);
    SM_Free(d->ascii);
    if (d->request) CM_KMFMes_Free(d->request);
    d->request = nullptr;
    if (g_current == d) g_current = nullptr;
    if (d->app.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(d);
    ooc_send0(o, OOC_DELETE);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, MessageIn},
    {USSD_DELEG_START_APP, Start},
    {USSD_DELEG_START, Start},
    {USSD_DELEG_CANCEL, Cancel},
    {USSD_EV_DATA, Data},
    {USSD_EV_RAW_RESULT, RawResult},
    {USSD_EV_ERROR, Error},
    {TEXT_VIEWER_RESP, ViewerAnswer},
    {QUERY_DELEG_WORD, QueryAccepted},
    {QUERY_DELEG_NO_WORD, QueryLeft},
    {PANELAPP_NOTIFIED, Notified},
    {CM_TIMER_EXPIRY, TimerExpiry},
    {USSD_EV_KILL, Kill},
    {0, nullptr},
};

}  // namespace

const OocClass ussd_delegApplication_Class = {&ussd_delegApplication_Class, &PanelApp_Class, kEvents,
                                              static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                              sizeof(ussd_delegApplication), "ussd_delegApplication"};

void* ussd_delegApplication_create(OocWord object, void* owner) {
    if (g_current) return nullptr;
    auto* d = static_cast<D*>(os_block_alloc(sizeof(D)));
    if (!d) return nullptr;
    std::memset(static_cast<void*>(d), 0, sizeof *d);
    d->app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    d->owner = owner;
    g_current = d;
    ooc_new(&ussd_delegApplication_Class, d, object, 0);
    return d;
}

ussd_delegApplication* ussd_deleg_current() { return g_current; }
