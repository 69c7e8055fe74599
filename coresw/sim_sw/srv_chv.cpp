#include "srv_chv.h"

#include <cstring>

#include "kmf_msg.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_msg.h"
#include "sim_server.h"

namespace {

using S = SimSrvSlot;

// Where the codes lie in the requests; a second code follows in the next
// field (at 13).
constexpr std::uint32_t kCodeAt = 4;
constexpr std::uint32_t kEnableFlagAt = 4;
constexpr std::uint32_t kEnableCodeAt = 5;
constexpr std::uint32_t kHeaderBytes = 3;  // transaction id, message id, service type
constexpr std::uint16_t kAnswerBytes = 4;

// The internal answers the requests wait for.
constexpr std::uint16_t kVerifyAnswer = SIM_EV_PIN_VERIFY;      // 0x0708
constexpr std::uint16_t kChangeAnswer = SIM_EV_PIN_CHANGE;      // 0x0709
constexpr std::uint16_t kEnableAnswer = SIM_EV_PIN_ENABLE;      // 0x070B, also for disabling
constexpr std::uint16_t kUnblockAnswer = SIM_EV_PIN_UNBLOCK;    // 0x070C
constexpr std::uint16_t kVerify2Answer = SIM_EV_PIN2_VERIFY;    // 0x0712
constexpr std::uint16_t kChange2Answer = SIM_EV_PIN2_CHANGE;    // 0x0713
constexpr std::uint16_t kUnblock2Answer = SIM_EV_PIN2_UNBLOCK;  // 0x0714

// ---- The upper layer ----

SrvChvUpl g_upl{sim_upl_code_send, sim_upl_code_change_send};

// ---- Creation ----

// The creation event of every class here, sent to the class descriptor with
// (storage or none, request queue, server).
OocWord Create(void* desc, std::uint16_t, OocWord storage, OocWord queue, OocWord server) {
    const auto* cls = static_cast<const OocClass*>(desc);
    if (cls->classSelf != cls) return 0;  // an instance: nothing to create
    auto* s = ooc_as<Service>(storage);
    if (!s) {
        s = static_cast<Service*>(os_block_alloc(cls->size));
        if (!s) return 0;
        std::memset(s, 0, cls->size);
    }
    s->cls = cls;
    s->queue = ooc_as<ReqMsgQueue>(queue);
    s->server = ooc_as<SIM_Server>(server);
    return ooc_ptr(s);
}

// ---- Requests ----

// A code field at `at` is held when its terminator lies within the message
// and within the field.
bool CodeHeld(const std::uint8_t* p, std::uint32_t n, std::uint32_t at) {
    for (std::uint32_t i = at; i < at + SIM_CODE_FIELD && i < n; ++i) {
        if (p[i] == 0) return true;
    }
    return false;
}

// A request that lacks what the service reads: answered 0xFA by `Service`.
OocWord Short(void* obj, OocWord proxy, OocWord request) {
    return ooc_send2(obj, SERVICE_UNKNOWN_REQUEST, proxy, request);
}

// Answers a request at once with `status` and frees it (wiped).
void AnswerNow(Service* s, void* proxy, std::uint8_t* request, std::uint8_t answer_id, std::uint8_t status) {
    std::uint8_t* answer = CM_KMFMes_Alloc(kAnswerBytes);
    if (answer) {
        sim_srv_answer_header(request, answer, answer_id);
        answer[3] = status;
    }
    sim_srv_request_free(request);
    sim_srv_answer_send(s, proxy, answer, kAnswerBytes);
}

SimWord IsRequest(void* element, SimWord request) {
    return static_cast<SimParkedRequest*>(element)->request == reinterpret_cast<std::uint8_t*>(request);
}

// Takes this very request out of the queue again; its proxy.
void* Unpark(ReqMsgQueue* queue, std::uint8_t* request) {
    if (!queue->list || !containerlist_find(queue->list, IsRequest, reinterpret_cast<SimWord>(request))) {
        return nullptr;
    }
    auto* e = static_cast<SimParkedRequest*>(containerlist_remove(queue->list));
    void* proxy = e ? e->proxy : nullptr;
    os_block_dealloc(e);
    return proxy;
}

// Parks the request under `key` and sends the upper layer `internal` with
// the code (and the second code) read from the request.
OocWord SendCode(void* obj, OocWord a1, OocWord a2, std::uint16_t key, std::uint16_t internal, std::uint32_t at,
                 bool two_codes, std::uint8_t answer_id) {
    auto* s = static_cast<Service*>(obj);
    void* proxy = ooc_as<void>(a1);
    std::uint8_t* request = ooc_as<std::uint8_t>(a2);
    if (!request) {
        if (proxy) ooc_send0(proxy, CL_RELEASE);
        return 0;
    }
    const std::uint32_t n = kmf_payload_available(request);
    if (!CodeHeld(request, n, at) || (two_codes && !CodeHeld(request, n, at + SIM_CODE_FIELD))) {
        return Short(obj, a1, a2);
    }
    std::uint8_t status = 0;
    if (!s->queue || !ooc_send(s->queue, REQMSGQUEUE_PARK, a1, key, a2)) {
        // Nowhere to wait for the answer: nothing goes to the card.
        sim_srv_status_lookup(SIM_STATUS_CTX_CAUSE, UI_SIM_MEMORY_PROBLEM, &status, nullptr);
        AnswerNow(s, proxy, request, answer_id, status);
        return 0;
    }
    const char* code = reinterpret_cast<const char*>(request + at);
    const int sent = two_codes ? g_upl.code_change(internal, code, code + SIM_CODE_FIELD) : g_upl.code(internal, code);
    if (!sent) {
        // The request could not be built: it will get no internal answer.
        proxy = Unpark(s->queue, request);
        sim_srv_status_lookup(SIM_STATUS_CTX_CAUSE, UI_SIM_MEMORY_PROBLEM, &status, nullptr);
        AnswerNow(s, proxy, request, answer_id, status);
    }
    return 0;
}

// The state query: the code's state in the data cache (0 until the upper
// layer has determined it) through the status table's context of the code.
OocWord StateQuery(void* obj, OocWord a1, OocWord a2, bool second) {
    auto* s = static_cast<Service*>(obj);
    void* proxy = ooc_as<void>(a1);
    std::uint8_t* request = ooc_as<std::uint8_t>(a2);
    if (!request) {
        if (proxy) ooc_send0(proxy, CL_RELEASE);
        return 0;
    }
    if (kmf_payload_available(request) < kHeaderBytes) return Short(obj, a1, a2);
    std::uint8_t state = 0;
    if (second) {
        sim_cache_chv2_state_get(&state);
    } else {
        sim_cache_chv1_state_get(&state);
    }
    std::uint8_t status = 0;
    sim_srv_status_lookup(second ? SIM_STATUS_CTX_CHV2 : SIM_STATUS_CTX_CHV1, state, &status, nullptr);
    AnswerNow(s, proxy, request, SIM_PIN_STATE_GET_RESP, status);
    return 0;
}

// ---- Answers ----

// Takes the request parked under `key` and answers it with the cause
// translated; with `not_ready_reply` the cause SIM_UPL_NOT_READY is answered
// by `Service`'s not-ready handling instead.
OocWord AnswerCode(void* obj, OocWord cause_word, std::uint16_t key, std::uint8_t answer_id, bool not_ready_reply) {
    auto* s = static_cast<Service*>(obj);
    const auto cause = static_cast<std::uint8_t>(cause_word);
    std::uint8_t* answer = CM_KMFMes_Alloc(kAnswerBytes);
    std::uint8_t* request = nullptr;
    void* proxy = sim_srv_answer_take(s, &request, answer, key, SIM_STATUS_CTX_CAUSE, cause, answer_id);
    if (not_ready_reply && cause == SIM_UPL_NOT_READY && request) {
        CM_KMFMes_Free(answer);
        ooc_send2(obj, SERVICE_NOT_READY, ooc_ptr(proxy), ooc_ptr(request));
        return 0;
    }
    sim_srv_request_free(request);
    sim_srv_answer_send(s, proxy, answer, kAnswerBytes);
    return 0;
}

// ---- PINCodeReq ----

OocWord Pin_Verify(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    return SendCode(o, a1, a2, kVerifyAnswer, SIM_UPL_PIN_VERIFY, kCodeAt, false, SIM_PIN_VERIFY_RESP);
}
OocWord Pin_Change(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    return SendCode(o, a1, a2, kChangeAnswer, SIM_UPL_PIN_CHANGE, kCodeAt, true, SIM_PIN_CHANGE_RESP);
}
OocWord Pin_Enable(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const std::uint8_t* request = ooc_as<std::uint8_t>(a2);
    std::uint16_t internal = SIM_UPL_PIN_DISABLE;
    // The flag byte lies before the code field, which the check below needs.
    if (request && kmf_payload_available(request) > kEnableFlagAt && request[kEnableFlagAt] == 1) {
        internal = SIM_UPL_PIN_ENABLE;
    }
    return SendCode(o, a1, a2, kEnableAnswer, internal, kEnableCodeAt, false, SIM_PIN_ENABLE_RESP);
}
OocWord Pin_State(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) { return StateQuery(o, a1, a2, false); }

const OocEvent kPinReqEvents[] = {
    {0x3254, Create}, {0x3250, Pin_Verify}, {0x3251, Pin_Change}, {0x3252, Pin_Enable}, {0x3253, Pin_State},
    {0, nullptr},
};

// ---- PINCodeResp ----

OocWord PinResp_Verify(void* o, std::uint16_t, OocWord, OocWord cause, OocWord) {
    return AnswerCode(o, cause, kVerifyAnswer, SIM_PIN_VERIFY_RESP, true);
}
OocWord PinResp_Change(void* o, std::uint16_t, OocWord, OocWord cause, OocWord) {
    return AnswerCode(o, cause, kChangeAnswer, SIM_PIN_CHANGE_RESP, false);
}
// Enabling and disabling both park under the enable answer.
OocWord PinResp_Enable(void* o, std::uint16_t, OocWord, OocWord cause, OocWord) {
    return AnswerCode(o, cause, kEnableAnswer, SIM_PIN_ENABLE_RESP, false);
}

const OocEvent kPinRespEvents[] = {
    {0x3263, Create}, {0x3260, PinResp_Verify}, {0x3261, PinResp_Change}, {0x3262, PinResp_Enable}, {0, nullptr},
};

// ---- PIN2CodeReq, PIN2CodeResp ----

OocWord Pin2_Verify(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    return SendCode(o, a1, a2, kVerify2Answer, SIM_UPL_PIN2_VERIFY, kCodeAt, false, SIM_PIN_VERIFY_RESP);
}
OocWord Pin2_Change(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    return SendCode(o, a1, a2, kChange2Answer, SIM_UPL_PIN2_CHANGE, kCodeAt, true, SIM_PIN_CHANGE_RESP);
}
OocWord Pin2_State(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) { return StateQuery(o, a1, a2, true); }

const OocEvent kPin2ReqEvents[] = {
    {0x3273, Create}, {0x3270, Pin2_Verify}, {0x3271, Pin2_Change}, {0x3272, Pin2_State}, {0, nullptr},
};

// The second code's verification has no not-ready reply: 0xC0 is
// translated like every other cause.
OocWord Pin2Resp_Verify(void* o, std::uint16_t, OocWord, OocWord cause, OocWord) {
    return AnswerCode(o, cause, kVerify2Answer, SIM_PIN_VERIFY_RESP, false);
}
OocWord Pin2Resp_Change(void* o, std::uint16_t, OocWord, OocWord cause, OocWord) {
    return AnswerCode(o, cause, kChange2Answer, SIM_PIN_CHANGE_RESP, false);
}

const OocEvent kPin2RespEvents[] = {
    {0x3282, Create}, {0x3280, Pin2Resp_Verify}, {0x3281, Pin2Resp_Change}, {0, nullptr},
};

// ---- PUKCodeReq, PUKCodeResp, PUK2CodeReq, PUK2CodeResp ----

OocWord Puk_Unblock(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    return SendCode(o, a1, a2, kUnblockAnswer, SIM_UPL_PIN_UNBLOCK, kCodeAt, true, SIM_PIN_UNBLOCK_RESP);
}
OocWord PukResp_Unblock(void* o, std::uint16_t, OocWord, OocWord cause, OocWord) {
    return AnswerCode(o, cause, kUnblockAnswer, SIM_PIN_UNBLOCK_RESP, true);
}
OocWord Puk2_Unblock(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    return SendCode(o, a1, a2, kUnblock2Answer, SIM_UPL_PIN2_UNBLOCK, kCodeAt, true, SIM_PIN_UNBLOCK_RESP);
}
OocWord Puk2Resp_Unblock(void* o, std::uint16_t, OocWord, OocWord cause, OocWord) {
    return AnswerCode(o, cause, kUnblock2Answer, SIM_PIN_UNBLOCK_RESP, false);
}

const OocEvent kPukReqEvents[] = {{0x3291, Create}, {0x3290, Puk_Unblock}, {0, nullptr}};
const OocEvent kPukRespEvents[] = {{0x32A1, Create}, {0x32A0, PukResp_Unblock}, {0, nullptr}};
const OocEvent kPuk2ReqEvents[] = {{0x32B1, Create}, {0x32B0, Puk2_Unblock}, {0, nullptr}};
const OocEvent kPuk2RespEvents[] = {{0x32C1, Create}, {0x32C0, Puk2Resp_Unblock}, {0, nullptr}};

}  // namespace

