// The info server's framework object and the phone's own ports.
#include <array>
#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "info_server.h"
#include "kavo_ports.h"
#include "kmf_msg.h"
#include "mon_ftd.h"
#include "ooc.h"

extern const OocClass Info_SrvMgr_Class;

namespace {

constexpr std::uint8_t kQueueTimerUsers[] = {2, 3, 4, 5, 6};
static_assert(std::size(kQueueTimerUsers) == INFO_QUEUE_SIZE);

struct InfoServerObject {
    ConnLayer cl;
};
InfoServerObject g_server;
MonFtdEngine g_engine;
std::array<std::uint32_t, 8> g_timers{};

std::uint8_t* Message(const std::uint8_t* bytes, std::uint32_t length) {
    std::uint8_t* m = CM_KMFMes_Alloc(length);
    if (m) std::memcpy(m, bytes, length);
    return m;
}

void FwReply(void* to, const std::uint8_t* bytes, std::uint32_t length) {
    if (!to) return;
    if (std::uint8_t* m = Message(bytes, length)) ConnLayer_SendResponse(to, &g_server, m);
}
void FwIndicate(const std::uint8_t* bytes, std::uint32_t length) {
    if (std::uint8_t* m = Message(bytes, length)) CM_ComMgr_SendIndWithResource(&g_server, INFO_SERVER_RESOURCE, m);
}
int FwSend(std::uint8_t resource, const std::uint8_t* bytes, std::uint32_t length) {
    std::uint8_t* m = Message(bytes, length);
    if (!m) return -1;
    return CM_ComMgr_SendToResource(resource, &g_server, m);
}
void* FwKeep(void* proxy) { return proxy ? reinterpret_cast<void*>(ooc_send0(proxy, CL_DUPLICATE)) : nullptr; }
void FwRelease(void* proxy) {
    if (proxy) ooc_send0(proxy, CL_RELEASE);
}
void FwTimerStart(std::uint8_t user, std::uint16_t ticks) {
    if (user < g_timers.size() && g_timers[user]) CM_Timer_Start(g_timers[user], ticks);
}
void FwTimerStop(std::uint8_t user) {
    if (user < g_timers.size() && g_timers[user]) CM_Timer_Stop(g_timers[user]);
}

const InfoServerPorts kPhonePorts = {FwReply,      FwIndicate,  FwSend, FwKeep, FwRelease,
                                     FwTimerStart, FwTimerStop, hw_misc_clock_mode_get};

void DeleteTimers() { CM_Timer_DeleteSet(g_timers, kQueueTimerUsers); }

OocWord Timer(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const auto user = static_cast<std::uint8_t>(a2);
    if (user == INFO_TIMER_FTD) mon_ftd_server_timer(&g_engine, static_cast<std::uint32_t>(a1));
    else info_server_queue_timer(user);
    return 0;
}

OocWord MessageIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* msg = ooc_as<std::uint8_t>(a2);
    if (!msg) return 0;
    info_server_message(ooc_as<void>(a1), static_cast<std::uint16_t>(a3), msg, kmf_payload_available(msg));
    CM_KMFMes_Free(msg);
    return 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&Info_SrvMgr_Class, o, id, a1, a2, a3);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), INFO_SERVER_RESOURCE);
    info_server_ports_set(&kPhonePorts);
    std::uint16_t count = 0;
    const MonFtdItem* items = info_ftd_items(&count);
    g_engine = MonFtdEngine{};
    mon_ftd_server_init(&g_engine, o, items, count);
    CM_Timer_CreateSet(g_timers, kQueueTimerUsers, o);
    info_server_construct(&g_engine);
    return ooc_ptr(o);
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    if (g_server.cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(o);
    info_server_finalise();
    mon_ftd_server_delete(&g_engine);
    DeleteTimers();
    return ooc_send_super(&Info_SrvMgr_Class, o, id, a1, a2, a3);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    info_server_start();
    return ooc_send_super(&Info_SrvMgr_Class, o, id, a1, a2, a3);
}

OocWord Deactivate(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    info_server_deactivate();
    return ooc_send_super(&Info_SrvMgr_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {{CM_TIMER_EXPIRY, Timer}, {CL_MESSAGE_IN, MessageIn}, {OOC_CONSTRUCT, Construct},
                            {OOC_FINALIZE, Finalise}, {CL_START, Start},          {CL_DEACTIVATE, Deactivate},
                            {0, nullptr}};

}  // namespace

const OocClass Info_SrvMgr_Class = {&Info_SrvMgr_Class, &ConnLayer_Class, kEvents, 6, sizeof(InfoServerObject),
                                    "Info_SrvMgr_c"};

void* Info_SrvMgr_new(std::uint16_t object) {
    g_server = InfoServerObject{};
    g_server.cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    void* server = ooc_new(&Info_SrvMgr_Class, &g_server, object, INFO_SERVER_RESOURCE);
    if (!server || !CM_ComMgr_Record(server)) return nullptr;
    CM_ComMgr_SetReady(server);
    return server;
}

void Info_SrvMgr_create(std::uint16_t object) { Info_SrvMgr_new(object); }

void Info_SrvMgr_delete() {
    info_server_finalise();
    mon_ftd_server_delete(&g_engine);
    DeleteTimers();
    if (g_server.cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(&g_server);
}
