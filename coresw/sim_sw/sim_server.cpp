/*
 * Receives the phone's SIM requests and the upper layer's card events and shares them out among
 * service objects in static storage. A request is routed by id and service type to one service,
 * which takes over the message and its proxy; an event first steps the state table and then goes
 * to its service. That state decides which requests get through. One queue parks requests until
 * their answer comes, the other holds server messages until start-up is complete. Service classes
 * must be installed before sim_srv_create, which constructs the server and its services, then
 * registers and subscribes.
 */
#include "sim_server.h"

#include <cstddef>
#include <cstring>

#include "cm_commgr.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "mon_trace.h"
#include "os_mem.h"
#include "pmm.h"
#include "sim_cache.h"
#include "sim_msg.h"
#include "sim_trace.h"
#include "upl_number.h"
#include "ucs2.h"

namespace {

using S = SimSrvSlot;

constexpr unsigned kSlots = static_cast<unsigned>(S::Count);
// Requests from this resource skip the state check, and their proxy is passed on without being
// duplicated.
constexpr std::uint8_t kToolkitResource = 0x5A;
// A key is the resource in the high byte and the message id in the low byte, so 0x15C0 is message
// 0xC0 of resource 0x15.
constexpr std::uint16_t kMtcStateKey = 0x15C0;
constexpr std::uint8_t kMtcStateComplete = 4;
// Table markers, not states: 9 in required_state accepts the server in whatever state it is, 10 in
// new_state leaves the state alone. No real state may take either value.
constexpr std::uint8_t kAnyState = 9;
constexpr std::uint8_t kKeepState = 10;
constexpr std::uint8_t kStatusCardConnected = 0x37;
constexpr std::uint8_t kServiceTypeState = 5;
constexpr std::uint8_t kServiceTypeToolkit = 0x49;
constexpr std::uint8_t kIndLanguages = 0x46;
constexpr std::uint8_t kIndEmergencyCodes = 0x47;
constexpr unsigned kMaxLanguages = 4;
constexpr unsigned kEmergencyCodeBytes = 40;
// K of the card identity value: a fixed constant; it only marks "the same
// card as at the previous start-up".
constexpr std::uint8_t kIdentityKey[8] = {0x52, 0x37, 0x34, 0x30, 0x53, 0x49, 0x4D, 0x11};

// ---- Static storage of the server and its services ----

alignas(std::max_align_t) std::uint8_t g_storage[kSlots][SIM_SRV_SERVICE_STORAGE];
// Null means that no class was installed and the slot is a plain Service. The entries outlive a
// rebuild of the server, since Server_Construct doesn't clear them.
const OocClass* g_installed[kSlots] = {};
SIM_Server g_server;
// Shared by the services marked in kServiceDefs. An answer handler finds its request here by key,
// so two services must not park different kinds of request under one key.
ReqMsgQueue g_requests;
ReqMsgQueue g_outgoing;
// The upper layer's data cache, and its start and stop requests: the
// constant messages of its queue.
const SimSrvCardData kCacheCardData = {sim_cache_iccid_get, sim_cache_imsi_get, sim_cache_iccid_compare_get};
// An id without a constant message is dropped silently. The cast only drops const for the send
// call's parameter type.
void UplSendConst(std::uint16_t id) {
    if (const sim_upl_msg* m = sim_upl_const_msg(id)) sim_upl_send(const_cast<sim_upl_msg*>(m));
}
SimSrvCardData g_card = kCacheCardData;
SimSrvUplSend g_upl_send = UplSendConst;
const SimSrvPorts kFrameworkPorts = {CM_ComMgr_SendInd,         CM_ComMgr_SendToResource,   CM_ComMgr_StateAck,
                                     CM_ComMgr_Register,         CM_ComMgr_SetSubscriptions, CM_ComMgr_Unregister};
const SimSrvPorts* g_ports = &kFrameworkPorts;

// The service objects in creation order, with their creation events and
// whether they share the request queue.
struct ServiceDef {
    S slot;
    // Used only when a class is installed; a plain service is built with OOC_NEW whatever stands
    // here.
    std::uint16_t create;
    // When false the service gets a null queue, and sim_srv_answer_take then finds no request and
    // no proxy for it.
    bool queue;
};
const ServiceDef kServiceDefs[] = {
    {S::ADN_NumberReq, OOC_NEW, false},     {S::FDN_NumberReq, OOC_NEW, true},
    {S::FDN_NumberResp, OOC_NEW, true},     {S::SDN, OOC_NEW, true},
    {S::VMBX_NumberReq, OOC_NEW, true},     {S::VMBX_NumberResp, OOC_NEW, true},
    {S::PINCodeReq, 0x3254, true},          {S::PINCodeResp, 0x3263, true},
    {S::PIN2CodeReq, 0x3273, true},         {S::PIN2CodeResp, 0x3282, true},
    {S::PUKCodeReq, 0x3291, true},          {S::PUKCodeResp, 0x32A1, true},
    {S::PUK2CodeReq, 0x32B1, true},         {S::PUK2CodeResp, 0x32C1, true},
    {S::SimDataSizes, OOC_NEW, false},      {S::SimImsi, OOC_NEW, false},
    {S::SimPreferredLanguage, OOC_NEW, false}, {S::SimServiceProviderName, OOC_NEW, false},
    {S::SimServiceTable, OOC_NEW, false},   {S::Network, OOC_NEW, true},
    {S::NVTMem, OOC_NEW, false},            {S::AOCReq, OOC_NEW, true},
    {S::AOCResp, OOC_NEW, true},            {S::CommonPCN, OOC_NEW, false},
    {S::Zizezu, OOC_NEW, true},             {S::InfoNumService, 0x34B3, true},
    {S::talvik, OOC_NEW, false},            {S::CommonGSM, OOC_NEW, true},
    {S::ATKinf, OOC_NEW, true},             {S::ATKCons, OOC_NEW, true},
    {S::VIAGHomeZone, OOC_NEW, false},      {S::SimSMS, OOC_NEW, true},
    {S::SMS_PP, OOC_NEW, true},             {S::APDU, OOC_NEW, true},
    {S::SIM_COMMON_Class, OOC_NEW, false},  {S::SimRead, OOC_NEW, true},
    {S::SimPlmn, OOC_NEW, true},            {S::GPRS, OOC_NEW, false},
    {S::SimCC, OOC_NEW, true},              {S::SimFDNCheck, OOC_NEW, true},
};

unsigned Index(S slot) { return static_cast<unsigned>(slot); }

// A service still without its own class: a plain `Service`.
bool IsPlain(S slot) { return slot != S::Server && g_installed[Index(slot)] == nullptr; }

// Needed for routes marked to_class, whose event goes to the class itself and not to the object in
// the slot.
const OocClass* ClassOf(S slot) {
    if (slot == S::Server) return &SIM_Server_Class;
    return IsPlain(slot) ? &Service_Class : g_installed[Index(slot)];
}

// Payload byte i, 0 beyond the bytes the message holds.
std::uint8_t Byte(const std::uint8_t* p, std::uint32_t n, std::uint32_t i) { return i < n ? p[i] : 0; }

// Byte 5 of the state indications: cause 0xC5 gives 3, 0xC6 gives 2, and every other cause gives
// 1.
std::uint8_t Reason(std::uint8_t cause) {
    if (cause == 0xC5) return 3;
    if (cause == 0xC6) return 2;
    return 1;
}

// A new message with the given bytes; null when no memory could be had.
std::uint8_t* NewMessage(const std::uint8_t* bytes, std::uint16_t n) {
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    if (m) std::memcpy(m, bytes, n);
    return m;
}

// The monitor trace of a message the server received or sends.
void TraceMessage(const std::uint8_t* payload, bool sent) {
    if (payload) sim_srv_msg_trace(payload, kmf_payload_available(payload), sent);
}

// The trace comes first because the port takes the message over; the server neither reads nor
// frees it after the call.
void SendIndNow(SIM_Server* server, std::uint8_t* message) {
    TraceMessage(message, true);
    g_ports->send_ind(server, message);
}

// Writes the state as it is at the time of the call, so a caller reporting a change must set
// server->state first. Without memory the indication is lost and nothing else happens.
void SendInd6Now(SIM_Server* server, std::uint8_t id, std::uint8_t type, std::uint8_t status, std::uint8_t reason) {
    const std::uint8_t b[6] = {0, id, type, status, server->state, reason};
    if (std::uint8_t* m = NewMessage(b, sizeof b)) SendIndNow(server, m);
}

void SendStateChange(SIM_Server* server, std::uint8_t cause) {
    SendInd6Now(server, SIM_IND, kServiceTypeState, SIM_SRV_STATUS_STATE_CHANGE, Reason(cause));
}

void UplSend(std::uint16_t id) {
    if (g_upl_send) g_upl_send(id);
}

// ---- Card identity ----

bool IdentityMatches(const std::uint8_t value[8]) {
    std::uint8_t stored[8];
    // A record that can't be read counts as a different card, as on a first start.
    if (pmm_record_read(SIM_SRV_PMM_GROUP, SIM_SRV_IDENTITY_RECORD, 0, sizeof stored, stored) != PMM_OK) return false;
    return std::memcmp(stored, value, sizeof stored) == 0;
}

void IdentityStore(std::uint8_t value[8]) {
    pmm_record_write(SIM_SRV_PMM_GROUP, SIM_SRV_IDENTITY_RECORD, value, 8);
}

// ---- State table actions ----

void ActionIndication(SIM_Server* server, std::uint32_t, std::uint8_t cause) { SendStateChange(server, cause); }

// Carries the same six bytes as SendStateChange but goes through sim_srv_send_or_queue, so before
// start-up is complete it waits in the outgoing queue, while the one sent by sim_srv_state_step
// goes out at once.
void ActionInitOk(SIM_Server* server, std::uint32_t, std::uint8_t cause) {
    const std::uint8_t b[6] = {0, SIM_IND, kServiceTypeState, SIM_SRV_STATUS_STATE_CHANGE, server->state,
                               Reason(cause)};
    if (std::uint8_t* m = NewMessage(b, sizeof b)) sim_srv_send_or_queue(server, 0, 0, m);
}

// Runs when the card information has been read. The order matters: compare with the stored value,
// record the result, notify the two number services, and only then store the new value. Storing
// first would make every card look like the previous one.
void ActionCardReady(SIM_Server* server, std::uint32_t, std::uint8_t) {
    std::uint8_t value[8];
    const bool held = sim_srv_card_identity_value(value);
    // Without an identity value (no IMSI) the card counts as another card, and the stored record
    // is then left as it was.
    server->card_identity = held && IdentityMatches(value) ? SIM_SRV_SAME_CARD : SIM_SRV_OTHER_CARD;
    ooc_send1(sim_srv_service(S::ADN_NumberReq), SERVICE_HOOK_2, 1);
    ooc_send1(sim_srv_service(S::FDN_NumberReq), SERVICE_HOOK_2, 1);
    if (held) IdentityStore(value);
    // Byte 3, the status, carries the result of the comparison itself.
    const std::uint8_t b[6] = {0, SIM_IND, kServiceTypeState, server->card_identity, server->state, 1};
    if (std::uint8_t* m = NewMessage(b, sizeof b)) sim_srv_send_or_queue(server, 0, 0, m);
}

// ---- First event ----

// Asks a service for its answer with no proxy and no request.
std::uint8_t* AskService(S slot, std::uint16_t event) {
    // The service writes its answer through this pointer, passed as the third argument. It stays
    // null when the service gives none; otherwise the caller owns the message and must free it.
    std::uint8_t* answer = nullptr;
    if (IsPlain(slot)) return nullptr;
    ooc_send(sim_srv_service(slot), event, 0, 0, ooc_ptr(&answer));
    return answer;
}

// Runs once per constructed server, from the first state step that isn't a card read. It turns the
// answers of two services into indications; a service that is plain or gives no answer is skipped.
void FirstEventAction(SIM_Server* server) {
    if (std::uint8_t* a = AskService(S::SimPreferredLanguage, SIM_PREFERRED_LANGUAGE_GET)) {
        const std::uint32_t n = kmf_payload_available(a);
        // Always sent at its full 13 bytes. With two languages, answer bytes 5 and 6 go to bytes 9
        // and 10, and bytes 11 and 12 stay zero.
        std::uint8_t b[9 + kMaxLanguages] = {0, SIM_IND, kIndLanguages, Byte(a, n, 3), server->state, 1, 0, 0};
        std::uint8_t count = Byte(a, n, 4);
        // The count comes from the message, and b has room for four codes only: a count of 6
        // becomes 4, or the loop would write past the array.
        if (count > kMaxLanguages) count = kMaxLanguages;
        b[8] = count;
        for (unsigned i = 0; i < count; ++i) b[9 + i] = Byte(a, n, 5 + i);
        CM_KMFMes_Free(a);
        if (std::uint8_t* m = NewMessage(b, sizeof b)) SendIndNow(server, m);
    }
    if (std::uint8_t* a = AskService(S::CommonGSM, SIM_COMMON_GSM_CODES_GET)) {
        const std::uint32_t n = kmf_payload_available(a);
        std::uint8_t b[8 + kEmergencyCodeBytes] = {0, SIM_IND, kIndEmergencyCodes, Byte(a, n, 3), server->state, 1};
        // Copies a fixed 40 bytes from answer byte 4 to byte 8 on; where the answer is shorter,
        // Byte fills in zeros.
        for (unsigned i = 0; i < kEmergencyCodeBytes; ++i) b[8 + i] = Byte(a, n, 4 + i);
        CM_KMFMes_Free(a);
        if (std::uint8_t* m = NewMessage(b, sizeof b)) SendIndNow(server, m);
    }
}

std::uint8_t StateFlag(const SIM_Server* server, std::uint32_t event, std::uint8_t cause);

// ---- Routing ----

struct Target {
    // The object that gets the request, and the event under which it is sent.
    void* object;
    std::uint16_t event;
};

// Picks out what is passed on even when the card isn't ready: everything from the toolkit, some
// ids with any service type, and ids 0xBA, 0xC0 and 0xF0 only with the service types named.
// Anything else waits for the READY state.
bool ServedInEveryState(bool toolkit, std::uint8_t id, std::uint8_t type) {
    if (toolkit) return true;
    switch (id) {
        case 0x01:
        case 0x07:
        case 0x1F:
        case 0x3D:
        case 0xC6:
        case 0xDE: return true;
        case 0xBA: return type == 0x64 || type == 0x65;
        case 0xC0: return type == 0x00;
        case 0xF0: return type == 0x02;
        default: return false;
    }
}

// Checks the state before the route table, so a request that isn't served now gets the not-ready
// or not-usable answer even if its id is unknown. The result always names an object and an event,
// with the Default service as the last resort.
Target RequestTarget(SIM_Server* server, const std::uint8_t* p, std::uint32_t n, bool toolkit) {
    void* fallback = sim_srv_service(S::Default);
    const std::uint8_t id = Byte(p, n, 1), type = Byte(p, n, 2);
    if (server->state != SIM_SRV_STATE_READY && !ServedInEveryState(toolkit, id, type)) {
        // The last matching row of the state table left this event here. Rows that keep the state
        // can set it to 0: a PIN_REQUIRED server that gets UI_SIM_FDN_INIT_OK for SIM_EVT_FDN_INIT
        // stays in that state with the event cleared, and the choice below then yields
        // SERVICE_NOT_READY.
        if (server->not_ready_event != 0) return {fallback, static_cast<std::uint16_t>(server->not_ready_event)};
        mon_trace_id(SIM_TRACE_NOT_READY);
        const bool waiting = server->state == SIM_SRV_STATE_STARTUP || server->state == SIM_SRV_STATE_PIN_REQUIRED;
        return {fallback, waiting ? SERVICE_NOT_READY : SERVICE_NOT_USABLE};
    }
    for (const SimReqRouteRow* r = server->req_route; r->request != 0; ++r) {
        if (r->request != id || r->service_type != type) continue;
        // A plain service has no handler for the routed event, so the request falls through to the
        // unknown-request answer and the requester still hears back.
        if (IsPlain(r->service)) break;
        return {sim_srv_service(r->service), static_cast<std::uint16_t>(r->event)};
    }
    return {fallback, SERVICE_UNKNOWN_REQUEST};
}

// A query to another server for the toolkit that no server took (none is
// registered on its resource): its answer will never come, so the toolkit's
// handler of that answer runs as for an answer it cannot read, and the card
// gets its response with the item unavailable instead of waiting for it.
void SendQuery(SIM_Server* server, std::uint8_t resource, std::uint8_t* message) {
    // Read before the send, because the message is given away there and mustn't be touched
    // afterwards.
    const std::uint8_t id = Byte(message, kmf_payload_available(message), 1);
    if (g_ports->send_to_resource(resource, server, message) == 0) return;
    // The answer's id is taken to be the request's id plus one: a query 0x10 to resource 0x21
    // gives key 0x2111. The cast keeps a carry out of the resource byte.
    const auto key = static_cast<std::uint16_t>(resource << 8 | static_cast<std::uint8_t>(id + 1));
    for (const SimResRouteRow* r = SimResRoute; r->key != 0; ++r) {
        // Only the toolkit's own route is simulated; for the answers of other services nothing is
        // called.
        if (r->key != key || r->target != S::ATKinf) continue;
        void* target = r->to_class ? const_cast<OocClass*>(ClassOf(r->target)) : sim_srv_service(r->target);
        // Null proxy and null message tell the handler that there is no answer to read.
        ooc_send2(target, static_cast<std::uint16_t>(r->event), 0, 0);
        return;
    }
}

void Flush(SIM_Server* server) {
    // Set before draining, so that a message a handler produces during the loop, for instance
    // after a failed query, is sent directly. It stays set until the server is constructed again.
    server->sending_enabled = 1;
    std::uint8_t* m = nullptr;
    std::uint32_t to_resource = 0;
    std::uint16_t resource = 0;
    // Each message leaves the queue before it is sent, so a handler that runs inside SendQuery
    // finds the queue consistent.
    while (ReqMsgQueue_Get(server->outgoing, &m, &to_resource, &resource)) {
        TraceMessage(m, true);
        if (to_resource) {
            SendQuery(server, static_cast<std::uint8_t>(resource), m);
        } else {
            g_ports->send_ind(server, m);
        }
    }
}

// ---- Server events ----

OocWord Server_Construct(void* desc, std::uint16_t, OocWord memory, OocWord, OocWord);

// Takes the proxy, the message and the key. For a request, both proxy and message pass to the
// service, which must release them. For an answer or indication the handler only borrows them, and
// they are released here after it returns.
OocWord Server_MessageIn(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* server = static_cast<SIM_Server*>(obj);
    void* proxy = ooc_as<void>(a1);
    std::uint8_t* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const auto resource = static_cast<std::uint8_t>(key >> 8);
    if (!p) return 0;
    // The server needs a proxy that outlives this call, as the answer may come much later; the
    // toolkit's proxy is used as it is.
    if (proxy && resource != kToolkitResource) proxy = ooc_as<void>(ooc_send0(proxy, CL_DUPLICATE));
    TraceMessage(p, false);
    if (resource == SIM_SRV_RESOURCE || resource == kToolkitResource) {
        const Target t = RequestTarget(server, p, kmf_payload_available(p), resource == kToolkitResource);
        ooc_send2(t.object, t.event, ooc_ptr(proxy), ooc_ptr(p));
        return 0;
    }
    if (key == kMtcStateKey) {
        // Any other state value is ignored; only the complete state opens the outgoing queue.
        if (Byte(p, kmf_payload_available(p), 3) == kMtcStateComplete) Flush(server);
    } else if (key != 0) {
        for (const SimResRouteRow* r = SimResRoute; r->key != 0; ++r) {
            if (r->key != key) continue;
            void* target = r->to_class ? const_cast<OocClass*>(ClassOf(r->target)) : sim_srv_service(r->target);
            ooc_send2(target, static_cast<std::uint16_t>(r->event), ooc_ptr(proxy), ooc_ptr(p));
            // Only the first row with this key is served, so a key listed twice would never reach
            // its second target.
            break;
        }
    }
    // Reached for every message that isn't a request, also when the key is 0 or has no route.
    if (proxy) ooc_send0(proxy, CL_RELEASE);
    CM_KMFMes_Free(p);
    return 0;
}

OocWord Server_Start(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    UplSend(SIM_UPL_START);
    return 0;
}

// Deactivation has two steps: acknowledged with 2 now, and with 0 once the upper layer reports
// that it has stopped.
OocWord Server_Deactivate(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* server = static_cast<SIM_Server*>(obj);
    UplSend(SIM_UPL_STOP);
    g_ports->state_ack(server, 2);
    server->deactivation_pending = 1;
    return 0;
}

OocWord Server_Stopped(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* server = static_cast<SIM_Server*>(obj);
    // A stop that no deactivation asked for gives no acknowledgement, and clearing the flag first
    // keeps a second stop event from acknowledging twice.
    if (server->deactivation_pending) {
        server->deactivation_pending = 0;
        g_ports->state_ack(server, 0);
    }
    return 0;
}

OocWord Server_Finalize(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* server = static_cast<SIM_Server*>(obj);
    // Frees the lists but not the queue objects, which are static. A message put afterwards finds
    // no list and is freed by ReqMsgQueue_Put.
    ooc_send1(const_cast<OocClass*>(&ReqMsgQueue_Class), REQMSGQUEUE_FREE, ooc_ptr(&g_requests));
    ooc_send1(const_cast<OocClass*>(&ReqMsgQueue_Class), REQMSGQUEUE_FREE, ooc_ptr(server->outgoing));
    g_ports->unregister_object(server);
    return 0;
}

// A status event of the upper layer (argument 1: the cause).
OocWord Server_StatusEvent(void* obj, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    auto* server = static_cast<SIM_Server*>(obj);
    const std::uint8_t cause = sim_srv_event_cause(id, a1);
    std::uint8_t status = 0, type = 0;
    sim_srv_status_lookup(SIM_STATUS_CTX_CAUSE, cause, &status, &type);
    // Statuses 0x35 to 0x3C are reported under SIM_IND_CARD, all others under SIM_IND. A cause
    // without a row in the status map gets 0xFF and so goes out under SIM_IND.
    const bool card = status >= 0x35 && status <= 0x3C;
    // Built before the state step, so byte 4 is the state the server was in when the event
    // arrived.
    std::uint8_t b[6] = {0, card ? SIM_IND_CARD : SIM_IND, type, status, server->state, Reason(cause)};
    if (status == kStatusCardConnected) UplSend(SIM_UPL_START);
    // Whether the step will flag this event: its start-up report waits for
    // the phone's start when sending is not yet enabled.
    const bool quiet_cause = cause == SIM_SCM_INIT_OK || cause == UI_SIM_FDN_INIT_OK || cause == 0xC1;
    if (!(quiet_cause && !server->sending_enabled && StateFlag(server, id, cause))) {
        if (std::uint8_t* m = NewMessage(b, sizeof b)) SendIndNow(server, m);
    }
    // Runs after the first report has gone out, so the requester sees the event before any state
    // change that it causes.
    const std::uint8_t flag = sim_srv_state_step(server, id, cause);
    // The queued report carries the new state. For a flagged cause that isn't one of the three
    // quiet ones this is a second report, after the one sent above with the old state.
    if (flag && !server->sending_enabled) {
        b[4] = server->state;
        if (std::uint8_t* m = NewMessage(b, sizeof b)) ReqMsgQueue_Put(server->outgoing, m, 0, 0);
    }
    if (type == kServiceTypeToolkit && server->state == SIM_SRV_STATE_READY) {
        SendInd6Now(server, SIM_IND_STARTED, kServiceTypeState, 0x0B, Reason(cause));
    }
    return 0;
}

OocWord Server_IccidComparison(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* server = static_cast<SIM_Server*>(obj);
    // Both a missing hook and a comparison result of 0 are stored and reported as
    // SIM_SRV_ICCID_NONE, so 0 never appears as the status.
    std::uint8_t value = g_card.iccid_comparison ? g_card.iccid_comparison() : 0;
    if (value == 0) value = SIM_SRV_ICCID_NONE;
    server->iccid_comparison = value;
    const std::uint8_t b[6] = {0, SIM_IND, kServiceTypeState, value, server->state, 1};
    if (std::uint8_t* m = NewMessage(b, sizeof b)) sim_srv_send_or_queue(server, 0, 0, m);
    return 0;
}

// Every other subscribed internal event: the state step, then the service.
// An update the card refused is the answer of the service's request (a
// meter, a number or a parameter written without the right code): it goes
// to the requester and leaves the server in service.
OocWord Server_InternalEvent(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    auto* server = static_cast<SIM_Server*>(obj);
    // The walk below stops at the matching row or at the closing row with id 0. In the second case
    // there is no service to call, but the state step still runs.
    const SimEvtRouteRow* route = server->evt_route;
    while (route->id != 0 && route->id != id) ++route;
    const std::uint8_t cause = sim_srv_event_cause(id, a1);
    // With its real cause, this event would match the 0xFFFF row of the state table and put the
    // server in FAILED. That is still what happens when the event has no route, since then no
    // requester is waiting for it.
    sim_srv_state_step(server, id, route->id != 0 && cause == UI_SIM_UPDATE_IMPOSSIBLE ? SIM_CAUSE_NONE : cause);
    // Sent after the step, so the service sees the new state. It also gets the original event id,
    // since several events may share one route event.
    if (route->id != 0) ooc_send(sim_srv_service(route->service), static_cast<std::uint16_t>(route->event), id, a1, a2);
    return 0;
}

#define SIM_STATUS_EVENT(id) {id, Server_StatusEvent}
#define SIM_INTERNAL_EVENT(id) {id, Server_InternalEvent}

// An internal event needs an entry here for its handler and one in kInternalEvents to be delivered
// at all; keep the two in step. A status event must not be listed as an internal one too, as the
// handlers report differently.
const OocEvent kServerEvents[] = {
    {SIM_SRV_CONSTRUCT, Server_Construct},
    {CL_MESSAGE_IN, Server_MessageIn},
    {CL_START, Server_Start},
    {CL_DEACTIVATE, Server_Deactivate},
    {SIM_SRV_STOPPED, Server_Stopped},
    {OOC_FINALIZE, Server_Finalize},
    {SIM_EVT_ICCID_COMPARISON, Server_IccidComparison},
    SIM_STATUS_EVENT(0x070D), SIM_STATUS_EVENT(0x070E), SIM_STATUS_EVENT(0x070F), SIM_STATUS_EVENT(0x0710),
    SIM_STATUS_EVENT(0x0711), SIM_STATUS_EVENT(0x071D), SIM_STATUS_EVENT(0x0726), SIM_STATUS_EVENT(0x072A),
    SIM_STATUS_EVENT(0x072D), SIM_STATUS_EVENT(0x127B),
    SIM_INTERNAL_EVENT(0x0708), SIM_INTERNAL_EVENT(0x0709), SIM_INTERNAL_EVENT(0x070A), SIM_INTERNAL_EVENT(0x070B),
    SIM_INTERNAL_EVENT(0x070C), SIM_INTERNAL_EVENT(0x0712), SIM_INTERNAL_EVENT(0x0713), SIM_INTERNAL_EVENT(0x0714),
    SIM_INTERNAL_EVENT(0x0715), SIM_INTERNAL_EVENT(0x0716), SIM_INTERNAL_EVENT(0x0717), SIM_INTERNAL_EVENT(0x0718),
    SIM_INTERNAL_EVENT(0x071A), SIM_INTERNAL_EVENT(0x071B), SIM_INTERNAL_EVENT(0x071C), SIM_INTERNAL_EVENT(0x0720),
    SIM_INTERNAL_EVENT(0x0721), SIM_INTERNAL_EVENT(0x0722), SIM_INTERNAL_EVENT(0x0727), SIM_INTERNAL_EVENT(0x0728),
    SIM_INTERNAL_EVENT(0x0729), SIM_INTERNAL_EVENT(0x0773), SIM_INTERNAL_EVENT(0x0774), SIM_INTERNAL_EVENT(0x127A),
    SIM_INTERNAL_EVENT(0x127C), SIM_INTERNAL_EVENT(0x127D), SIM_INTERNAL_EVENT(0x127F), SIM_INTERNAL_EVENT(0x1282),
    SIM_INTERNAL_EVENT(0x128D), SIM_INTERNAL_EVENT(0x128E), SIM_INTERNAL_EVENT(0x1290), SIM_INTERNAL_EVENT(0x1291),
    SIM_INTERNAL_EVENT(0x1292), SIM_INTERNAL_EVENT(0x14E6), SIM_INTERNAL_EVENT(0x14E7), SIM_INTERNAL_EVENT(0x14E8),
    SIM_INTERNAL_EVENT(0x1770), SIM_INTERNAL_EVENT(0x1773), SIM_INTERNAL_EVENT(0x1775), SIM_INTERNAL_EVENT(0x1777),
    SIM_INTERNAL_EVENT(0x1778), SIM_INTERNAL_EVENT(0x1779), SIM_INTERNAL_EVENT(0x177A), SIM_INTERNAL_EVENT(0x177C),
    SIM_INTERNAL_EVENT(0x177D), SIM_INTERNAL_EVENT(0x1780), SIM_INTERNAL_EVENT(0x1781), SIM_INTERNAL_EVENT(0x1782),
    SIM_INTERNAL_EVENT(0x1783),
    {0, nullptr},
};

#undef SIM_STATUS_EVENT
#undef SIM_INTERNAL_EVENT

// The subscriptions: the KMF indications, then the internal events.
const std::uint16_t kIndicationKeys[] = {0xFFFF, kMtcStateKey, 0x033C, 0x3001, 0};
// Ended by 0, which is why no event can have the id 0.
const std::uint16_t kInternalEvents[] = {
    0x0708, 0x0709, 0x070A, 0x070B, 0x070C, 0x070D, 0x070E, 0x070F, 0x0710, 0x0711, 0x0712, 0x0713, 0x0714,
    0x0715, 0x0716, 0x0717, 0x0718, 0x071A, 0x071B, 0x071C, 0x071D, 0x0720, 0x0721, 0x0722, 0x0726, 0x0727,
    0x0728, 0x0729, 0x072A, 0x072D, 0x0773, 0x0774, 0x127A, 0x127B, 0x127C, 0x127D, 0x127F, 0x1281, 0x1282,
    0x128D, 0x128E, 0x1290, 0x1291, 0x1292, 0x14E6, 0x14E7, 0x14E8, 0x1770, 0x1773, 0x1775, 0x1777, 0x1778,
    0x1779, 0x177A, 0x177C, 0x177D, 0x1780, 0x1781, 0x1782, 0x1783, 0};
const std::uint16_t* const kSubscriptions[] = {kIndicationKeys, kInternalEvents, nullptr};

// ---- Service events ----

OocWord Service_Construct(void* obj, std::uint16_t, OocWord, OocWord queue, OocWord server) {
    // Reached through OOC_NEW, whose arguments CreateServices passes as storage, queue and server.
    // The queue is null for services that don't park requests.
    auto* s = static_cast<Service*>(obj);
    s->queue = ooc_as<ReqMsgQueue>(queue);
    s->server = ooc_as<SIM_Server>(server);
    return ooc_ptr(obj);
}

// Here the server is the second argument and there is no queue, unlike with OOC_NEW. Null storage
// means that the object is allocated.
OocWord Service_NewPlain(void*, std::uint16_t, OocWord storage, OocWord server, OocWord) {
    auto* s = ooc_as<Service>(storage);
    if (!s) s = static_cast<Service*>(os_block_alloc(sizeof(Service)));
    if (!s) return 0;
    s->cls = &Service_Class;
    s->server = ooc_as<SIM_Server>(server);
    s->queue = nullptr;
    return ooc_ptr(s);
}

// The server's own answers: header and status, then `extra` bytes.
void AnswerPlain(Service* service, OocWord a1, OocWord a2, std::uint8_t status, bool with_state) {
    // Takes over both proxy and request: on every path the proxy is released, directly or by
    // sim_srv_answer_send, and the request is freed last, after its header bytes have been copied
    // into the answer. A missing request yields zeros in the header.
    void* proxy = ooc_as<void>(a1);
    std::uint8_t* request = ooc_as<std::uint8_t>(a2);
    const std::uint32_t n = request ? kmf_payload_available(request) : 0;
    // Unknown requests get 4 bytes; the not-ready and not-usable answers add the server's state
    // and a reason of 1, which makes 6.
    const std::uint16_t length = with_state ? 6 : 4;
    std::uint8_t* answer = CM_KMFMes_Alloc(length);
    if (answer) {
        answer[0] = Byte(request, n, 0);
        answer[1] = sim_srv_answer_id(Byte(request, n, 1));
        answer[2] = Byte(request, n, 2);
        answer[3] = status;
        if (with_state) {
            answer[4] = service->server ? service->server->state : 0;
            answer[5] = 1;
        }
        sim_srv_answer_send(service, proxy, answer, length);
    } else if (proxy) {
        ooc_send0(proxy, CL_RELEASE);
    }
    sim_srv_request_free(request);
}

OocWord Service_Unknown(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    AnswerPlain(static_cast<Service*>(obj), a1, a2, SIM_SRV_STATUS_UNKNOWN, false);
    return 0;
}

OocWord Service_NotReady(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    AnswerPlain(static_cast<Service*>(obj), a1, a2, SIM_SRV_STATUS_NOT_READY, true);
    return 0;
}

OocWord Service_NotUsable(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    AnswerPlain(static_cast<Service*>(obj), a1, a2, SIM_SRV_STATUS_NOT_USABLE, true);
    return 0;
}

// Does nothing, so that ActionCardReady can send SERVICE_HOOK_2 to the number services without
// first asking whether they are plain.
OocWord Service_Hook(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kServiceEvents[] = {
    {OOC_CONSTRUCT, Service_Construct}, {SERVICE_NEW_PLAIN, Service_NewPlain}, {SERVICE_UNKNOWN_REQUEST, Service_Unknown},
    {SERVICE_NOT_READY, Service_NotReady}, {SERVICE_NOT_USABLE, Service_NotUsable}, {SERVICE_HOOK_1, Service_Hook},
    {SERVICE_HOOK_2, Service_Hook},     {0, nullptr},
};

// ---- Request queue events ----

// The queues' lists: an element appended (false when no node could be had,
// the element staying the caller's), and the first element `match` accepts
// taken out (null when none).
bool ListAppend(ReqMsgQueue* q, void* element) { return q->list && containerlist_append(q->list, element); }

// The find leaves the list positioned on the element and the remove takes out that one, so nothing
// may use the list between the two calls.
void* ListTake(ReqMsgQueue* q, ContainerListFn match, SimWord user) {
    if (!q->list || !containerlist_find(q->list, match, user)) return nullptr;
    return containerlist_remove(q->list);
}

OocWord Queue_New(void*, std::uint16_t, OocWord storage, OocWord, OocWord) {
    auto* q = ooc_as<ReqMsgQueue>(storage);
    if (!q) q = static_cast<ReqMsgQueue*>(os_block_alloc(sizeof(ReqMsgQueue)));
    if (!q) return 0;
    q->cls = &ReqMsgQueue_Class;
    // If no list could be had the queue still exists: appends then fail and takes find nothing,
    // which the callers handle.
    q->list = containerlist_new(nullptr);
    return ooc_ptr(q);
}

OocWord Queue_Free(void*, std::uint16_t, OocWord queue, OocWord, OocWord) {
    auto* q = ooc_as<ReqMsgQueue>(queue);
    if (!q) return 0;
    containerlist_delete(q->list);
    // Cleared because the queue object lives on; a stale pointer would be used by the next append
    // or take.
    q->list = nullptr;
    return 0;
}

// Returns 1 when the queue has taken over proxy and request. On 0 both are still the caller's,
// which must answer or release them itself.
OocWord Queue_Park(void* obj, std::uint16_t, OocWord proxy, OocWord key, OocWord request) {
    auto* q = static_cast<ReqMsgQueue*>(obj);
    auto* e = static_cast<SimParkedRequest*>(os_block_alloc(sizeof(SimParkedRequest)));
    if (!e) return 0;
    e->proxy = ooc_as<void>(proxy);
    e->key = static_cast<std::uint16_t>(key);
    e->request = ooc_as<std::uint8_t>(request);
    if (ListAppend(q, e)) return 1;
    os_block_dealloc(e);
    return 0;
}

SimWord KeyEquals(void* element, SimWord key) {
    // Keys are compared as 16 bits, the width in which Queue_Park stored them.
    return static_cast<SimParkedRequest*>(element)->key == static_cast<std::uint16_t>(key);
}

// Takes the first request parked under the key and hands both its parts to the caller. A result of
// 0 can also mean a request parked without a proxy, so it's the out pointer that tells whether one
// was found.
OocWord Queue_Take(void* obj, std::uint16_t, OocWord out, OocWord key, OocWord) {
    auto* q = static_cast<ReqMsgQueue*>(obj);
    auto** request = ooc_as<std::uint8_t*>(out);
    if (request) *request = nullptr;
    auto* e = static_cast<SimParkedRequest*>(ListTake(q, KeyEquals, key));
    if (!e) return 0;
    void* proxy = e->proxy;
    if (request) *request = e->request;
    os_block_dealloc(e);
    return ooc_ptr(proxy);
}

const OocEvent kQueueEvents[] = {
    {REQMSGQUEUE_NEW, Queue_New}, {REQMSGQUEUE_FREE, Queue_Free}, {REQMSGQUEUE_PARK, Queue_Park},
    {REQMSGQUEUE_TAKE, Queue_Take}, {0, nullptr},
};

void CreateServices(SIM_Server* server) {
    // Built first, since the default service is the fallback for every request that can't be
    // routed.
    ooc_send2(const_cast<OocClass*>(&Service_Class), SERVICE_NEW_PLAIN, ooc_ptr(g_storage[Index(S::Default)]),
              ooc_ptr(server));
    for (const ServiceDef& d : kServiceDefs) {
        void* storage = g_storage[Index(d.slot)];
        // Storage may hold the object of an earlier start. Clearing it also makes the check on cls
        // below meaningful: a class that fails to construct leaves a null there.
        std::memset(storage, 0, SIM_SRV_SERVICE_STORAGE);
        const OocWord queue = d.queue ? ooc_ptr(&g_requests) : 0;
        if (IsPlain(d.slot)) {
            ooc_send(const_cast<OocClass*>(&Service_Class), OOC_NEW, ooc_ptr(storage), queue, ooc_ptr(server));
        } else {
            ooc_send(const_cast<OocClass*>(g_installed[Index(d.slot)]), d.create, ooc_ptr(storage), queue,
                     ooc_ptr(server));
            // A class that did not construct its object leaves a plain service.
            if (!HOST_CHECK(static_cast<Service*>(storage)->cls != nullptr && "service constructed")) {
                ooc_send(const_cast<OocClass*>(&Service_Class), OOC_NEW, ooc_ptr(storage), queue, ooc_ptr(server));
            }
        }
    }
}

// Accepts the first element, so ListTake with it empties a queue from the front.
SimWord AnyElement(void*, SimWord) { return 1; }

// A server built again over its static storage: what the old queues still
// hold is answered by nobody, so it is freed with them.
void DiscardQueues() {
    // On the very first start both lists are null, as static storage is zeroed, and nothing is
    // done.
    if (g_requests.list) {
        while (auto* e = static_cast<SimParkedRequest*>(ListTake(&g_requests, AnyElement, 0))) {
            // The waiting requester gets no answer, but its proxy must still be given back; the
            // request is wiped, if it needs it, by sim_srv_request_free.
            if (e->proxy) ooc_send0(e->proxy, CL_RELEASE);
            sim_srv_request_free(e->request);
            os_block_dealloc(e);
        }
        containerlist_delete(g_requests.list);
        g_requests.list = nullptr;
    }
    if (g_outgoing.list) {
        while (auto* e = static_cast<SimOutgoingMessage*>(ListTake(&g_outgoing, AnyElement, 0))) {
            CM_KMFMes_Free(e->message);
            os_block_dealloc(e);
        }
        containerlist_delete(g_outgoing.list);
        g_outgoing.list = nullptr;
    }
}

// Builds the server in the given memory or in allocated memory when that is null. Also used to
// start again over the same static objects, so everything is reset here and nothing is assumed to
// be clear.
OocWord Server_Construct(void*, std::uint16_t, OocWord memory, OocWord, OocWord) {
    auto* server = ooc_as<SIM_Server>(memory);
    if (!server) server = static_cast<SIM_Server*>(os_block_alloc(sizeof(SIM_Server)));
    if (!server) return 0;
    std::memset(server, 0, sizeof *server);
    // Marks the connection as not registered; sim_srv_create must therefore register the server
    // after this and not before.
    server->cl = ConnLayer{&SIM_Server_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    server->state = SIM_SRV_STATE_STARTUP;
    server->first_event_pending = 1;
    server->sending_enabled = 0;
    // Until a row of the state table matches, requests that need the card are answered as not
    // ready.
    server->not_ready_event = SERVICE_NOT_READY;
    server->req_route = SimReqRoute;
    server->evt_route = SimEvtRoute;
    const auto queue_class = const_cast<OocClass*>(&ReqMsgQueue_Class);
    // Must come before the two REQMSGQUEUE_NEW calls, which overwrite the list pointers and would
    // lose what the old queues hold.
    DiscardQueues();
    ooc_send1(queue_class, REQMSGQUEUE_NEW, ooc_ptr(&g_requests));
    server->outgoing = ooc_as<ReqMsgQueue>(ooc_send1(queue_class, REQMSGQUEUE_NEW, ooc_ptr(&g_outgoing)));
    // Comes last because the services are given the request queue and the server, which must both
    // be set up by then.
    CreateServices(server);
    return ooc_ptr(server);
}

}  // namespace

static_assert(sizeof(SIM_Server) <= 64, "the server lives in its static storage");

const OocClass SIM_Server_Class = {&SIM_Server_Class, &ConnLayer_Class, kServerEvents, 0, sizeof(SIM_Server),
                                   "SIM_Server"};
const OocClass Service_Class = {&Service_Class, &Object_Class, kServiceEvents, 0, sizeof(Service), "Service"};
const OocClass ReqMsgQueue_Class = {&ReqMsgQueue_Class, &Object_Class, kQueueEvents, 0, sizeof(ReqMsgQueue),
                                    "ReqMsgQueue"};

// ---- The state table ----

const SimSrvStateRow SimSrvStateTable[] = {
    {0xFFFF, UI_SIM_COMMUNICATION_ERROR, kAnyState, SIM_SRV_STATE_FAILED, nullptr, SERVICE_NOT_USABLE, 0},
    {0xFFFF, UI_SIM_UPDATE_IMPOSSIBLE, kAnyState, SIM_SRV_STATE_FAILED, nullptr, SERVICE_NOT_USABLE, 0},
    {SIM_EVT_INIT, UI_SIM_REJECTED, kAnyState, SIM_SRV_STATE_FAILED, nullptr, SERVICE_NOT_USABLE, 0},
    {SIM_EVT_INIT, 0xC5, kAnyState, SIM_SRV_STATE_FAILED, nullptr, SERVICE_NOT_USABLE, 0},
    {SIM_EVT_INIT, 0xC6, kAnyState, SIM_SRV_STATE_FAILED, nullptr, SERVICE_NOT_USABLE, 0},
    {SIM_EVT_INIT, UI_SIM_PIN_REQUIRED, kAnyState, SIM_SRV_STATE_FAILED, nullptr, SERVICE_NOT_USABLE, 0},
    {SIM_EVT_INIT, UI_SIM_INIT_NOT_OK, kAnyState, SIM_SRV_STATE_FAILED, ActionIndication, SERVICE_NOT_USABLE, 1},
    {SIM_EVT_INIT, UI_SIM_PERMANENTLY_BLOCKED, kAnyState, SIM_SRV_STATE_PERM_BLOCKED, nullptr, SERVICE_NOT_USABLE, 0},
    {SIM_EVT_INIT, UI_SIM_PIN_VERIFY_REQUIRED, kAnyState, SIM_SRV_STATE_PIN_REQUIRED, nullptr, SERVICE_NOT_READY, 0},
    {SIM_EVT_INIT, UI_SIM_BLOCKED, kAnyState, SIM_SRV_STATE_PIN_BLOCKED, nullptr, SERVICE_NOT_USABLE, 0},
    {SIM_EVT_INIT, UI_SIM_DISCONNECTED, kAnyState, SIM_SRV_STATE_DISCONNECTED, nullptr, SERVICE_NOT_USABLE, 0},
    {SIM_EVT_INFO_INIT, UI_SIM_INFO_INIT_OK, kAnyState, SIM_SRV_STATE_READY, ActionCardReady, 0, 1},
    {SIM_EVT_INIT, UI_SIM_INIT_OK, kAnyState, SIM_SRV_STATE_READY, ActionInitOk, 0, 1},
    {SIM_EVT_DISCONNECTED, 0xFF, kAnyState, SIM_SRV_STATE_DISCONNECTED, nullptr, SERVICE_NOT_USABLE, 0},
    {SIM_EVT_UNBLOCK, UI_SIM_PERMANENTLY_BLOCKED, kAnyState, SIM_SRV_STATE_PERM_BLOCKED, nullptr, SERVICE_NOT_USABLE, 0},
    {SIM_EVT_UNBLOCK, UI_SIM_UNBLOCKING_OK, kAnyState, SIM_SRV_STATE_READY, nullptr, 0, 1},
    {SIM_EVT_PIN_VERIFY, UI_SIM_PIN_VERIFY_OK, kAnyState, SIM_SRV_STATE_READY, nullptr, 0, 1},
    {SIM_EVT_PIN_VERIFY, UI_SIM_PIN_DISABLED, kAnyState, SIM_SRV_STATE_READY, nullptr, 0, 1},
    {0x0709, UI_SIM_PIN_CHANGE_OK, kAnyState, SIM_SRV_STATE_READY, nullptr, 0, 1},
    {0x0709, UI_SIM_PIN_DISABLED, kAnyState, SIM_SRV_STATE_READY, nullptr, 0, 1},
    {0x070B, UI_SIM_BLOCKED, kAnyState, SIM_SRV_STATE_PIN_BLOCKED, nullptr, SERVICE_NOT_USABLE, 0},
    {0x070A, UI_SIM_BLOCKED, kAnyState, SIM_SRV_STATE_PIN_BLOCKED, nullptr, SERVICE_NOT_USABLE, 0},
    {SIM_EVT_PIN_VERIFY, UI_SIM_BLOCKED, kAnyState, SIM_SRV_STATE_PIN_BLOCKED, nullptr, SERVICE_NOT_USABLE, 0},
    {0x0709, UI_SIM_BLOCKED, kAnyState, SIM_SRV_STATE_PIN_BLOCKED, nullptr, SERVICE_NOT_USABLE, 0},
    {SIM_EVT_SCM_INIT, SIM_SCM_INIT_OK, kAnyState, kKeepState, nullptr, 0, 1},
    {SIM_EVT_FDN_INIT, UI_SIM_FDN_INIT_OK, kAnyState, kKeepState, nullptr, 0, 1},
    {0x072D, 0xC1, kAnyState, kKeepState, nullptr, 0, 1},
    {SIM_EVT_INIT, 0xFF, kAnyState, kKeepState, nullptr, 0, 1},
    {SIM_EVT_PIN_VERIFY, SIM_UPL_NOT_READY, kAnyState, kKeepState, nullptr, 0, 1},
    {SIM_EVT_UNBLOCK, SIM_UPL_NOT_READY, kAnyState, kKeepState, nullptr, 0, 0},
    {0, 0, 0, 0, nullptr, 0, 0},
};

namespace {

// The first matching row decides, so order in the table counts. An event of 0xFFFF matches by
// cause alone, a cause of 0xFF by event alone. The specific rows must therefore stand before the
// wildcard: SIM_EVT_INIT with UI_SIM_INIT_OK reaches its READY row, while an unlisted cause falls
// to the later 0xFF row, which keeps the state.
const SimSrvStateRow* StateRow(const SIM_Server* server, std::uint32_t event, std::uint8_t cause) {
    for (const SimSrvStateRow* r = SimSrvStateTable; r->event != 0; ++r) {
        const bool match = r->event == 0xFFFF ? r->cause == cause
                           : r->cause == 0xFF ? r->event == event
                                              : r->event == event && r->cause == cause;
        if (!match) continue;
        // Ends the search instead of trying later rows: a row that matches in the wrong state
        // blocks the event.
        if (r->required_state != kAnyState && r->required_state != server->state) return nullptr;
        return r;
    }
    return nullptr;
}

// Looks up the flag without stepping, so Server_StatusEvent can decide on its first report before
// the state changes.
std::uint8_t StateFlag(const SIM_Server* server, std::uint32_t event, std::uint8_t cause) {
    const SimSrvStateRow* r = StateRow(server, event, cause);
    return r ? r->flag : 0;
}

}  // namespace

// Applies one event to the server and returns the row's flag, which tells the caller that the
// event belongs to the start-up reports. An event without a row changes nothing and returns 0,
// though it can still trigger the first-event indications.
std::uint8_t sim_srv_state_step(SIM_Server* server, std::uint32_t event, std::uint8_t cause) {
    if (server->first_event_pending && event != SIM_EVT_CARD_READ) {
        // Cleared before the action, so that a step started from within it doesn't run it again.
        server->first_event_pending = 0;
        FirstEventAction(server);
    }
    const SimSrvStateRow* r = StateRow(server, event, cause);
    if (!r) return 0;
    const std::uint8_t before = server->state;
    if (r->new_state != kKeepState) server->state = r->new_state;
    // Replaced by every matching row, also by one that keeps the state, so the event that answers
    // early requests always follows the latest match.
    server->not_ready_event = r->not_ready_event;
    // A repeated event normally does nothing: UI_SIM_INIT_OK in READY runs no action. The finished
    // card information is the exception; its action must run even if the server is READY already,
    // because the identity check and the number services depend on it.
    if (server->state != before || (event == SIM_EVT_INFO_INIT && cause == UI_SIM_INFO_INIT_OK)) {
        if (r->action) r->action(server, event, cause);
        // Runs after the action, which already sees the new state. For UI_SIM_INIT_NOT_OK with a
        // real change, two indications go out: one from ActionIndication and this one.
        if (server->state != before) SendStateChange(server, cause);
    }
    return r->flag;
}

// The cause is either the low byte of the event's argument or a fixed value from the table. An
// event not listed, or listed with a fixed cause of 0, gives SIM_CAUSE_NONE.
std::uint8_t sim_srv_event_cause(std::uint16_t id, SimWord argument) {
    for (const SimEvtCauseRow* r = SimEvtCauseTable; r->id != 0; ++r) {
        if (r->id != id) continue;
        if (r->takes_argument) return static_cast<std::uint8_t>(argument);
        return r->fixed_cause != 0 ? r->fixed_cause : SIM_CAUSE_NONE;
    }
    return SIM_CAUSE_NONE;
}

std::uint8_t sim_srv_answer_id(std::uint8_t request) {
    // The first row with the id decides, whatever its service type, so all rows of one request id
    // must name the same answer id. An id not in the table is returned unchanged.
    for (const SimReqRouteRow* r = SimReqRoute; r->request != 0; ++r) {
        if (r->request == request) return r->answer;
    }
    return request;
}

// ---- Services ----

void sim_srv_service_install(SimSrvSlot slot, const OocClass* cls) {
    // Must be called before sim_srv_create. Routing looks at g_installed at once, but the object
    // in the slot is only built by CreateServices, so a later change would send the new class's
    // events to the old object. Null makes the slot plain again at the next start. Slot 0 and the
    // server's slot are refused.
    const unsigned i = Index(slot);
    if (!HOST_CHECK(i > 0 && i < Index(S::Server) && "slot of a service")) return;
    if (cls && !HOST_CHECK(cls->size <= SIM_SRV_SERVICE_STORAGE && "service fits its storage")) return;
    g_installed[i] = cls;
}

void* sim_srv_service(SimSrvSlot slot) {
    if (slot == S::Server) return &g_server;
    const unsigned i = Index(slot);
    // An index out of range yields the storage of slot 0, so callers never get a null pointer.
    if (!HOST_CHECK(i < Index(S::Server) && "slot of a service")) return g_storage[0];
    return g_storage[i];
}

SIM_Server* sim_srv_server() { return &g_server; }

void sim_srv_create(std::uint16_t object) {
    ooc_send1(const_cast<OocClass*>(&SIM_Server_Class), SIM_SRV_CONSTRUCT, ooc_ptr(&g_server));
    g_ports->register_object(&g_server, object, SIM_SRV_RESOURCE);
    g_ports->set_subscriptions(&g_server, kSubscriptions);
}

// Only the pointer is kept, so the caller's table must live as long as it is in use. Null brings
// back the framework's functions.
void sim_srv_ports_set(const SimSrvPorts* ports) { g_ports = ports ? ports : &kFrameworkPorts; }

const std::uint16_t* const* sim_srv_subscriptions() { return kSubscriptions; }

void sim_srv_card_data_set(const SimSrvCardData& hooks) {
    // Each hook is replaced separately: a null member restores the cache's function for that item
    // alone and doesn't keep an earlier hook.
    g_card.iccid = hooks.iccid ? hooks.iccid : kCacheCardData.iccid;
    g_card.imsi = hooks.imsi ? hooks.imsi : kCacheCardData.imsi;
    g_card.iccid_comparison = hooks.iccid_comparison ? hooks.iccid_comparison : kCacheCardData.iccid_comparison;
}

void sim_srv_upl_send_set(SimSrvUplSend send) { g_upl_send = send ? send : UplSendConst; }

bool sim_srv_card_identity_value(std::uint8_t out[8]) {
    std::uint8_t imsi[9];
    // Without an IMSI there is no value, and out isn't written. A missing ICCID is tolerated: it
    // counts as zeros, so the value then rests on the IMSI alone.
    if (!g_card.imsi || !g_card.imsi(imsi)) return false;
    std::uint8_t iccid[10] = {};
    if (!g_card.iccid || !g_card.iccid(iccid)) std::memset(iccid, 0, sizeof iccid);
    // The first byte of the IMSI and the last two of the ICCID don't enter. For example ICCID byte
    // 0x98, IMSI byte 1 0x29 and key byte 0x52 give 0x98 ^ 0x29 = 0xB1, then 0xB1 ^ 0x52 = 0xE3.
    for (unsigned i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(iccid[i] ^ imsi[i + 1] ^ kIdentityKey[i]);
    return true;
}

// ---- Outgoing queue ----

void ReqMsgQueue_Put(ReqMsgQueue* queue, std::uint8_t* message, std::uint32_t to_resource, std::uint16_t resource) {
    // Takes the message over in every case: it is queued, or freed when the element or its list
    // node can't be had. The caller must not use it afterwards.
    auto* e = static_cast<SimOutgoingMessage*>(os_block_alloc(sizeof(SimOutgoingMessage)));
    if (!e) {
        CM_KMFMes_Free(message);
        return;
    }
    e->to_resource = to_resource;
    e->resource = resource;
    e->message = message;
    if (ListAppend(queue, e)) return;
    os_block_dealloc(e);
    CM_KMFMes_Free(message);
}

// Returns 1 with the message now owned by the caller, or 0 when the queue is empty. In that case
// to_resource keeps its old value, so it may be read only after a 1.
int ReqMsgQueue_Get(ReqMsgQueue* queue, std::uint8_t** message, std::uint32_t* to_resource, std::uint16_t* resource) {
    auto* e = static_cast<SimOutgoingMessage*>(ListTake(queue, AnyElement, 0));
    if (!e) {
        *message = nullptr;
        *resource = 0;
        return 0;
    }
    *message = e->message;
    *to_resource = e->to_resource;
    *resource = e->resource;
    os_block_dealloc(e);
    return 1;
}

std::uint16_t ReqMsgQueue_Count(const ReqMsgQueue* queue) { return queue->list ? container_count(queue->list) : 0; }

// ---- Helpers ----

void sim_srv_send_or_queue(SIM_Server* server, std::uint32_t to_resource, std::uint8_t resource,
                           std::uint8_t* message) {
    if (!message) return;
    // Before start-up is complete the message is stored with its destination and traced only when
    // Flush sends it, so the trace shows the real order of sending.
    if (!server->sending_enabled) {
        ReqMsgQueue_Put(server->outgoing, message, to_resource, resource);
        return;
    }
    TraceMessage(message, true);
    // A flag that says whether resource counts; when it is 0 the message goes out as an indication
    // and resource is ignored.
    if (to_resource) {
        SendQuery(server, resource, message);
    } else {
        g_ports->send_ind(server, message);
    }
}

// Bypasses both the outgoing queue and SendQuery: the message goes out even before start-up is
// complete, and no handler is called if the resource doesn't take it.
void sim_srv_send_to_resource_now(SIM_Server* server, std::uint8_t resource, std::uint8_t* message) {
    if (!message) return;
    TraceMessage(message, true);
    g_ports->send_to_resource(resource, server, message);
}

void sim_srv_answer_send(Service* service, void* proxy, std::uint8_t* answer, std::uint16_t length) {
    // Consumes proxy and answer on every path. A null answer, as after a failed allocation, just
    // releases the proxy, so callers can pass the result of sim_srv_answer_new unchecked.
    if (!answer) {
        if (proxy) ooc_send0(proxy, CL_RELEASE);
        return;
    }
    // The length first, so that the trace shows the answer's bytes only.
    if (proxy) CM_KMFMes_SetLength(answer, length);
    TraceMessage(answer, true);
    if (!proxy) {
        // Nobody is waiting, so the answer is traced and then dropped.
        CM_KMFMes_Free(answer);
        return;
    }
    ConnLayer_SendResponse(proxy, service->server, answer);
    ooc_send0(proxy, CL_RELEASE);
}

// Fills bytes 0 to 2 only: transaction and service type come from the request, so the client can
// pair the two. The status in byte 3 is left to the caller.
void sim_srv_answer_header(const std::uint8_t* request, std::uint8_t* answer, std::uint8_t answer_id) {
    const std::uint32_t n = kmf_payload_available(request);
    answer[0] = Byte(request, n, 0);
    answer[1] = answer_id;
    answer[2] = Byte(request, n, 2);
}

void* sim_srv_answer_take(Service* service, std::uint8_t** request, std::uint8_t* answer, std::uint16_t key,
                          std::uint8_t context, std::uint8_t cause, std::uint8_t answer_id) {
    // Finds the parked request for an answer that has come in and returns its proxy. The request,
    // passed out through the pointer, is then the caller's to free. If none is parked, the answer
    // bytes are left untouched.
    std::uint8_t* taken = nullptr;
    void* proxy = nullptr;
    if (service->queue) {
        proxy = ooc_as<void>(ooc_send2(service->queue, REQMSGQUEUE_TAKE, ooc_ptr(&taken), key));
    }
    if (request) *request = taken;
    if (taken && answer) {
        sim_srv_answer_header(taken, answer, answer_id);
        std::uint8_t type = 0;
        sim_srv_status_lookup(context, cause, &answer[3], &type);
    }
    return proxy;
}

// Zeroes the whole payload of requests 0x01, 0x03, 0x05 and 0x07 and tells whether it did. The id
// is erased too, so anything needed from the request must be copied out before, and a second call
// returns false.
bool sim_srv_request_wipe(std::uint8_t* request) {
    if (!request) return false;
    const std::uint32_t n = kmf_payload_available(request);
    const std::uint8_t id = Byte(request, n, 1);
    if (id != 0x01 && id != 0x03 && id != 0x05 && id != 0x07) return false;
    std::memset(request, 0, n);
    return true;
}

void sim_srv_data_record_free(sim_upl_data_record* record) {
    if (!record) return;
    // The data goes first, since its pointer is held in the record.
    if (record->data) os_block_dealloc(record->data);
    os_block_dealloc(record);
}

void sim_srv_request_free(std::uint8_t* request) {
    sim_srv_request_wipe(request);
    CM_KMFMes_Free(request);
}

// Common entry of the service handlers. When it returns false, proxy and request have already been
// dealt with and the handler must simply return. When true, r->size is at least need, so bytes up
// to need - 1 can be read without a check.
bool sim_srv_request_accept(void* service, OocWord proxy, OocWord request, std::uint32_t need, SimSrvRequest* r) {
    r->service = static_cast<Service*>(service);
    r->proxy = ooc_as<void>(proxy);
    r->bytes = ooc_as<std::uint8_t>(request);
    if (!r->bytes) {
        if (r->proxy) ooc_send0(r->proxy, CL_RELEASE);
        return false;
    }
    r->size = kmf_payload_available(r->bytes);
    if (r->size < need) {
        // A request that is too short is answered as unknown by the service's own handler, which
        // also frees it and releases the proxy.
        ooc_send2(service, SERVICE_UNKNOWN_REQUEST, proxy, request);
        return false;
    }
    return true;
}

std::uint8_t* sim_srv_answer_new(const std::uint8_t* request, std::uint16_t length, std::uint8_t answer_id) {
    std::uint8_t* a = CM_KMFMes_Alloc(length);
    if (!a) return nullptr;
    // Bytes that the service doesn't set are thus sent as zero and not as old memory contents. The
    // length must be at least 3, since the header is written next.
    std::memset(a, 0, length);
    sim_srv_answer_header(request, a, answer_id);
    return a;
}

// Frees the request before the answer is sent, so the answer must be complete by then and must not
// refer to the request's bytes.
void sim_srv_request_reply(const SimSrvRequest& r, std::uint8_t* answer, std::uint16_t length) {
    sim_srv_request_free(r.bytes);
    sim_srv_answer_send(r.service, r.proxy, answer, length);
}

// Writes byte by byte, so the result doesn't depend on the processor's byte order or on alignment:
// 0x0041 becomes 0x00, 0x41. No terminator is added.
void sim_srv_ucs2_put_be(std::uint8_t* at, const ucs2_char* text, std::size_t units) {
    for (std::size_t i = 0; i < units; ++i) {
        at[2 * i] = static_cast<std::uint8_t>(text[i] >> 8);
        at[2 * i + 1] = static_cast<std::uint8_t>(text[i]);
    }
}

// Stops at a zero unit or after units units and then terminates, so out needs room for units + 1.
void sim_srv_ucs2_get_be(const std::uint8_t* at, std::size_t units, ucs2_char* out) {
    std::size_t i = 0;
    for (; i < units; ++i) {
        out[i] = static_cast<ucs2_char>(at[2 * i] << 8 | at[2 * i + 1]);
        if (out[i] == 0) break;
    }
    out[i] = 0;
}

std::uint8_t sim_srv_known_status(bool held) {
    std::uint8_t status = 0;
    sim_srv_status_lookup(SIM_STATUS_CTX_YES_NO, held ? 1 : 0, &status, nullptr);
    return status;
}

// Matches context and cause together, as one cause can have different statuses in different
// contexts. No match gives 0xFF for both outputs and returns 1. Cause 0xFF ends the table and so
// always gets that result. Either output may be null.
std::uint8_t sim_srv_status_lookup(std::uint8_t context, std::uint8_t cause, std::uint8_t* status,
                                   std::uint8_t* service_type) {
    for (const SimStatusRow* r = SimStatusMap; r->cause != 0xFF; ++r) {
        if (r->cause != cause || r->context != context) continue;
        if (status) *status = r->status;
        if (service_type) *service_type = r->service_type;
        return r->success;
    }
    if (status) *status = 0xFF;
    if (service_type) *service_type = 0xFF;
    return 1;
}

void sim_srv_status_ind(Service* service, std::uint8_t service_type, std::uint8_t status) {
    SIM_Server* server = service->server;
    const std::uint8_t b[6] = {0, SIM_IND, service_type, status, server->state, 1};
    // Goes straight to the port, so it isn't held back during start-up and isn't traced here.
    if (std::uint8_t* m = NewMessage(b, sizeof b)) g_ports->send_ind(server, m);
}

std::uint8_t sim_srv_status_byte_get() { return g_server.state; }

std::uint8_t sim_srv_card_identity_get() { return g_server.card_identity; }

namespace {

// Characters of a string that its one-byte length (terminator counted) can
// give.
std::size_t PackedLength(const char* text) {
    const std::size_t n = std::strlen(text);
    // 254 characters and the terminator make 255, the largest count that fits the length byte;
    // longer strings are cut.
    return n < 254 ? n : 254;
}

// A UCS-2 string of the message, from byte `at`, with at most `units`
// units, to 8-bit text; reads only the message's bytes.
void UnpackOne(const std::uint8_t* m, std::uint32_t n, std::uint32_t at, std::uint32_t units, char* out,
               std::uint16_t size) {
    ucs2_char text[256];
    std::uint32_t k = 0;
    // Four limits apply: the announced length, the local buffer, the caller's buffer with room for
    // a terminator, and the message's end with both bytes of the unit. With 16 bytes and a start
    // at 10, units at 10, 12 and 14 are read, and the next would need byte 17.
    for (; k < units && k + 1 < 256 && k + 1 < size && at + 2 * k + 1 < n; ++k) {
        // Copied with memcpy because the message position need not be aligned for a 16-bit read.
        // The unit keeps the processor's byte order, unlike in sim_srv_ucs2_get_be.
        std::memcpy(&text[k], m + at + 2 * k, sizeof(ucs2_char));
        if (text[k] == 0) break;
    }
    text[k] = 0;
    ucs2_to_ascii(out, text, static_cast<std::int16_t>(size - 1));
}

}  // namespace

std::uint16_t sim_srv_strings_size(const char* string1, const char* string2) {
    // Ten bytes before the text, then two bytes per character with both terminators: "AB" and "C"
    // need 10 + 2 * (3 + 2) = 20.
    return static_cast<std::uint16_t>(10 + 2 * (PackedLength(string1) + 1 + PackedLength(string2) + 1));
}

// The answer must have at least sim_srv_strings_size bytes for the same strings; bytes 0 to 7 are
// left to the caller. For "AB" and "C", byte 8 is 3 and byte 9 is 2, the first string starts at 10
// and the second at 10 + 2 * 3 = 16.
void sim_srv_strings_pack(std::uint8_t* answer, const char* string1, const char* string2) {
    const std::size_t a = PackedLength(string1), b = PackedLength(string2);
    answer[8] = static_cast<std::uint8_t>(a + 1);
    answer[9] = static_cast<std::uint8_t>(b + 1);
    // Room for the longest string that PackedLength allows, 254 characters, and its terminator.
    ucs2_char text[255];
    ucs2_from_ascii(text, string1, static_cast<std::int16_t>(a));
    std::memcpy(answer + 10, text, 2 * (a + 1));
    ucs2_from_ascii(text, string2, static_cast<std::int16_t>(b));
    std::memcpy(answer + 10 + 2 * answer[8], text, 2 * (b + 1));
}

// With size 0 nothing is written at all. A message too short for its two length bytes returns 0
// with both strings empty.
int sim_srv_strings_unpack(const std::uint8_t* message, char* string1, char* string2, std::uint16_t size) {
    if (size == 0) return 0;
    string1[0] = 0;
    string2[0] = 0;
    const std::uint32_t n = kmf_payload_available(message);
    if (n < 10) return 0;
    UnpackOne(message, n, 10, message[8], string1, size);
    // The offset comes from the message and can lie beyond its end. A first length of 200 in a
    // 40-byte message gives 410; UnpackOne then reads nothing and the second string is empty.
    UnpackOne(message, n, 10 + 2u * message[8], message[9], string2, size);
    return 1;
}

// ---- Information-number records ----

namespace {

int InfoNumReadDefault(std::uint16_t record, std::uint8_t* name_length, std::uint8_t* name,
                       std::uint8_t* number_length, char* number) {
    return sim_upl_info_num_send(record, name_length, name, number_length, number);
}
const SimSrvInfoNumCard kInfoNumCard{upl_info_num_count, upl_info_num_levels, InfoNumReadDefault};
SimSrvInfoNumCard g_info_num_card = kInfoNumCard;

}  // namespace

void sim_srv_info_num_card_set(const SimSrvInfoNumCard* card) {
    // Starts again from the defaults, so a hook set by an earlier call doesn't survive one that
    // leaves it null.
    g_info_num_card = kInfoNumCard;
    if (!card) return;
    if (card->count) g_info_num_card.count = card->count;
    if (card->table) g_info_num_card.table = card->table;
    if (card->read) g_info_num_card.read = card->read;
}

std::uint8_t sim_srv_info_num_count() {
    // Without a table the count is 0 whatever the card reports, so a caller that loops up to the
    // count never indexes a null table.
    return g_info_num_card.table() ? g_info_num_card.count() : 0;
}

// Null also when a table exists but has no entries, so it agrees with sim_srv_info_num_count.
const std::uint8_t* sim_srv_info_num_table() { return sim_srv_info_num_count() ? g_info_num_card.table() : nullptr; }

int sim_srv_info_num_read(std::uint16_t record, std::uint8_t* name_length, std::uint8_t* name,
                          std::uint8_t* number_length, char* number) {
    return g_info_num_card.read(record, name_length, name, number_length, number);
}
