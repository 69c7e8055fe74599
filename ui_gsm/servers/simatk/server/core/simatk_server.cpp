// The SIM toolkit server of resource 0x5A.
#include "simatk_server.h"

#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "srv_simatk_msg.h"

namespace {

// The SIM server's messages the server takes itself.
constexpr std::uint16_t kKeyServiceAnswer = SIMATK_SIM_RESOURCE << 8 | 0x14;  // service-table query
// Keys put the sending resource in the high byte and the message id in the low one, so resource 9
// with id 0x59 gives 0x0959.
constexpr std::uint16_t kKeyFdnAnswer = SIMATK_SIM_RESOURCE << 8 | 0x59;      // fixed-dialling state
constexpr std::uint16_t kKeySimStatus = SIMATK_SIM_RESOURCE << 8 | 0xEF;      // status indication
constexpr std::uint16_t kKeySessionEnd = ZN_SIM_ATK << 8 | SIMATK_CC_STATUS_IND;

constexpr std::uint8_t kSimServiceQuery = 0x13;
constexpr std::uint8_t kSimFdnQuery = 0x58;
constexpr std::uint8_t kServiceCallControl = 0x74;
constexpr std::uint8_t kServiceFdn = 0x09;
constexpr std::uint8_t kServiceActivated = 1;
constexpr std::uint8_t kFdnOn = 0x2E, kFdnOff = 0x2F;
constexpr std::uint8_t kStatusSuccess = 0x0B;
constexpr std::uint8_t kStatusCardInitialised = 5, kStatusCardInfoInitialised = 13;
constexpr std::uint8_t kIndFdnOn = 0x1E, kIndFdnOff = 0x1F;

void ToResourceDefault(void* server, std::uint8_t resource, std::uint8_t* msg) {
    CM_ComMgr_SendToResource(resource, server, msg);
}
void IndicateDefault(void* server, std::uint8_t* msg) { CM_ComMgr_SendInd(server, msg); }
const SimatkServerPort kFrameworkPort{ToResourceDefault, IndicateDefault};
// Only the pointer is kept, so a port set by a test must outlive its use; null in
// simatk_server_port_set brings the framework's port back.
const SimatkServerPort* g_port = &kFrameworkPort;

class_serv_simatk g_server;
bool g_created = false;

// A zero ends each key list and a null pointer ends the list of lists.
const std::uint16_t kIndications[] = {0xFFFF, kKeySimStatus, 0};
const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};

class_serv_simatk* Self(void* o) { return static_cast<class_serv_simatk*>(o); }

void Trace(const char* text) { SimDebugPrintf("SRVSIMATK : %s", text); }

void FieldsInit(class_serv_simatk* s) {
    s->cc_status = 0;
    s->fdn_status = 0;
    s->resource = ZN_SIM_ATK;
    for (class_req*& r : s->req_table) r = nullptr;
    s->tid_counter = SIMATK_SRV_TID_START;
    s->state = SIMATK_SRV_IDLE;
    s->active_requests = 0;
}

// The query carries the server's own transaction id, which is how SimStatus later tells the
// service answer from one meant for a request object. Without memory no query goes out and the
// status flags stay as they are.
void SendSimQuery(class_serv_simatk* s, std::uint8_t id, std::uint8_t service) {
    std::uint8_t* m = CM_KMFMes_Alloc(3);
    if (!m) return;
    m[0] = SIMATK_OWN_TRANSACTION;
    m[1] = id;
    m[2] = service;
    g_port->to_resource(s, SIMATK_SIM_RESOURCE, m);
}

