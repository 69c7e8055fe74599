#include "srv_fuzz_support.h"

#include "kmf_msg.h"
#include "os_mem.h"

namespace {

OocWord Reply(void* o, std::uint16_t, OocWord, OocWord msg, OocWord) {
    auto* m = ooc_as<std::uint8_t>(msg);
    if (auto reply = static_cast<SrvFuzzRequester*>(o)->reply) reply(m, CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return 0;
}
OocWord Duplicate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ++static_cast<SrvFuzzRequester*>(o)->references;
    return ooc_ptr(o);
}
OocWord Release(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    --static_cast<SrvFuzzRequester*>(o)->references;
    return 0;
}
const OocEvent kEvents[] = {
    {CL_SEND_RESPONSE, Reply}, {CL_DUPLICATE, Duplicate}, {CL_RELEASE, Release}, {0, nullptr}};
const OocClass Requester_Class = {&Requester_Class, &ConnLayer_Class, kEvents, 0, sizeof(SrvFuzzRequester),
                                  "Requester"};

void Ind(void*, std::uint8_t* m) { CM_KMFMes_Free(m); }
int ToResource(std::uint8_t, void*, std::uint8_t* m) {
    CM_KMFMes_Free(m);
    return 0;
}
void Ack(void*, int) {}
std::uint16_t Register(void*, std::uint16_t, std::uint8_t) { return 1; }
void Subscriptions(void*, const std::uint16_t* const*) {}
std::uint16_t Unregister(void*) { return 0; }

}  // namespace

SrvFuzzRequester srv_fuzz_requester(void (*reply)(const std::uint8_t* message, std::uint16_t length)) {
    return SrvFuzzRequester{{&Requester_Class, 0x31, 0, 0}, 0, reply};
}

SimSrvPorts srv_fuzz_ports(void (*ind)(void* sender, std::uint8_t* message),
                           int (*to_resource)(std::uint8_t resource, void* sender, std::uint8_t* message)) {
    return SimSrvPorts{ind ? ind : Ind, to_resource ? to_resource : ToResource, Ack, Register, Subscriptions,
                       Unregister};
}

void srv_fuzz_upl_send(std::uint16_t) {}

void srv_fuzz_services_clear() {
    for (unsigned i = 1; i < static_cast<unsigned>(SimSrvSlot::Server); ++i)
        sim_srv_service_install(static_cast<SimSrvSlot>(i), nullptr);
}

std::uint32_t srv_fuzz_live_blocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

const SimParkedRequest* srv_fuzz_first_parked(SimSrvSlot slot) {
    ReqMsgQueue* q = static_cast<Service*>(sim_srv_service(slot))->queue;
    if (!q || !q->list) return nullptr;
    ContainerListNode* node = containerlist_first(q->list);
    return node ? static_cast<const SimParkedRequest*>(node->element) : nullptr;
}
