/*
 * Routes each KMF message for the SMS store by its key. Security and SIM states stop in the base
 * class; the rest goes on through SMS_MEMORY_SERVER_DISPATCH to the derived class, which keeps the
 * phone state, starts a request handler or answers that the request is not supported. A message is
 * either freed here or handed to a handler that then owns it. Construction registers the server,
 * resets the shared store state and only then builds the three memories, which read that state.
 * Record events of the SIM card server take a shorter way: they are renumbered and sent straight
 * to the SIM memory.
 */
#include "sms_memory_server.h"

#include <cstring>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "sec_msg.h"
#include "sim_msg.h"
#include "sms_mem_concat.h"
#include "sms_mem_msg.h"
#include "sms_mem_reqs.h"
#include "sms_mem_state.h"
#include "sms_mem_trace.h"
#include "sms_memories.h"
#include "sms_move_req.h"
#include "sms_phone_memory.h"
#include "sms_server_msg.h"
#include "sms_sim_memory.h"
#include "sms_template_memory.h"

namespace {

// The KMF indications the server takes: the SIM server's state (0x09EF),
// the security server's event (0x0810), the factory reset (0x3001) and the
// state-control server's state (0x15C0).
constexpr std::uint16_t kKeySimState = 0x09EF;
constexpr std::uint16_t kKeySecurity = 0x0810;
constexpr std::uint16_t kKeyFactoryReset = 0x3001;
// Not in kIndications: Dispatch takes it as the reply to what Start sends to resource 0x15, with
// the phone state one byte later than in the indication.
constexpr std::uint16_t kKeyStateReply = 0x1565;
constexpr std::uint16_t kKeyStateInd = 0x15C0;
constexpr std::uint8_t kStateControlResource = 0x15;

const std::uint16_t kIndications[] = {0xFFFF, kKeySimState, kKeySecurity, kKeyFactoryReset, kKeyStateInd, 0};
// The SIM card server's short-message record events, which the UI task
// hands to the objects that take them.
const std::uint16_t kSimEvents[] = {SIM_EV_SMS_7A, SIM_EV_SMS_75, SIM_EV_SMS_7B, SIM_EV_SMS_WRITE,
                                    SIM_EV_SMS_STORAGE, SIM_EV_SMS_6C, SIM_EV_SMS_STATUS, 0};
// Both lists end with 0, the outer one with null. Each event in kSimEvents has its row in kEvents;
// one added here alone would reach the server without a method of this class to take it.
const std::uint16_t* const kSubscriptions[] = {kIndications, kSimEvents, nullptr};

constexpr std::uint8_t kSimStateInitial = 1;
constexpr std::uint8_t kSecurityStateInitial = 99;

SMSMemoryServer g_server{};
SIMMessageMemory g_sim{};
PMMMessageMemory g_phone{};
PMMMessageMemory g_templates{};
// Static, so the pointer given to mm_list_use stays valid. The order is also the order in which
// the memories are constructed and reloaded.
void* const g_memories[] = {&g_sim, &g_phone, &g_templates, nullptr};

// The request handlers by the id of the client's message.
struct Route {
    std::uint8_t id;
    // The class brings its request class along, so a row settles both the handler and the request
    // it runs.
    const SmsReqHClass* handler;
};
const Route kRoutes[] = {
    {SMS_MEM_WRITE_REQ, &cSMSKMFMemoryWriteReqH_Class},
    {SMS_MEM_READ_REQ, &cSMSKMFMemorySimpleReadReqH_Class},
    {SMS_MEM_ERASE_REQ, &cSMSKMFMemorySimpleEraseReqH_Class},
    {SMS_MEM_ERASE_SELECTION_REQ, &cSMSKMFMemoryEraseByTypeReqH_Class},
    {SMS_MEM_STATUS_REQ, &cSMSKMFMemoryStatusReqH_Class},
    {SMS_MEM_BROWSE_REQ, &cSMSKMFMemorySimpleBrowseReqH_Class},
    {SMS_MEM_HEADER_REQ, &cSMSKMFHeaderReadReqH_Class},
    {SMS_MEM_FOLDER_WRITE_REQ, &cSMSKMFFolderWriteReqH_Class},
    {SMS_MEM_FOLDERS_READ_REQ, &cSMSKMFFolderReadReqH_Class},
    {SMS_MEM_FOLDER_ERASE_REQ, &cSMSKMFFolderEraseReqH_Class},
    {SMS_MEM_RENAME_REQ, &cSMSKMFMemorySimpleRenameReqH_Class},
    {SMS_MEM_MOVE_REQ, &cSMSKMFMemorySimpleMoveReqH_Class},
    {SMS_MEM_CONCAT_BROWSE_REQ, &cSMSKMFMemoryConcatBrowseReqH_Class},
    {SMS_MEM_CONCAT_READ_REQ, &cSMSKMFMemoryConcatReadReqH_Class},
    {SMS_MEM_CONCAT_ERASE_REQ, &cSMSKMFMemoryConcatEraseReqH_Class},
    {SMS_MEM_CONCAT_MOVE_REQ, &cSMSKMFMemoryConcatMoveReqH_Class},
    {SMS_MEM_CONCAT_RENAME_REQ, &cSMSKMFMemoryConcatRenameReqH_Class},
    {SMS_MEM_REFERENCE_REQ, &cSMSKMFGetFreeRefNumberReqH_Class},
};

// The first row with the id wins; null makes Dispatch answer with NotSupported.
const SmsReqHClass* HandlerFor(std::uint8_t id) {
    for (const Route& r : kRoutes)
        if (r.id == id) return r.handler;
    return nullptr;
}

SMSBaseServer* Base(void* obj) { return static_cast<SMSBaseServer*>(obj); }

// Makes a handler of `cls` for the client behind `proxy`, gives it the
// message and runs it; the handler owns the message from here.
void RunHandler(void* server, const SmsReqHClass& cls, OocWord proxy, std::uint8_t* message) {
    // No object is passed in, so ooc_new has to allocate one and can fail. The message then still
    // belongs to this function and is freed here.
    void* h = ooc_new(&cls.cls, nullptr, proxy, ooc_ptr(server));
    if (!h) {
        SMS_STORE_TRACE("*** sms store: no memory for the handler of %s\n", cls.cls.name);
        CM_KMFMes_Free(message);
        return;
    }
    // The message goes first, since taking it is what sets the request up; RQ_RUN then has
    // something to carry out.
    ooc_send1(h, RQH_MESSAGE, ooc_ptr(message));
    ooc_send0(h, RQ_RUN);
}

// The common answer to a request the server does not know.
void NotSupported(void* server, void* proxy, std::uint8_t* message) {
    const std::size_t n = kmf_payload_available(message);
    // Both bytes are copied before the message is freed, as the answer echoes them. A payload too
    // short to hold one gives 0 in its place.
    const std::uint8_t tid = n > 0 ? message[0] : 0;
    const std::uint8_t id = n > 1 ? message[1] : 0;
    CM_KMFMes_Free(message);
    if (!proxy) return;
    std::uint8_t* m = CM_KMFMes_Alloc(sizeof(SmsNotSupported));
    if (!m) return;
    sms_server_not_supported_fill(reinterpret_cast<SmsNotSupported*>(m), tid, id, 0);
    ConnLayer_SendResponse(proxy, server, m);
}

// ---- SMSBaseServer ----

OocWord BaseConstruct(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&SMSBaseServer_Class, obj, id, a1, a2, a3);
    Base(obj)->sim_state = kSimStateInitial;
    // Any value but 0 lets MessageIn go on taking security events.
    Base(obj)->security_state = kSecurityStateInitial;
    return ooc_ptr(obj);
}