// Step A: the SIM server's status, answers to the server's own queries and
// the end of a proactive session. True when the message was taken.
bool SimStatus(class_serv_simatk* s, std::uint8_t* msg, std::uint16_t key, std::uint32_t length) {
    switch (key) {
    case kKeyServiceAnswer: {
        // An answer with another transaction id or service is left untaken, so that in the active
        // state it can still reach the waiting request through Answer.
        if (length < 4 || msg[0] != SIMATK_OWN_TRANSACTION || msg[2] != kServiceCallControl) return false;
        s->cc_status = msg[3] == kServiceActivated ? 1 : 0;
        // The flag is stored before the indication is built, so the requests see the new state
        // even when there is no memory to announce it.
        std::uint8_t* ind = CM_KMFMes_Alloc(3);
        if (ind) {
            ind[0] = SIMATK_OWN_TRANSACTION;
            ind[1] = SIMATK_CC_STATUS_IND;
            ind[2] = s->cc_status;
            g_port->indicate(s, ind);
        }
        return true;
    }
    case kKeyFdnAnswer:
        if (length < 4) {
            Trace("fixed-dialling answer too short, dropped\n");
            return true;
        }
        if (msg[2] == kServiceFdn) {
            // A state byte other than these two leaves the flag unchanged.
            if (msg[3] == kFdnOn) s->fdn_status = 1;
            else if (msg[3] == kFdnOff) s->fdn_status = 0;
        }
        return true;
    case kKeySimStatus:
        if (length < 4) {
            Trace("SIM status indication too short, dropped\n");
            return true;
        }
        // Once the card is initialised both flags are asked for afresh; for example bytes 5 and
        // 0x0B at offsets 2 and 3 send the two queries, and their answers come back through the
        // cases above.
        if (msg[3] == kStatusSuccess && (msg[2] == kStatusCardInitialised || msg[2] == kStatusCardInfoInitialised)) {
            SendSimQuery(s, kSimFdnQuery, kServiceFdn);
            SendSimQuery(s, kSimServiceQuery, kServiceCallControl);
        } else if (msg[2] == kServiceFdn) {
            if (msg[3] == kIndFdnOn) s->fdn_status = 1;
            else if (msg[3] == kIndFdnOff) s->fdn_status = 0;
        }
        return true;
    case kKeySessionEnd:
        if (global_uiprovider && length > 0) {
            // The provider gets a copy because MessageIn frees the original after the handlers
            // return. The message counts as taken even when no provider is registered.
            std::uint8_t* copy = CM_KMFMes_Alloc(length);
            if (copy) {
                std::memcpy(copy, msg, length);
                ConnLayer_SendWithResource(global_uiprovider, s, ZN_SIM_ATK, copy);
            }
        }
        return true;
    default:
        return false;
    }
}

// Ends the request in a table position: its finishing step runs first, while the requester is
// still locked, then the reference is given back, the object deleted and the position freed for
// NewRequest.
void Finish(class_serv_simatk* s, std::uint8_t position) {
    if (!HOST_CHECK((position < SIMATK_CONCURRENT_REQ) && "Sanity check")) return;
    class_req* req = s->req_table[position];
    if (!req) return;
    class_req_finish(req);
    HOST_CHECK(req->locked_requester && "Requester was not locked");
    // When the requester is the global UI provider, the reference stays with that global and is
    // released in simatk_server_teardown, so releasing it here would leave the global without one.
    if (req->locked_requester && req->locked_requester != global_uiprovider)
        ooc_send0(req->locked_requester, CL_RELEASE);
    req->locked_requester = nullptr;
    ooc_send0(req, OOC_DELETE);
    s->req_table[position] = nullptr;
    --s->active_requests;
}

// The server's own transaction id is skipped, since a request holding it would be confused with
// the server's queries; the count goes on from 0 instead. The counter is eight bits wide, so ids
// come round again.
std::uint8_t NextTid(class_serv_simatk* s) {
    std::uint8_t tid = static_cast<std::uint8_t>(s->tid_counter + 1);
    if (tid == SIMATK_OWN_TRANSACTION) tid = 0;
    s->tid_counter = tid;
    return tid;
}

