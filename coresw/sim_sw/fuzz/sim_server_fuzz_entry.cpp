// Any payload to the SIM server, as another task or a tool may send it: byte
// 0 picks the server's state (through the upper layer's status events) and
// the message's resource, byte 1 a further internal event, the cause of the
// upper layer's answers and whether the data cache holds a card; the rest is
// the payload, whose byte 1 is the request id. The services of the common
// GSM, CPHS and operator functions, the code services, the card data
// services and the advice-of-charge services are the real ones and all
// others plain ones; the upper layer's
// requests are taken by fakes (the own-number read fills its buffers from
// the payload), the data cache's events go back to the server, every
// internal answer the code, card data and charge services wait for is delivered
// after the message, and a request a service still parks gets the internal
// answer it waits for. So each request on resource 9 or 0x5A is answered
// exactly once (but an authentication that asks for nothing and the NVTMem
// clear, which have no answer), with the request's transaction id and the
// answer id of the route table, and by a plain service with 0xFA, 0xFB or
// 0xFC; the requester's references come back to where they were; the state
// stays one of the server's states; no phone memory block is left behind but
// the queued indications.
#include "sim_server_fuzz_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kmf_msg.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_msg.h"
#include "sim_server.h"
#include "srv_aoc.h"
#include "srv_card_data.h"
#include "srv_chv.h"
#include "srv_common.h"
#include "srv_fuzz_support.h"
#include "srv_plain.h"