// Takes (proxy, message, key). The two state messages are used up and freed here; any other is
// passed on with its arguments unchanged and its ownership.
OocWord MessageIn(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* message = ooc_as<std::uint8_t>(a2);
    if (!message) return 0;
    const auto key = static_cast<std::uint16_t>(a3);
    SMSBaseServer* s = Base(obj);
    if (key == kKeySecurity) {
        // State 0 is final: later events are freed without being unpacked. Before that, kind 1
        // stores its code type, kinds 2 and 3 store 0, and an event that fails to unpack or has
        // another kind leaves the state as it was.
        if (s->security_state != 0) {
            sec_event_ind ind{};
            if (sec_msg_unpack7(message, &ind)) {
                if (ind.kind == 1)
                    s->security_state = ind.code_type;
                else if (ind.kind == 2 || ind.kind == 3)
                    s->security_state = 0;
            }
        }
        CM_KMFMes_Free(message);
        return 0;
    }
    if (key == kKeySimState) {
        // The state is the fifth payload byte, so a payload of four bytes or fewer changes
        // nothing.
        if (kmf_payload_available(message) > 4) s->sim_state = message[4];
        CM_KMFMes_Free(message);
        return 0;
    }
    return ooc_send(obj, SMS_MEMORY_SERVER_DISPATCH, a1, a2, a3);
}

