// The field-test engine in a framework server object.
#include <cstring>

#include "cm_connlayer.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "mon_ftd.h"
#include "ooc.h"

namespace {

// Copies the payload into a framework message, as the vector belongs to the caller. Without a
// proxy nothing is sent.
void Send(MonFtdEngine* e, void* proxy, const std::vector<std::uint8_t>& bytes) {
    if (!proxy) return;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(m, bytes.data(), bytes.size());
    ConnLayer_SendResponse(proxy, e->server, m);
}

// Each duplicate made here needs one Release.
void* Keep(MonFtdEngine*, void* proxy) {
    return proxy ? reinterpret_cast<void*>(ooc_send0(proxy, CL_DUPLICATE)) : nullptr;
}

void Release(MonFtdEngine*, void* proxy) {
    if (proxy) ooc_send0(proxy, CL_RELEASE);
}

// Two proxies of one requester name the same link address.
bool Same(MonFtdEngine*, void* a, void* b) {
    return a == b || (a && b && ooc_send0(a, CL_ADDRESS) == ooc_send0(b, CL_ADDRESS));
}

void TimerStart(MonFtdEngine* e, std::uint16_t ticks) { CM_Timer_Start(e->timer, ticks); }
void TimerStop(MonFtdEngine* e) { CM_Timer_Stop(e->timer); }
std::uint16_t TimerRemaining(MonFtdEngine* e) { return static_cast<std::uint16_t>(CM_Timer_Remaining(e->timer)); }

// Filled by position, so the order must match the fields of MonFtdOps.
const MonFtdOps kFrameworkOps = {Send, Keep, Release, Same, TimerStart, TimerStop, TimerRemaining};

}  // namespace

void mon_ftd_server_init(MonFtdEngine* e, void* server, const MonFtdItem* items, std::uint16_t count) {
    // mon_ftd_init leaves server and timer alone. The timer is one-shot; the engine starts it
    // again for each pass.
    mon_ftd_init(e, items, count, &kFrameworkOps);
    e->server = server;
    e->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 1, server);
}

// Expiries with another handle are ignored, and so is any once the engine's handle is 0.
void mon_ftd_server_timer(MonFtdEngine* e, std::uint32_t handle) {
    if (e->timer && handle == e->timer) mon_ftd_timer_expired(e);
}

// The list and the subscribers stay; only the timer halts.
void mon_ftd_server_stop(MonFtdEngine* e) {
    if (e->timer) CM_Timer_Stop(e->timer);
}

void mon_ftd_server_delete(MonFtdEngine* e) {
    mon_ftd_clear(e);
    if (e->timer) CM_Timer_Delete(e->timer);
    // Keeps a late expiry or a second call from using the deleted timer.
    e->timer = 0;
}
