// Any payload to the SIM server, as another task or a tool may send it: byte
// 0 picks the server's state (through the upper layer's status events) and
// the message's resource, byte 1 a further internal event and the cause of
// the upper layer's answer; the rest is the payload, whose byte 1 is the
// request id. The services of the common GSM, CPHS and operator functions
// are the real ones and all others plain ones; the upper layer's requests
// are taken and freed, the data cache's event goes back to the server, and
// a request a service parks gets the internal answer it waits for. So each
// request on resource 9 or 0x5A is answered exactly once, with the
// request's transaction id and the answer id of the route table (an
// authentication that asks for nothing gets none); the requester's
// references come back to where they were; the state stays one of the
// server's states; no phone memory block is left behind but the queued
// indications and the parked requests.
#include "sim_server_fuzz_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kmf_msg.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_server.h"
#include "srv_common.h"
#include "srv_plain.h"

namespace {

[[noreturn]] void Fail(int line) {
    std::fprintf(stderr, "sim_server_fuzz: check at line %d failed\n", line);
    std::abort();
}
#define CHECK(cond) ((cond) ? static_cast<void>(0) : Fail(__LINE__))

struct Requester {
    ConnLayer cl;
    int references;
    int replies;
    std::uint8_t tid, answer_id;
    bool ok;
};
Requester g_requester;

OocWord Reply(void* o, std::uint16_t, OocWord, OocWord msg, OocWord) {
    auto* r = static_cast<Requester*>(o);
    auto* m = ooc_as<std::uint8_t>(msg);
    const std::uint16_t n = CM_KMFMes_GetLength(m);
    if (n < 4 || m[0] != r->tid || m[1] != r->answer_id) r->ok = false;
    ++r->replies;
    CM_KMFMes_Free(m);
    return 0;
}
OocWord Duplicate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ++static_cast<Requester*>(o)->references;
    return ooc_ptr(o);
}
OocWord Release(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    --static_cast<Requester*>(o)->references;
    return 0;
}
const OocEvent kEvents[] = {
    {CL_SEND_RESPONSE, Reply}, {CL_DUPLICATE, Duplicate}, {CL_RELEASE, Release}, {0, nullptr}};
const OocClass Requester_Class = {&Requester_Class, &ConnLayer_Class, kEvents, 0, sizeof(Requester), "Requester"};

void Ind(void*, std::uint8_t* m) {
    CHECK(CM_KMFMes_GetLength(m) >= 6 && m[0] == 0);
    CM_KMFMes_Free(m);
}
int ToResource(std::uint8_t, void*, std::uint8_t* m) {
    CM_KMFMes_Free(m);
    return 0;
}
void Ack(void*, int) {}
std::uint16_t Register(void*, std::uint16_t, std::uint8_t) { return 1; }
void Subscriptions(void*, const std::uint16_t* const*) {}
std::uint16_t Unregister(void*) { return 0; }
const SimSrvPorts kPorts = {Ind, ToResource, Ack, Register, Subscriptions, Unregister};
void UplSend(std::uint16_t) {}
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
    ReqMsgQueue* q = Requests();
    if (!q || !q->list) return 0;
    ContainerListNode* node = containerlist_first(q->list);
    return node ? static_cast<SimParkedRequest*>(node->element)->key : 0;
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

std::uint32_t LiveBlocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

bool IsState(std::uint8_t s) { return s == 1 || (s >= 3 && s <= 8); }

}  // namespace

int sim_server_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    sim_srv_ports_set(&kPorts);
    sim_srv_upl_send_set(UplSend);
    sim_srv_common_upper_set({UplBlock, CardPresent});
    SimCacheHooks cache;
    cache.upl_send = UplBlock;
    cache.event_post = Post;
    sim_cache_hooks_set(cache);
    g_posted_count = 0;
    sim_srv_common_install();
    sim_srv_plain_install();
    sim_srv_create(SIM_SRV_OBJECT);
    SIM_Server* server = sim_srv_server();
    const std::uint32_t live = LiveBlocks() - 3u * ReqMsgQueue_Count(server->outgoing);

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
    g_requester = Requester{{&Requester_Class, 0x31, 0, 0}, 0, 0, n ? payload[0] : std::uint8_t{0},
                            sim_srv_answer_id(n > 1 ? payload[1] : 0), true};
    const std::uint16_t key = static_cast<std::uint16_t>(resource << 8 | (n > 1 ? payload[1] : 0));
    const std::uint8_t server_state_at_request = server->state;
    ooc_send(server, CL_MESSAGE_IN, ooc_ptr(&g_requester), ooc_ptr(m), n > 1 ? key : 0);

    // The data cache's events, then the internal answer a parked request
    // waits for.
    for (unsigned i = 0; i < g_posted_count; ++i) ooc_send(server, g_posted[i].event, g_posted[i].arg, 0, 0);
    g_posted_count = 0;
    if (const std::uint16_t parked = FirstParkedKey()) ooc_send(server, parked, data[1], data[1], 0);
    CHECK(IsState(server->state));
    const std::uint16_t still_parked = ReqMsgQueue_Count(Requests());

    // A message too short for its id has key 0: no request, dropped. An
    // authentication with service type 0xFA that reaches its service (in the
    // ready state, or from the toolkit in any) gets no answer; every other
    // request one, at once or once its answer came.
    const bool request = n > 1 && (resource == SIM_SRV_RESOURCE || resource == 0x5A);
    const bool silent = request && n > 2 && payload[1] == 0x64 && payload[2] == 0xFA &&
                        (server_state_at_request == SIM_SRV_STATE_READY || resource == 0x5A);
    CHECK(g_requester.ok);
    CHECK(still_parked == 0);
    CHECK(g_requester.replies == (request && !silent ? 1 : 0));
    // The toolkit's messages take no reference; the service still releases
    // the one it was given.
    CHECK(g_requester.references == (request && resource == 0x5A ? -1 : 0));
    // Each queued indication is its list node, its element and its message.
    CHECK(LiveBlocks() == live + 3u * ReqMsgQueue_Count(server->outgoing));
    // Built again the server frees what its queues hold; finalised it keeps
    // no memory block.
    sim_srv_create(SIM_SRV_OBJECT);
    ooc_send0(server, OOC_FINALIZE);
    for (unsigned i = 1; i < static_cast<unsigned>(SimSrvSlot::Server); ++i) {
        sim_srv_service_install(static_cast<SimSrvSlot>(i), nullptr);
    }
    sim_srv_common_upper_set({});
    sim_cache_hooks_set(SimCacheHooks{});
    sim_srv_ports_set(nullptr);
    sim_srv_upl_send_set(nullptr);
    return 0;
}