const OocEvent kBaseEvents[] = {{OOC_CONSTRUCT, BaseConstruct}, {CL_MESSAGE_IN, MessageIn}, {0, nullptr}};

// ---- SMSMemoryServer ----

// Makes the table and starts the memories, as construction does after the
// registration.
void StartStore(void* server) {
    sms_memory_server_object_set(server);
    sms_concat_table_construct();
    // The objects are static and may hold an earlier run's data, so each is cleared before its
    // class is set. The class must be in place before mm_construct_all, which reaches the memories
    // through their events.
    g_sim = SIMMessageMemory{};
    g_phone = PMMMessageMemory{};
    g_templates = PMMMessageMemory{};
    g_sim.mm.base.cls = &SIMMessageMemory_Class;
    g_phone.mm.base.cls = &PMMMessageMemory_Class;
    // The templates share the phone memory's structure; only the class makes them behave
    // differently.
    g_templates.mm.base.cls = &PMMTemplateMemory_Class;
    mm_list_use(g_memories);
    mm_construct_all();
}

OocWord Construct(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&SMSMemoryServer_Class, obj, id, a1, a2, a3);
    auto* cl = static_cast<ConnLayer*>(obj);
    // Marked as not registered before the attempt, so a refused registration leaves a defined
    // index.
    cl->app_index = COMMMGR_NOT_REGISTERED_INDEX;
    // A refusal is only traced: the store is started in either case, but the subscriptions are set
    // just for a registered server.
    if (CM_ComMgr_Register(obj, static_cast<std::uint16_t>(a2), SMS_MEMORY_RESOURCE) != 0) {
        CM_ComMgr_SetSubscriptions(obj, kSubscriptions);
        CM_ComMgr_SetReady(obj);
        CM_ComMgr_UpdateSubscriptions();
    } else {
        SMS_STORE_TRACE("*** sms store: registration of object 0x%X on resource 0x14 refused\n",
                        static_cast<unsigned>(a2));
    }
    *sms_memory_state() = SmsMemoryServerState{};
    // Runs after the state has been reset, because the memories read sms_memory_state() and a
    // later reset would wipe what they put there.
    StartStore(obj);
    return ooc_ptr(obj);
}

OocWord Start(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    CM_ComMgr_SendBytesToResource(kStateControlResource, obj, {0, 0x02, 0, 0});
    return 0;
}