// Answers a request that no request object can serve, at once.
void Refuse(void* sender, std::uint8_t* msg) {
    // Only builds and sends the answer; the request itself stays with MessageIn, which frees it.
    // The client's transaction id is copied in so that it can match the refusal.
    std::uint8_t* answer = simatk_req_refusal(msg[1]);
    if (!answer) return;
    answer[0] = msg[0];
    if (!sender) {
        CM_KMFMes_Free(answer);
        return;
    }
    simatk_req_port().respond(sender, answer);
}

// Step B: a new request. True when the message was taken.
bool NewRequest(class_serv_simatk* s, void* sender, std::uint8_t* msg, std::uint16_t key, std::uint32_t length) {
    // Both the key's resource and the id in the payload must fit: an unknown id returns false and
    // the message is then tried as an answer.
    if ((key >> 8) != ZN_SIM_ATK || length < 2) return false;
    const OocClass* cls = simatk_req_class_of(msg[1]);
    if (!cls) return false;
    std::uint8_t position = 0;
    while (position < SIMATK_CONCURRENT_REQ && s->req_table[position]) ++position;
    if (!HOST_CHECK((position!=SIMATK_CONCURRENT_REQ )&& "REQUEST TABLE OVERRUN")) {
        Refuse(sender, msg);
        return true;
    }
    const std::uint8_t tid = NextTid(s);
    // The request gets the address of the status flags, not their values, so it sees later
    // changes, and the server object must outlive its requests.
    auto* req = static_cast<class_req*>(ooc_new(cls, nullptr, tid, ooc_ptr(&s->cc_status)));
    if (!HOST_CHECK((0 != req) && "NEW REQUEST OBJECT FAILED")) {
        Refuse(sender, msg);
        return true;
    }
    // The request is entered in the table and given its requester before it starts, because a
    // request that is done at once goes straight to Finish, which needs both.
    s->req_table[position] = req;
    ++s->active_requests;
    req->requester_tid = msg[0];
    req->locked_requester = sender ? ooc_as<void>(ooc_send0(sender, CL_DUPLICATE)) : nullptr;
    if (class_req_start(req, msg, key)) Finish(s, position);
    return true;
}

// Step C: an answer to a request in progress. True when taken.
bool Answer(class_serv_simatk* s, std::uint8_t* msg, std::uint16_t key, std::uint32_t length) {
    if (length < 1) return false;
    for (std::uint8_t i = 0; i < SIMATK_CONCURRENT_REQ; ++i) {
        class_req* req = s->req_table[i];
        // Matching is by transaction id alone; the key is passed on for the request to judge. A
        // matched message counts as taken whether or not it completes the request.
        if (!req || req->own_tid != msg[0]) continue;
        if (class_req_answer(req, msg, key)) Finish(s, i);
        return true;
    }
    return false;
}

// Owns the message for the whole call and frees it at the end in every state, so a handler that
// needs the data longer must copy it. The state decides which steps may see it.
OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    class_serv_simatk* s = Self(o);
    void* sender = ooc_as<void>(a1);
    auto* msg = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    if (!msg) return 0;
    const std::uint32_t length = kmf_payload_available(msg);
    switch (s->state) {
    case SIMATK_SRV_STARTED:
        // Before activation only the SIM status is followed, so the flags can be current when the
        // first request is accepted.
        SimStatus(s, msg, key, length);
        break;
    case SIMATK_SRV_ACTIVE:
        // The order matters: the SIM server's own traffic is filtered out first, then new requests
        // by resource and id, and what remains is matched against the waiting requests.
        if (!SimStatus(s, msg, key, length) && !NewRequest(s, sender, msg, key, length)) Answer(s, msg, key, length);
        break;
    case SIMATK_SRV_STOPPING:
        // While stopping, messages of the toolkit resource are not opened as new requests; answers
        // from other resources still let the running ones complete.
        if (!SimStatus(s, msg, key, length) && (key >> 8) != ZN_SIM_ATK) Answer(s, msg, key, length);
        // Idle is reached only when the last request is gone, and Start acts only from idle.
        if (s->active_requests == 0) s->state = SIMATK_SRV_IDLE;
        break;
    default:
        break;
    }
    CM_KMFMes_Free(msg);
    return 0;
}

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    class_serv_simatk* s = Self(o);
    s->cl.object = static_cast<std::uint16_t>(a2);
    s->cl.resource = static_cast<std::uint8_t>(a3);
    // Set before registering, because simatk_server_create recognises a failed registration by
    // this value still being there; the constructor returns the object either way.
    s->cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    FieldsInit(s);
    if (a2 == 0) return ooc_ptr(o);  // not registered (tests)
    if (CM_ComMgr_Register(s, s->cl.object, ZN_SIM_ATK) == 0) return ooc_ptr(o);
    CM_ComMgr_SetSubscriptions(s, kSubscriptions);
    CM_ComMgr_SetReady(s);
    return ooc_ptr(o);
}

