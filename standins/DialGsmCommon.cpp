#include "DialGsmCommon.h"

#include <cstring>
#include <mutex>

#include "call_msg.h"
#include "cm_commgr.h"
#include "editor_app.h"
#include "kmf_msg.h"

namespace {

struct Dialler {
    ConnLayer cl;
    std::uint8_t transaction;  // of the last call request sent
    void* waiting;             // the caller of the request the server has not answered, or null
    bool dial_record;          // the waiting request came with a dial record: only a refusal is answered
};

std::mutex g_lock;
std::vector<DialGsmSeen> g_calls;
bool g_hold = false;
OocWord g_result = DIAL_GSM_DIALLED;
void* g_waiting = nullptr;
std::vector<DialGsmDialSeen> g_dials;
DialGsmOutcome g_outcome = DialGsmOutcome::Dial;
OocWord g_reason = 0;

std::u16string Copy(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s && out.size() < 200; ++s) out += static_cast<char16_t>(*s);
    return out;
}

Dialler* D(void* o) { return static_cast<Dialler*>(o); }
// Registered in the running task (a phone run of a test before leaves its
// index behind).
bool Registered(Dialler* d) {
    return d->cl.app_index != COMMMGR_NOT_REGISTERED_INDEX && CM_ComMgr_Record(d) != nullptr;
}
constexpr std::uint16_t Key(std::uint8_t id) { return static_cast<std::uint16_t>(CALL_RESOURCE << 8 | id); }

void Answer(void* caller, OocWord result) {
    if (caller) ooc_send1(caller, DIAL_GSM_RESULT, result);
}

// The call request to the call server; false when it could not be sent. A
// name goes along as CALL_SB_NAME after a CALL_SB_CREATE_INFO of the network
// defaults; one the message has no room for is left out.
bool Create(Dialler* d, const std::u16string& number, const std::u16string& name) {
    if (number.empty() || number.size() > 0xFF) return false;
    ucs2_char text[0x100] = {};
    std::memcpy(text, number.data(), number.size() * sizeof(ucs2_char));
    d->transaction = static_cast<std::uint8_t>(d->transaction == 0xFF ? 1 : d->transaction + 1);
    CallMsgCreate request{d->transaction, CALL_CREATE_REQ, static_cast<std::uint8_t>(number.size()), text,
                          DIAL_GSM_CALL_MODE, 0};
    std::uint8_t* m = nullptr;
    ucs2_char nameText[0x100] = {};
    const std::size_t n = name.size() < 0x80 ? name.size() : 0;  // a longer one has no room anyway
    if (n) {
        std::memcpy(nameText, name.data(), n * sizeof(ucs2_char));
        const CallSbCreateInfo info{CALL_SB_CREATE_INFO, CALL_SB_CREATE_INFO_LEN, 0, CALL_PRESENTATION_DEFAULT, 0, 0,
                                    0};
        const CallSbName sb{CALL_SB_NAME, static_cast<std::uint8_t>(call_sb_name_len(static_cast<std::uint32_t>(n))),
                            0, static_cast<std::uint8_t>(n), nameText};
        request.sb_count = 2;
        m = call_msg_pack2(0, &request, &info, &sb);
        request.sb_count = 0;
    }
    if (!m) m = call_msg_pack1(0, &request);
    return m && CM_ComMgr_SendToResource(CALL_RESOURCE, d, m) == 0;
}

OocWord Call(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const auto* r = ooc_as<const DIAL_GSM_CALL_REQ>(a1);
    void* caller = ooc_as<void>(a3);
    bool hold;
    OocWord result;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_calls.push_back(r ? DialGsmSeen{Copy(r->number), Copy(r->name), r->name != nullptr, r->type, r->zero, a2}
                            : DialGsmSeen{});
        hold = g_hold;
        result = g_result;
        if (!Registered(D(o))) g_waiting = hold ? caller : nullptr;
    }
    Dialler* d = D(o);
    if (Registered(d)) {
        // One request at a time: the server's answer names its transaction.
        if (d->waiting || !r || !Create(d, Copy(r->number), Copy(r->name))) {
            Answer(caller, DIAL_GSM_REFUSED);
        } else {
            d->waiting = caller ? caller : d;
            d->dial_record = false;
        }
        return 1;
    }
    if (!hold) Answer(caller, result);
    return 1;
}

