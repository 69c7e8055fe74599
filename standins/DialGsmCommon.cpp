#include "DialGsmCommon.h"

#include <mutex>

#include "CallServer.h"

namespace {

struct Dialler {
    const OocClass* cls;
};

std::mutex g_lock;
std::vector<DialGsmSeen> g_calls;
bool g_hold = false;
OocWord g_result = DIAL_GSM_DIALLED;
void* g_waiting = nullptr;
std::vector<DialGsmDialSeen> g_dials;
DialGsmOutcome g_outcome = DialGsmOutcome::Connect;
OocWord g_reason = 0;

std::u16string Copy(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s && out.size() < 200; ++s) out += static_cast<char16_t>(*s);
    return out;
}

OocWord Call(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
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
        g_waiting = hold ? caller : nullptr;
    }
    if (!hold && caller) ooc_send1(caller, DIAL_GSM_RESULT, result);
    return 1;
}

OocWord Dial(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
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
    switch (outcome) {
    case DialGsmOutcome::Connect:
        call_server_standin_indicate(0x53);
        call_server_standin_indicate(0x03);
        break;
    case DialGsmOutcome::SetUp:
        call_server_standin_indicate(0x53);
        break;
    case DialGsmOutcome::Silent:
        break;
    case DialGsmOutcome::Refuse:
        if (r->reply) ooc_send1(r->reply, DIAL_GSM_RESULT, reason);
        break;
    }
    return 1;
}

const OocEvent kEvents[] = {{DIAL_GSM_CALL, Call}, {DIAL_GSM_DIAL, Dial}, {0, nullptr}};
const OocClass kClass = {&kClass, &Object_Class, kEvents, 1, sizeof(Dialler), "Dial GSM Common"};
Dialler g_dialler = {&kClass};

}  // namespace

void* dial_gsm_common_object() { return &g_dialler; }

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
    g_outcome = DialGsmOutcome::Connect;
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
