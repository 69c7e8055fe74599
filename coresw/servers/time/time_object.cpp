// The time server's framework object and the phone's own ports.
#include <array>
#include <atomic>
#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "kavo_ports.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "time_server.h"
#include "time_srv.h"

// The terminal-control task's target state (any task may read it).
std::uint8_t mtc_target_state_get();
void time_server_phone_ports_set(const TimeServerPorts* ports);

extern const OocClass TimeServer_Class;

namespace {

struct TimeServerObject {
    ConnLayer cl;
};
TimeServerObject g_server;
// Timer handles by user number. 256 slots cover any 8-bit user, and a 0 means no timer exists, so
// start and stop skip it.
std::array<std::uint32_t, 256> g_timers{};
constexpr std::uint8_t kTimerUsers[] = {TIME_TIMER_CALIBRATION_WRITE, TIME_TIMER_MEASUREMENT, TIME_TIMER_COUNTER_RETRY,
                                        TIME_TIMER_SETTLE,            TIME_TIMER_ALARM_RETRY, TIME_TIMER_ROLLOVER,
                                        TIME_TIMER_DEFERRED_MINUTE};

// Copies the bytes into a message of the framework. The result is null when the allocation fails,
// and the senders below then drop the message.
std::uint8_t* Message(const std::uint8_t* bytes, std::uint32_t length) {
    std::uint8_t* m = CM_KMFMes_Alloc(length);
    if (m) std::memcpy(m, bytes, length);
    return m;
}

void FwTimerStart(std::uint8_t user, std::uint32_t ticks) {
    if (g_timers[user]) CM_Timer_Start(g_timers[user], ticks);
}
void FwTimerStop(std::uint8_t user) {
    if (g_timers[user]) CM_Timer_Stop(g_timers[user]);
}
void FwIndicate(const std::uint8_t* bytes, std::uint32_t length) {
    if (std::uint8_t* m = Message(bytes, length)) CM_ComMgr_SendInd(&g_server, m);
}
void FwReply(void* sender, const std::uint8_t* bytes, std::uint32_t length) {
    if (!sender) return;
    if (std::uint8_t* m = Message(bytes, length)) ConnLayer_SendResponse(sender, &g_server, m);
}
// The message is freed here only when the send reports false; after a true result it is left
// alone.
void FwSend(std::uint8_t resource, const std::uint8_t* bytes, std::uint32_t length) {
    if (std::uint8_t* m = Message(bytes, length))
        if (!CM_ComMgr_SendToResource(resource, &g_server, m)) CM_KMFMes_Free(m);
}
// A queued request outlives its message, so it holds a duplicate of the sender. Each duplicate
// needs one FwRelease.
void* FwKeep(void* sender) { return sender ? ooc_as<void>(ooc_send(sender, CL_DUPLICATE, 0, 0, 0)) : nullptr; }
void FwRelease(void* sender) {
    if (sender) ooc_send(sender, CL_RELEASE, 0, 0, 0);
}
void FwAck(int ack) { CM_ComMgr_StateAck(&g_server, ack); }
void FwFail(std::uint32_t reason) { CM_ComMgr_ActivateFail(&g_server, reason); }
std::atomic<std::uint8_t (*)()> g_startup_mode{nullptr};
std::uint8_t StartupMode() {
    // Without a query set the mode is 1, which time_server_start treats like any value other than
    // 13.
    std::uint8_t (*query)() = g_startup_mode.load();
    return query ? query() : 1;
}

const TimeServerPorts kPhonePorts = {FwTimerStart, FwTimerStop, FwIndicate, FwReply, FwSend,
                                     FwKeep,       FwRelease,   FwAck,      FwFail,  hw_misc_clock_mode_get,
                                     mtc_target_state_get, StartupMode};

// Each key is the resource in the high byte and the message id in the low byte. Handle in the
// server has a branch for 0x0A27, 0x15C0 and 0x4309; the 0 ends the list.
const std::uint16_t kSubscribed[] = {0xFFFF, 0x0A27, 0x15C0, 0x4309, 0};
const std::uint16_t* const kSubscriptions[] = {kSubscribed, nullptr};

OocWord Timer(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    time_server_timer(static_cast<std::uint8_t>(a2));
    return 0;
}

// The message is freed as soon as the server returns, so a request that has to wait must copy its
// bytes first.
OocWord MessageIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* msg = ooc_as<std::uint8_t>(a2);
    if (!msg) return 0;
    time_server_message(ooc_as<void>(a1), static_cast<std::uint16_t>(a3), msg, kmf_payload_available(msg));
    CM_KMFMes_Free(msg);
    return 0;
}

void DeleteTimers() { CM_Timer_DeleteSet(g_timers, kTimerUsers); }

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&TimeServer_Class, o, id, a1, a2, a3);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), TIME_RESOURCE);
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    // The ports go in before the construct step, because that step already asks them for the
    // terminal's target state.
    time_server_phone_ports_set(&kPhonePorts);
    time_server_construct();
    CM_Timer_CreateSet(g_timers, kTimerUsers, o);
    return ooc_ptr(o);
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The server goes first and the base class last. The unregister is skipped for an object whose
    // registration did not happen, which TimeServer_new marks in advance.
    time_server_finalise();
    DeleteTimers();
    if (g_server.cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(o);
    return ooc_send_super(&TimeServer_Class, o, id, a1, a2, a3);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    time_server_start();
    return ooc_send_super(&TimeServer_Class, o, id, a1, a2, a3);
}

OocWord Activated(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    time_server_activated();
    return ooc_send_super(&TimeServer_Class, o, id, a1, a2, a3);
}

OocWord Deactivate(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    time_server_deactivate();
    return ooc_send_super(&TimeServer_Class, o, id, a1, a2, a3);
}

// The count of 7 in TimeServer_Class is the number of handlers here without the closing zero
// entry; a new handler needs both changed.
const OocEvent kEvents[] = {{CM_TIMER_EXPIRY, Timer},    {CL_MESSAGE_IN, MessageIn}, {OOC_CONSTRUCT, Construct},
                            {OOC_FINALIZE, Finalise},    {CL_START, Start},          {CL_ACTIVATION_COMPLETE, Activated},
                            {CL_DEACTIVATE, Deactivate}, {0, nullptr}};

}  // namespace

const OocClass TimeServer_Class = {&TimeServer_Class, &ConnLayer_Class, kEvents, 7, sizeof(TimeServerObject),
                                   "TIME Server"};

void* TimeServer_new(std::uint16_t object) {
    // The object lives in static storage, so a further call would start over on the same memory.
    // The index is marked as not registered before ooc_new, so that Finalise can tell whether
    // Construct got as far as registering.
    g_server = TimeServerObject{};
    g_server.cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    void* server = ooc_new(&TimeServer_Class, &g_server, object, TIME_RESOURCE);
    if (!server || !CM_ComMgr_Record(server)) return nullptr;
    return server;
}

void TimeServer_create(std::uint16_t object) { TimeServer_new(object); }

void time_server_startup_mode_use(std::uint8_t (*query)()) { g_startup_mode.store(query); }