const OocClass PINCodeReq_Class = {&PINCodeReq_Class, &Service_Class, kPinReqEvents, 0, sizeof(Service),
                                   "PINCodeReq"};
const OocClass PINCodeResp_Class = {&PINCodeResp_Class, &Service_Class, kPinRespEvents, 0, sizeof(Service),
                                    "PINCodeResp"};
const OocClass PIN2CodeReq_Class = {&PIN2CodeReq_Class, &Service_Class, kPin2ReqEvents, 0, sizeof(Service),
                                    "PIN2CodeReq"};
const OocClass PIN2CodeResp_Class = {&PIN2CodeResp_Class, &Service_Class, kPin2RespEvents, 0, sizeof(Service),
                                     "PIN2CodeResp"};
const OocClass PUKCodeReq_Class = {&PUKCodeReq_Class, &Service_Class, kPukReqEvents, 0, sizeof(Service),
                                   "PUKCodeReq"};
const OocClass PUKCodeResp_Class = {&PUKCodeResp_Class, &Service_Class, kPukRespEvents, 0, sizeof(Service),
                                    "PUKCodeResp"};
const OocClass PUK2CodeReq_Class = {&PUK2CodeReq_Class, &Service_Class, kPuk2ReqEvents, 0, sizeof(Service),
                                    "PUK2CodeReq"};
const OocClass PUK2CodeResp_Class = {&PUK2CodeResp_Class, &Service_Class, kPuk2RespEvents, 0, sizeof(Service),
                                     "PUK2CodeResp"};

void srv_chv_install() {
    sim_srv_service_install(S::PINCodeReq, &PINCodeReq_Class);
    sim_srv_service_install(S::PINCodeResp, &PINCodeResp_Class);
    sim_srv_service_install(S::PIN2CodeReq, &PIN2CodeReq_Class);
    sim_srv_service_install(S::PIN2CodeResp, &PIN2CodeResp_Class);
    sim_srv_service_install(S::PUKCodeReq, &PUKCodeReq_Class);
    sim_srv_service_install(S::PUKCodeResp, &PUKCodeResp_Class);
    sim_srv_service_install(S::PUK2CodeReq, &PUK2CodeReq_Class);
    sim_srv_service_install(S::PUK2CodeResp, &PUK2CodeResp_Class);
}

void srv_chv_upl_set(const SrvChvUpl* senders) {
    g_upl.code = senders && senders->code ? senders->code : sim_upl_code_send;
    g_upl.code_change = senders && senders->code_change ? senders->code_change : sim_upl_code_change_send;
}