// The call server's answers to the request that waits: the set-up started
// clears the idle editor and reports the call dialled, a refusal reports it
// refused. Everything else is dropped.
OocWord MessageIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    Dialler* d = D(o);
    const auto key = static_cast<std::uint16_t>(a3);
    const bool ours = p && kmf_payload_available(p) >= 2 && d->waiting && p[0] == d->transaction;
    if (ours && (key == Key(CALL_CREATE_INITIATED_IND) || key == Key(CALL_TERMINATED_RESP))) {
        void* caller = d->waiting == d ? nullptr : d->waiting;
        d->waiting = nullptr;
        if (key == Key(CALL_CREATE_INITIATED_IND)) {
            if (void* editor = EditorApp_object()) ooc_send1(editor, EDITOR_CLEAR_TEXT, 0);
            if (!d->dial_record) Answer(caller, DIAL_GSM_DIALLED);
        } else {
            Answer(caller, DIAL_GSM_REFUSED);
        }
    }
    CM_KMFMes_Free(p);
    return 0;
}

OocWord Dial(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto* r = ooc_as<const DIAL_GSM_DIAL_RECORD>(a1);
    DialGsmOutcome outcome;
    OocWord reason;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_dials.push_back(r ? DialGsmDialSeen{Copy(r->number), Copy(r->name), r->name != nullptr, r->callType,
                                              r->zero, r->reply}
                            : DialGsmDialSeen{});
        outcome = g_outcome;
        reason = g_reason;
    }
    if (!r) return 0;
    Dialler* d = D(o);
    switch (outcome) {
    case DialGsmOutcome::Dial:
        // One request at a time; a refusal goes to the record's reply object.
        if (!Registered(d)) break;
        if (d->waiting || !Create(d, Copy(r->number), Copy(r->name))) {
            if (r->reply) ooc_send1(r->reply, DIAL_GSM_RESULT, DIAL_GSM_REFUSED);
        } else {
            d->waiting = r->reply ? r->reply : d;
            d->dial_record = true;
        }
        break;
    case DialGsmOutcome::Silent:
        break;
    case DialGsmOutcome::Refuse:
        if (r->reply) ooc_send1(r->reply, DIAL_GSM_RESULT, reason);
        break;
    }
    return 1;
}

const OocEvent kEvents[] = {{DIAL_GSM_CALL, Call}, {DIAL_GSM_DIAL, Dial}, {CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 3, sizeof(Dialler), "Dial GSM Common"};
Dialler g_dialler = {{&kClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX}, 0, nullptr, false};

const std::uint16_t kIndicationKeys[] = {0xFFFF, Key(CALL_CREATE_INITIATED_IND), Key(CALL_TERMINATED_RESP), 0};
const std::uint16_t* const kSubscriptions[] = {kIndicationKeys, nullptr};

}  // namespace

void* dial_gsm_common_object() { return &g_dialler; }

void dial_gsm_common_create(std::uint16_t object) {
    if (Registered(&g_dialler)) return;
    g_dialler = Dialler{{&kClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX}, 0, nullptr, false};
    if (CM_ComMgr_Register(&g_dialler, object, 0) == 0) {
        g_dialler.cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
        return;
    }
    CM_ComMgr_SetSubscriptions(&g_dialler, kSubscriptions);
    CM_ComMgr_SetReady(&g_dialler);
}

void dial_gsm_common_delete() {
    if (Registered(&g_dialler)) CM_ComMgr_Unregister(&g_dialler);
    g_dialler.cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    g_dialler.waiting = nullptr;
}

std::vector<DialGsmSeen> dial_gsm_standin_calls() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_calls;
}

void dial_gsm_standin_script(bool hold, OocWord result) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_hold = hold;
    g_result = result;
}

bool dial_gsm_standin_answer(OocWord result) {
    void* caller;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        caller = g_waiting;
        g_waiting = nullptr;
    }
    if (!caller) return false;
    ooc_send1(caller, DIAL_GSM_RESULT, result);
    return true;
}

void dial_gsm_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_calls.clear();
    g_hold = false;
    g_result = DIAL_GSM_DIALLED;
    g_waiting = nullptr;
    g_dials.clear();
    g_outcome = DialGsmOutcome::Dial;
    g_reason = 0;
}

void dial_gsm_standin_dial_script(DialGsmOutcome outcome, OocWord reason) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_outcome = outcome;
    g_reason = reason;
}

std::vector<DialGsmDialSeen> dial_gsm_standin_dials() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_dials;
}