OocWord Dispatch(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* message = ooc_as<std::uint8_t>(a2);
    if (!message) return 0;
    const auto key = static_cast<std::uint16_t>(a3);
    const std::size_t n = kmf_payload_available(message);
    if (key == kKeyStateReply || key == kKeyStateInd) {
        // The phone state is byte 3 of the reply but byte 2 of the indication. A payload that ends
        // before it leaves the state unchanged.
        const std::size_t at = key == kKeyStateReply ? 3 : 2;
        if (n > at) sms_memory_state()->phone_state = message[at];
        CM_KMFMes_Free(message);
        return 0;
    }
    if (key == kKeyFactoryReset) {
        RunHandler(obj, SMSKMFFactoryResetReqH_Class, a1, message);
        return 0;
    }
    // The high byte of the key must be this resource and the low byte is the request id: key
    // 0x1405 looks up id 0x05, while 0x1505 is not looked up at all.
    const SmsReqHClass* handler = key >> 8 == SMS_MEMORY_RESOURCE ? HandlerFor(static_cast<std::uint8_t>(key)) : nullptr;
    if (handler) {
        RunHandler(obj, *handler, a1, message);
        return 0;
    }
    NotSupported(obj, ooc_as<void>(a1), message);
    return 0;
}

// The SIM card server's record events, handed to the SIM memory as its own.
template <std::uint16_t Event>
OocWord ToSimMemory(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    // Event is the SIM memory's own number for what arrived. The three arguments pass through
    // untouched, so their layout has to suit the SIM memory's method.
    return ooc_send(&g_sim, Event, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {SMS_MEMORY_SERVER_DISPATCH, Dispatch},
    {SIM_EV_SMS_6C, ToSimMemory<MM_ERASE_DONE>},
    {SIM_EV_SMS_STORAGE, ToSimMemory<MM_READ_DONE>},
    {SIM_EV_SMS_WRITE, ToSimMemory<MM_WRITE_DONE>},
    {SIM_EV_SMS_STATUS, ToSimMemory<SIM_MM_STATUS_DONE>},
    {SIM_EV_SMS_75, ToSimMemory<MM_SET_STATE>},
    {SIM_EV_SMS_7A, ToSimMemory<MM_SET_PLACES>},
    {SIM_EV_SMS_7B, ToSimMemory<SIM_MM_INDEX_RECORD>},
    {0, nullptr},
};

}  // namespace

const OocClass SMSBaseServer_Class = {&SMSBaseServer_Class, &ConnLayer_Class, kBaseEvents, 2,
                                      sizeof(SMSBaseServer), "SMSBaseServer"};
// 10 is the number of rows in kEvents without the end row, and has to change with the table.
const OocClass SMSMemoryServer_Class = {&SMSMemoryServer_Class, &SMSBaseServer_Class, kEvents, 10,
                                        sizeof(SMSMemoryServer), "SMSMemoryServer"};

void SMSMemoryServer_create(std::uint16_t object) {
    std::memset(static_cast<void*>(&g_server), 0, sizeof g_server);
    // Constructs in the static object instead of allocating; Construct receives `object` as its a2
    // and registers under it.
    ooc_new(&SMSMemoryServer_Class, &g_server, object, 0);
}

void sms_memory_server_start_detached() {
    std::memset(static_cast<void*>(&g_server), 0, sizeof g_server);
    SMSMemoryServer* s = &g_server;
    // Fills in by hand what construction would set, because ooc_new would run Construct and with
    // it the registration.
    s->base.base = ConnLayer{&SMSMemoryServer_Class, SMS_MEMORY_SERVER_OBJECT, SMS_MEMORY_RESOURCE,
                             COMMMGR_NOT_REGISTERED_INDEX};
    s->base.sim_state = kSimStateInitial;
    s->base.security_state = kSecurityStateInitial;
    *sms_memory_state() = SmsMemoryServerState{};
    // Null is recorded as the server object, so code that asks for it finds none.
    StartStore(nullptr);
}

SMSMemoryServer* sms_memory_server() { return &g_server; }