namespace {

[[noreturn]] void Fail(int line) {
    std::fprintf(stderr, "sim_server_fuzz: check at line %d failed\n", line);
    std::abort();
}
#define CHECK(cond) ((cond) ? static_cast<void>(0) : Fail(__LINE__))

// What the request's answer must be, and what came.
struct Expect {
    int replies;
    std::uint8_t tid, answer_id;
    bool any_status;  // a service of its own may answer any status
    bool ok;
};
Expect g_expect;
SrvFuzzRequester g_requester;

void Reply(const std::uint8_t* m, std::uint16_t n) {
    Expect* r = &g_expect;
    if (n < 4 || m[0] != r->tid || m[1] != r->answer_id) r->ok = false;
    if (n >= 4 && !r->any_status && m[3] != SIM_SRV_STATUS_UNKNOWN && m[3] != SIM_SRV_STATUS_NOT_READY &&
        m[3] != SIM_SRV_STATUS_NOT_USABLE) {
        r->ok = false;
    }
    ++r->replies;
}

void Ind(void*, std::uint8_t* m) {
    CHECK(CM_KMFMes_GetLength(m) >= 6 && m[0] == 0);
    CM_KMFMes_Free(m);
}
const SimSrvPorts kPorts = srv_fuzz_ports(Ind);
// The upper layer's requests: freed (a constant message is not a block).
void UplBlock(void* block) { os_block_dealloc(block); }
std::uint8_t CardPresent() { return 1; }
// The data cache's events, delivered to the server after the message.
struct Posted {
    std::uint16_t event;
    std::uintptr_t arg;
};
Posted g_posted[4];
unsigned g_posted_count = 0;
void Post(std::uint16_t event, std::uintptr_t arg) {
    if (g_posted_count < 4) g_posted[g_posted_count++] = {event, arg};
}

// The shared request queue of the services.
ReqMsgQueue* Requests() { return static_cast<Service*>(sim_srv_service(SimSrvSlot::CommonGSM))->queue; }
// The key of the first parked request, 0 when none is parked.
std::uint16_t FirstParkedKey() {
    const SimParkedRequest* parked = srv_fuzz_first_parked(SimSrvSlot::CommonGSM);
    return parked ? parked->key : 0;
}


// ---- The services with classes of their own ----

using S = SimSrvSlot;
const S kOwnServices[] = {S::PINCodeReq,   S::PINCodeResp,  S::PIN2CodeReq,      S::PIN2CodeResp,
                          S::PUKCodeReq,   S::PUKCodeResp,  S::PUK2CodeReq,      S::PUK2CodeResp,
                          S::SimImsi,      S::SimServiceTable, S::SimServiceProviderName,
                          S::SimPreferredLanguage, S::SimDataSizes, S::Network, S::NVTMem,
                          S::CommonGSM,    S::CommonPCN,    S::Zizezu,           S::talvik,
                          S::AOCReq,       S::AOCResp};
// The internal answers the code and card data services wait for.
const std::uint16_t kAnswers[] = {0x0708, 0x0709, 0x070A, 0x070B, 0x070C, 0x0712, 0x0713, 0x0714,
                                  0x0720, 0x0721, 0x0722, 0x0717, 0x0718, 0x071A};

bool OwnService(S slot) {
    for (S s : kOwnServices) {
        if (s == slot) return true;
    }
    return false;
}

// The route row of a request, null when none.
const SimReqRouteRow* Route(std::uint8_t id, std::uint8_t type) {
    for (const SimReqRouteRow* r = SimReqRoute; r->request != 0; ++r) {
        if (r->request == id && r->service_type == type) return r;
    }
    return nullptr;
}

// The upper layer's fakes. The number copies are the upper layer's.
const std::uint8_t* g_payload = nullptr;
std::size_t g_payload_size = 0;
int Code(std::uint16_t, const char*) { return 1; }
int CodeChange(std::uint16_t, const char*, const char*) { return 1; }
int Number(std::uint16_t, std::uint16_t, std::uint8_t* number, std::uint8_t* alpha) {
    os_block_dealloc(number);
    os_block_dealloc(alpha);
    return 1;
}
std::uint8_t MsisdnRead(std::uint16_t, std::uint8_t* number, std::uint8_t* alpha) {
    std::size_t n = g_payload_size < SIM_SRV_OWN_NUMBER_ROOM - 1 ? g_payload_size : SIM_SRV_OWN_NUMBER_ROOM - 1;
    if (n) std::memcpy(number, g_payload, n);
    number[n] = 0;
    n = g_payload_size < SIM_SRV_OWN_ALPHA_ROOM ? g_payload_size : SIM_SRV_OWN_ALPHA_ROOM;
    if (n) std::memcpy(alpha, g_payload, n);
    return 0;
}
int NetworkValue(std::uint16_t, std::uint8_t) { return 1; }
const SrvChvUpl kChvUpl{Code, CodeChange};
const SrvCardDataUpl kDataUpl{Number, MsisdnRead, NetworkValue};
int AcmIncrease(std::uint8_t, std::uint32_t, int (*)(std::uint8_t)) { return 1; }
int AcmSet(std::uint8_t, const std::uint8_t*) { return 1; }
int AcmMax(std::uint32_t) { return 1; }
int Puct(const std::uint8_t*) { return 1; }
const SrvAocUpl kAocUpl{AcmIncrease, AcmSet, AcmMax, Puct};

// A card in the data cache: every item the services read, held.
void CacheCard() {
    SimCacheItems& items = sim_cache_record()->items;
    const std::uint32_t all = SIM_VA_IMSI | SIM_VA_SST | SIM_VA_ICCID | SIM_VA_LP | SIM_VA_PLMNSEL | SIM_VA_CHV1 |
                              SIM_VA_CHV2 | SIM_VA_ACM | SIM_VA_ACM2 | SIM_VA_ACMMAX | SIM_VA_PUCT | SIM_VA_6F9B;
    const std::uint8_t imsi[9] = {8, 0x29, 0x62, 0x20, 0x00, 0x10, 0x32, 0x54, 0x76};
    std::memcpy(items.imsi, imsi, sizeof imsi);
    std::memset(items.sst, 0xFF, sizeof items.sst);
    const std::uint8_t spn[18] = {1, 'N', 'e', 't', 0xFF};
    std::memcpy(items.spn, spn, sizeof spn);
    items.acm1 = 0x10;
    items.acm2 = 0x20;
    items.acm_max = 0xFFFFFF;
    const std::uint8_t puct[8] = {'E', 'U', 'R', 0, 0x23, 0x01, 0xFE, 0};
    std::memcpy(items.puct, puct, sizeof puct);
    items.byte_6f9b = 0x5A;
    items.adn_size = {250, 14, 60};
    items.fdn_size = {10, 12, 20};
    items.iccid_compare = 0x49;
    items.chv1_state = 2;
    items.chv2_state = 1;
    std::uint8_t* sizes = sim_cache_control()->file_sizes;
    for (unsigned i = 0; i < 20; ++i) sizes[i] = static_cast<std::uint8_t>(4 + i);
    sim_cache_fill(items.lp, "\x01\x02\x03\x04", 4, all, 0);
}

// Status events and causes that bring the server into each of its states.
const struct {
    std::uint16_t event;
    std::uint8_t cause;
} kSteps[] = {{0x070D, UI_SIM_PIN_VERIFY_REQUIRED}, {0x070D, UI_SIM_INIT_OK},  {0x070D, UI_SIM_BLOCKED},
              {0x070D, UI_SIM_PERMANENTLY_BLOCKED}, {0x070E, 0},              {0x070D, UI_SIM_REJECTED},
              {0x0710, UI_SIM_INFO_INIT_OK},        {0x070D, UI_SIM_INIT_NOT_OK}};

const std::uint8_t kResources[] = {SIM_SRV_RESOURCE, SIM_SRV_RESOURCE, SIM_SRV_RESOURCE, 0x5A,
                                   0x15,             0x03,             0x0A,             0x30};

bool IsState(std::uint8_t s) { return s == 1 || (s >= 3 && s <= 8); }

}  // namespace

