#include "srv_aoc.h"

#include <cstring>

#include "kmf_msg.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_msg.h"
#include "sim_server.h"
#include "ucs2.h"
#include "upl_proc.h"

namespace {

using S = SimSrvSlot;

constexpr std::uint32_t kHeaderBytes = 3;  // transaction id, message id, service type
constexpr std::uint16_t kWriteAnswer = 4;

// Answer message ids.
constexpr std::uint8_t kAcmAnswerId = 0x16;
constexpr std::uint8_t kPuctAnswerId = 0x18;
constexpr std::uint8_t kSettingsAnswerId = 0x3A;

// Fields of the requests and answers.
constexpr std::uint32_t kValueAt = 4;
constexpr std::uint32_t kKindAt = 8;           // the writes' meter kind
constexpr std::uint32_t kReadKindAt = 3;       // the meter read's kind
constexpr std::uint32_t kCurrencyAt = 4;       // 3 UCS-2 characters and a terminator
constexpr std::uint32_t kCurrencyUnits = 3;
constexpr std::uint32_t kPriceAt = 12;
constexpr std::uint32_t kExponentAt = 14;

// What each request reads: up to and with its last field.
constexpr std::uint32_t kMeterWriteNeed = kKindAt + 1;
constexpr std::uint32_t kMaxSetNeed = kValueAt + 4;
constexpr std::uint32_t kMeterReadNeed = kReadKindAt + 1;
constexpr std::uint32_t kPuctSetNeed = kExponentAt + 1;

// Answer sizes of the reads.
constexpr std::uint16_t kMeterReadAnswer = 12;
constexpr std::uint16_t kMaxReadAnswer = 8;
constexpr std::uint16_t kByteAnswer = 5;
constexpr std::uint16_t kPuctReadAnswer = 16;

// The internal answers the writes wait for (their parking keys).
constexpr std::uint16_t kIncreaseKey = SIM_EV_ACM_INCREASE;  // 0x0722
constexpr std::uint16_t kSetKey = SIM_EV_ACM_SET;            // 0x0717
constexpr std::uint16_t kMaxSetKey = SIM_EV_ACM_MAX_SET;     // 0x0718
constexpr std::uint16_t kPuctSetKey = SIM_EV_PUCT_SET;       // 0x071A

// ---- The upper layer ----

const SrvAocUpl kDefaultUpl{sim_upl_acm_increase_send, sim_upl_acm_set_send, sim_upl_acm_max_send,
                            sim_upl_puct_send};
SrvAocUpl g_upl = kDefaultUpl;

// ---- Helpers ----

// The server's request helpers.
using Request = SimSrvRequest;
constexpr auto Accept = sim_srv_request_accept;
constexpr auto NewAnswer = sim_srv_answer_new;
constexpr auto Reply = sim_srv_request_reply;
constexpr auto Known = sim_srv_known_status;

std::uint8_t CauseStatus(std::uint8_t cause) {
    std::uint8_t status = 0;
    sim_srv_status_lookup(SIM_STATUS_CTX_CAUSE, cause, &status, nullptr);
    return status;
}

std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

SimWord IsMessage(void* element, SimWord message) {
    return static_cast<SimParkedRequest*>(element)->request == reinterpret_cast<std::uint8_t*>(message);
}

// Takes this very message out of the queue again; its proxy.
void* Unpark(ReqMsgQueue* queue, std::uint8_t* message) {
    if (!queue->list || !containerlist_find(queue->list, IsMessage, reinterpret_cast<SimWord>(message))) {
        return nullptr;
    }
    auto* e = static_cast<SimParkedRequest*>(containerlist_remove(queue->list));
    void* proxy = e ? e->proxy : nullptr;
    os_block_dealloc(e);
    return proxy;
}

// The write's first step: its 4-byte answer, parked under `key` with the
// requester's proxy, and the request freed. Null when it could not be
// parked: the answer has then gone out (memory problem) or, with no room for
// it, the proxy has been let go.
std::uint8_t* ParkAnswer(const Request& r, std::uint16_t key, std::uint8_t answer_id) {
    std::uint8_t* a = NewAnswer(r.bytes, kWriteAnswer, answer_id);
    sim_srv_request_free(r.bytes);
    Service* s = r.service;
    if (!a) {
        sim_srv_answer_send(s, r.proxy, nullptr, kWriteAnswer);
        return nullptr;
    }
    if (!s->queue || !ooc_send(s->queue, REQMSGQUEUE_PARK, ooc_ptr(r.proxy), key, ooc_ptr(a))) {
        a[3] = CauseStatus(UI_SIM_MEMORY_PROBLEM);
        sim_srv_answer_send(s, r.proxy, a, kWriteAnswer);
        return nullptr;
    }
    return a;
}

// The internal request could not be built: no internal answer will come, so
// the parked answer goes out now.
void SendFailed(Service* s, std::uint8_t* answer) {
    void* proxy = Unpark(s->queue, answer);
    answer[3] = CauseStatus(UI_SIM_MEMORY_PROBLEM);
    sim_srv_answer_send(s, proxy, answer, kWriteAnswer);
}

// ---- AOCReq: writes ----

// An increase that needs no card command is answered at once: by 0 with
// UI_SIM_ACM_INC_OK, of a meter the cache does not hold with
// UI_SIM_UPDATE_IMPOSSIBLE. Neither goes through an internal answer: one
// posted for it would take the answer of an earlier increase still parked
// for the card, and the server's state would step on its cause.
OocWord Aoc_Increase(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Request r;
    if (!Accept(o, a1, a2, kMeterWriteNeed, &r)) return 0;
    const std::uint32_t increment = Get32(r.bytes + kValueAt);
    const std::uint8_t kind = r.bytes[kKindAt];
    if (!srv_aoc_meter_held(kind) || increment == 0) {
        std::uint8_t* a = NewAnswer(r.bytes, kWriteAnswer, kAcmAnswerId);
        if (a) a[3] = CauseStatus(srv_aoc_meter_held(kind) ? UI_SIM_ACM_INC_OK : UI_SIM_UPDATE_IMPOSSIBLE);
        Reply(r, a, kWriteAnswer);
        return 0;
    }
    std::uint8_t* a = ParkAnswer(r, kIncreaseKey, kAcmAnswerId);
    if (!a) return 0;
    if (!g_upl.acm_increase(kind, increment, srv_aoc_meter_held)) SendFailed(r.service, a);
    return 0;
}

OocWord Aoc_Set(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Request r;
    if (!Accept(o, a1, a2, kMeterWriteNeed, &r)) return 0;
    const std::uint32_t value = Get32(r.bytes + kValueAt);
    const std::uint8_t kind = r.bytes[kKindAt];
    std::uint8_t* a = ParkAnswer(r, kSetKey, kAcmAnswerId);
    if (!a) return 0;
    std::uint8_t value4[4];
    std::memcpy(value4, &value, sizeof value4);  // the request's value in host order
    if (!g_upl.acm_set(kind, value4)) SendFailed(r.service, a);
    return 0;
}

OocWord Aoc_MaxSet(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Request r;
    if (!Accept(o, a1, a2, kMaxSetNeed, &r)) return 0;
    const std::uint32_t value = Get32(r.bytes + kValueAt);
    std::uint8_t* a = ParkAnswer(r, kMaxSetKey, kAcmAnswerId);
    if (!a) return 0;
    if (!g_upl.acm_max(value)) SendFailed(r.service, a);
    return 0;
}

// The currency arrives as big-endian UCS-2 and goes to the upper layer as
// 8-bit text of at most 3 characters.
OocWord Aoc_PuctSet(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Request r;
    if (!Accept(o, a1, a2, kPuctSetNeed, &r)) return 0;
    UplPuct puct{};
    ucs2_char currency[kCurrencyUnits + 1] = {};
    for (std::uint32_t i = 0; i < kCurrencyUnits; ++i) {
        const std::uint8_t* at = r.bytes + kCurrencyAt + 2 * i;
        currency[i] = static_cast<ucs2_char>(at[0] << 8 | at[1]);
        if (currency[i] == 0) break;
    }
    ucs2_to_ascii(puct.currency, currency, kCurrencyUnits);
    puct.eppu = static_cast<std::uint16_t>(r.bytes[kPriceAt] << 8 | r.bytes[kPriceAt + 1]);
    puct.exponent = static_cast<std::int8_t>(r.bytes[kExponentAt]);
    std::uint8_t* a = ParkAnswer(r, kPuctSetKey, kPuctAnswerId);
    if (!a) return 0;
    std::uint8_t puct8[sizeof puct];
    std::memcpy(puct8, &puct, sizeof puct8);
    if (!g_upl.puct(puct8)) SendFailed(r.service, a);
    return 0;
}

// ---- AOCReq: reads ----

OocWord Aoc_MeterRead(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Request r;
    if (!Accept(o, a1, a2, kMeterReadNeed, &r)) return 0;
    const std::uint8_t kind = r.bytes[kReadKindAt];
    std::uint8_t* a = NewAnswer(r.bytes, kMeterReadAnswer, kAcmAnswerId);
    if (a) {
        std::uint32_t value = 0;
        a[3] = Known(sim_cache_acm_get(kind, &value) != 0);
        Put32(a + kValueAt, value);
        a[kKindAt] = kind;
    }
    Reply(r, a, kMeterReadAnswer);
    return 0;
}

OocWord Aoc_MaxRead(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Request r;
    if (!Accept(o, a1, a2, kHeaderBytes, &r)) return 0;
    std::uint8_t* a = NewAnswer(r.bytes, kMaxReadAnswer, kAcmAnswerId);
    if (a) {
        std::uint32_t value = 0;
        a[3] = Known(sim_cache_acm_max_get(&value) != 0);
        Put32(a + kValueAt, value);
    }
    Reply(r, a, kMaxReadAnswer);
    return 0;
}

OocWord Aoc_OperatorByte(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Request r;
    if (!Accept(o, a1, a2, kHeaderBytes, &r)) return 0;
    std::uint8_t* a = NewAnswer(r.bytes, kByteAnswer, kAcmAnswerId);
    if (a) a[3] = Known(sim_cache_6f9b_get(a + 4) != 0);
    Reply(r, a, kByteAnswer);
    return 0;
}

// The currency goes out as big-endian UCS-2 with its terminator; nothing of
// the value is written while PUCT is not known.
OocWord Aoc_PuctRead(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Request r;
    if (!Accept(o, a1, a2, kHeaderBytes, &r)) return 0;
    std::uint8_t* a = NewAnswer(r.bytes, kPuctReadAnswer, kPuctAnswerId);
    if (a) {
        std::uint8_t bytes[sizeof(UplPuct)];
        const bool held = sim_cache_puct_get(bytes) != 0;
        a[3] = Known(held);
        if (held) {
            UplPuct puct;
            std::memcpy(&puct, bytes, sizeof puct);
            puct.currency[kCurrencyUnits] = '\0';
            ucs2_char currency[kCurrencyUnits + 1];
            ucs2_from_ascii(currency, puct.currency, kCurrencyUnits);
            for (std::uint32_t i = 0; i <= kCurrencyUnits; ++i) {
                a[kCurrencyAt + 2 * i] = static_cast<std::uint8_t>(currency[i] >> 8);
                a[kCurrencyAt + 2 * i + 1] = static_cast<std::uint8_t>(currency[i]);
                if (currency[i] == 0) break;
            }
            a[kPriceAt] = static_cast<std::uint8_t>(puct.eppu >> 8);
            a[kPriceAt + 1] = static_cast<std::uint8_t>(puct.eppu);
            a[kExponentAt] = static_cast<std::uint8_t>(puct.exponent);
        }
    }
    Reply(r, a, kPuctReadAnswer);
    return 0;
}

// Service types 0x43, 0x44 and 0x45 read the first, second and third
// settings byte; they are known only while service 5 is activated.
OocWord Aoc_Settings(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Request r;
    if (!Accept(o, a1, a2, kHeaderBytes, &r)) return 0;
    std::uint8_t* a = NewAnswer(r.bytes, kByteAnswer, kSettingsAnswerId);
    if (a) {
        std::uint8_t settings[3] = {};
        const bool held = sim_cache_aoc_get(settings) != 0;
        const unsigned index = static_cast<unsigned>(r.bytes[2] - 0x43);
        a[3] = Known(held && index < sizeof settings);
        if (held && index < sizeof settings) a[4] = settings[index];
    }
    Reply(r, a, kByteAnswer);
    return 0;
}

const OocEvent kReqEvents[] = {
    {0x32F1, Aoc_Increase},     {0x32F2, Aoc_Set},     {0x32F3, Aoc_MaxSet},
    {0x32F4, Aoc_MeterRead},    {0x32F5, Aoc_MaxRead}, {0x32F6, Aoc_OperatorByte},
    {0x32F7, Aoc_PuctSet},      {0x32F8, Aoc_PuctRead}, {0x32F9, Aoc_Settings},
    {0, nullptr},
};

// ---- AOCResp ----

// Sends the answer parked under `key` with the upper layer's cause
// translated; the first parked of that key is the first answered.
OocWord Answer(void* o, OocWord cause, std::uint16_t key) {
    auto* s = static_cast<Service*>(o);
    if (!s->queue) return 0;
    std::uint8_t* a = nullptr;
    void* proxy = ooc_as<void>(ooc_send2(s->queue, REQMSGQUEUE_TAKE, ooc_ptr(&a), key));
    if (!a) return 0;
    a[3] = CauseStatus(static_cast<std::uint8_t>(cause));
    sim_srv_answer_send(s, proxy, a, kWriteAnswer);
    return 0;
}

OocWord Resp_Increase(void* o, std::uint16_t, OocWord, OocWord cause, OocWord) { return Answer(o, cause, kIncreaseKey); }
OocWord Resp_Set(void* o, std::uint16_t, OocWord, OocWord cause, OocWord) { return Answer(o, cause, kSetKey); }
OocWord Resp_MaxSet(void* o, std::uint16_t, OocWord, OocWord cause, OocWord) { return Answer(o, cause, kMaxSetKey); }
OocWord Resp_PuctSet(void* o, std::uint16_t, OocWord, OocWord cause, OocWord) { return Answer(o, cause, kPuctSetKey); }

const OocEvent kRespEvents[] = {
    {0x3300, Resp_Increase}, {0x3301, Resp_Set}, {0x3302, Resp_MaxSet}, {0x3303, Resp_PuctSet}, {0, nullptr},
};

}  // namespace

const OocClass AOCReq_Class = {&AOCReq_Class, &Service_Class, kReqEvents, 0, sizeof(Service), "AOCReq"};
const OocClass AOCResp_Class = {&AOCResp_Class, &Service_Class, kRespEvents, 0, sizeof(Service), "AOCResp"};

void srv_aoc_install() {
    sim_srv_service_install(S::AOCReq, &AOCReq_Class);
    sim_srv_service_install(S::AOCResp, &AOCResp_Class);
}

void srv_aoc_upl_set(const SrvAocUpl* senders) {
    g_upl.acm_increase = senders && senders->acm_increase ? senders->acm_increase : kDefaultUpl.acm_increase;
    g_upl.acm_set = senders && senders->acm_set ? senders->acm_set : kDefaultUpl.acm_set;
    g_upl.acm_max = senders && senders->acm_max ? senders->acm_max : kDefaultUpl.acm_max;
    g_upl.puct = senders && senders->puct ? senders->puct : kDefaultUpl.puct;
}

int srv_aoc_meter_held(std::uint8_t kind) {
    std::uint32_t value = 0;
    return sim_cache_acm_get(kind, &value);
}