void DeleteRequests(class_serv_simatk* s) {
    for (class_req*& r : s->req_table) {
        if (!r) continue;
        ooc_send0(r, OOC_DELETE);
        r = nullptr;
    }
    s->active_requests = 0;
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The requests go before the base is finalised, as they point into this object's status flags.
    DeleteRequests(Self(o));
    return ooc_send_super(&class_serv_simatk_Class, o, id, a1, a2, a3);
}

// The state changes; the base's handling of each event follows.
OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    class_serv_simatk* s = Self(o);
    if (s->state == SIMATK_SRV_IDLE) s->state = SIMATK_SRV_STARTED;
    return ooc_send_super(&class_serv_simatk_Class, o, id, a1, a2, a3);
}
OocWord ActivationComplete(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    class_serv_simatk* s = Self(o);
    if (s->state == SIMATK_SRV_STARTED) s->state = SIMATK_SRV_ACTIVE;
    return ooc_send_super(&class_serv_simatk_Class, o, id, a1, a2, a3);
}
OocWord Deactivate(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    class_serv_simatk* s = Self(o);
    if (s->state == SIMATK_SRV_ACTIVE) s->state = SIMATK_SRV_STOPPING;
    return ooc_send_super(&class_serv_simatk_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {OOC_FINALIZE, Finalize},
    {CL_MESSAGE_IN, MessageIn}, {CL_START, Start},
    {CL_ACTIVATION_COMPLETE, ActivationComplete}, {CL_DEACTIVATE, Deactivate},
    {0, nullptr},
};

}  // namespace

// The 6 is the number of handlers in kEvents without the closing entry; a new handler has to be
// counted here too.
const OocClass class_serv_simatk_Class = {&class_serv_simatk_Class, &ConnLayer_Class, kEvents, 6,
                                          sizeof(class_serv_simatk), "class_serv_simatk"};

class_serv_simatk* simatk_server_create(std::uint16_t object) {
    ooc_new(&class_serv_simatk_Class, &g_server, object, ZN_SIM_ATK);
    global_server = &g_server;
    global_uiprovider = nullptr;
    if (g_server.cl.app_index == COMMMGR_NOT_REGISTERED_INDEX) {
        global_server = nullptr;
        return nullptr;
    }
    g_created = true;
    return &g_server;
}

class_serv_simatk* simatk_server() { return g_created ? &g_server : nullptr; }

void simatk_server_setup(class_serv_simatk* server) {
    // Construction sets only some of the fields, so the rest are cleared first. Object number 0
    // then makes Construct return before it registers.
    std::memset(server, 0, sizeof *server);
    ooc_new(&class_serv_simatk_Class, server, 0, ZN_SIM_ATK);
    global_server = server;
    global_uiprovider = nullptr;
}

void simatk_server_teardown(class_serv_simatk* server) {
    DeleteRequests(server);
    if (global_uiprovider) ooc_send0(global_uiprovider, CL_RELEASE);
    global_uiprovider = nullptr;
    // The global is cleared only if it still names this server, so another server set up since
    // then keeps its place.
    if (global_server == server) global_server = nullptr;
}

void simatk_server_port_set(const SimatkServerPort* port) { g_port = port ? port : &kFrameworkPort; }