int sim_server_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    sim_srv_ports_set(&kPorts);
    sim_srv_upl_send_set(srv_fuzz_upl_send);
    sim_srv_common_upper_set({UplBlock, CardPresent});
    SimCacheHooks cache;
    cache.upl_send = UplBlock;
    cache.event_post = Post;
    sim_cache_hooks_set(cache);
    g_posted_count = 0;
    sim_srv_plain_install();
    sim_srv_common_install();
    srv_chv_install();
    srv_card_data_install();
    srv_aoc_install();
    srv_chv_upl_set(&kChvUpl);
    srv_card_data_upl_set(&kDataUpl);
    srv_aoc_upl_set(&kAocUpl);
    sim_cache_reset();
    if (data[1] & 1) CacheCard();
    sim_srv_create(SIM_SRV_OBJECT);
    SIM_Server* server = sim_srv_server();
    const std::uint32_t live = srv_fuzz_live_blocks() - 3u * ReqMsgQueue_Count(server->outgoing);

    // The state: none, one or two status events.
    const unsigned steps = data[0] & 3;
    for (unsigned i = 0; i < steps; ++i) {
        const auto& s = kSteps[(data[0] >> (2 + 3 * i)) & 7];
        ooc_send1(server, s.event, s.cause);
    }
    CHECK(IsState(server->state));
    // A further internal event from the subscribed ones, with byte 1 as its
    // cause.
    const std::uint16_t* const* lists = sim_srv_subscriptions();
    unsigned count = 0;
    while (lists[1][count] != 0) ++count;
    ooc_send(server, lists[1][data[1] % count], data[1], data[1], 0);
    CHECK(IsState(server->state));

    const std::uint8_t resource = kResources[data[0] >> 5];
    const std::uint8_t* payload = data + 2;
    const std::size_t n = size - 2;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    if (n) std::memcpy(m, payload, n);
    g_payload = payload;
    g_payload_size = n;
    const std::uint8_t id = n > 1 ? payload[1] : 0, type = n > 2 ? payload[2] : 0;
    // The toolkit's messages are routed as requests too, in every state.
    const bool toolkit = resource == 0x5A;
    const SimReqRouteRow* row = resource == SIM_SRV_RESOURCE || toolkit ? Route(id, type) : nullptr;
    const bool own = row && OwnService(row->service);
    // The NVTMem clear, and an authentication with service type 0xFA, answer
    // nothing when they reach their service (in the ready state, or from the
    // toolkit in any).
    const bool reaches = toolkit || server->state == SIM_SRV_STATE_READY;
    const bool silent = own && reaches && (row->event == 0x3A12 || (id == 0x64 && type == 0xFA));
    g_expect = Expect{0, n ? payload[0] : std::uint8_t{0}, sim_srv_answer_id(id), own, true};
    g_requester = srv_fuzz_requester(Reply);
    const std::uint16_t key = static_cast<std::uint16_t>(resource << 8 | id);
    ooc_send(server, CL_MESSAGE_IN, ooc_ptr(&g_requester), ooc_ptr(m), n > 1 ? key : 0);
    // What the request waits for arrives: the data cache's events, the code
    // and card data services' answers, then the internal answer a request
    // still parked waits for.
    for (unsigned i = 0; i < g_posted_count; ++i) ooc_send(server, g_posted[i].event, g_posted[i].arg, 0, 0);
    g_posted_count = 0;
    for (std::uint16_t answer : kAnswers) ooc_send(server, answer, data[1], 0, 0);
    if (const std::uint16_t parked = FirstParkedKey()) ooc_send(server, parked, data[1], data[1], 0);
    CHECK(IsState(server->state));

    // A message too short for its id has key 0: no request, dropped.
    const bool request = n > 1 && (resource == SIM_SRV_RESOURCE || resource == 0x5A);
    CHECK(g_expect.ok);
    CHECK(ReqMsgQueue_Count(Requests()) == 0);
    CHECK(g_expect.replies == (request && !silent ? 1 : 0));
    // The toolkit's messages take no reference; the service still releases
    // the one it was given.
    CHECK(g_requester.references == (request && resource == 0x5A ? -1 : 0));
    // Each queued indication is its list node, its element and its message.
    CHECK(srv_fuzz_live_blocks() == live + 3u * ReqMsgQueue_Count(server->outgoing));
    // Built again the server frees what its queues hold; finalised it keeps
    // no memory block.
    sim_srv_create(SIM_SRV_OBJECT);
    ooc_send0(server, OOC_FINALIZE);
    srv_fuzz_services_clear();
    sim_srv_common_upper_set({});
    sim_cache_hooks_set(SimCacheHooks{});
    sim_srv_ports_set(nullptr);
    sim_srv_upl_send_set(nullptr);
    srv_chv_upl_set(nullptr);
    srv_card_data_upl_set(nullptr);
    srv_aoc_upl_set(nullptr);
    sim_cache_reset();
    return 0;
}
