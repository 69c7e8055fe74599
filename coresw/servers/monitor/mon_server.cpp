#include "mon_server.h"

#include <algorithm>
#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "hw_board.h"
#include "kmf_msg.h"
#include "mon_ftd.h"
#include "mon_ppc.h"
#include "mon_trace.h"
#include "ooc.h"
#include "zn.h"
#include "os_hw.h"
#include "os_mem.h"

extern const OocClass MONServer_Class;

namespace {

struct MONServer {
    ConnLayer cl;
};

MONServer g_server;
MonFtdEngine g_ftd;
std::uint32_t g_config_timer = 0;
void* g_pending_proxy = nullptr;
constexpr std::uint16_t kPendingTicks = 2;
std::uint32_t g_relay_timer[2] = {};

std::uint8_t* Message(const std::vector<std::uint8_t>& bytes);

// A relay to the peer behind resource 0xD7 goes straight to the link layer.
bool RelayLinkSend(const std::vector<std::uint8_t>& payload) {
    const std::uint32_t size = (8 + static_cast<std::uint32_t>(payload.size()) + 3) & ~3u;
    std::uint8_t* m = kmf_block_alloc(size, false);
    if (!m) return false;
    std::memset(m, 0, size);
    const auto length = static_cast<std::uint16_t>(size - 6);
    const std::uint8_t header[8] = {ZN_MEDIA_CONTROL_BYTE, 0, ZN_DEV_OWN, ZN_MEDIA_CONTROL,
                                    0, 0, 0, static_cast<std::uint8_t>(MON_SERVER_OBJECT)};
    std::memcpy(m, header, sizeof header);
    std::memcpy(m + 4, &length, sizeof length);
    std::memcpy(m + 8, payload.data(), payload.size());
    if (zn_send(m) == ZN_OK) return true;
    kmf_block_free(m);
    return false;
}

bool RelayTimeSend() {
    return CM_ComMgr_SendToResource(0x19, &g_server, Message({0, 0x0A, 0, 0})) == 0;
}

void RelayTimerStart(unsigned which, std::uint16_t ticks) {
    if (g_relay_timer[which]) CM_Timer_Start(g_relay_timer[which], ticks);
}
void RelayTimerStop(unsigned which) {
    if (g_relay_timer[which]) CM_Timer_Stop(g_relay_timer[which]);
}

const MonFtdRelayOps kRelayOps = {RelayLinkSend, RelayTimeSend, RelayTimerStart, RelayTimerStop};

std::uint8_t* Message(const std::vector<std::uint8_t>& bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(m, bytes.data(), bytes.size());
    return m;
}

void Reply(void* sender, const std::vector<std::uint8_t>& bytes) {
    if (sender) ConnLayer_SendResponse(sender, &g_server, Message(bytes));
}


OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&MONServer_Class, o, id, a1, a2, a3);
    mon_trace_self(0x10001);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), MON_SERVER_RESOURCE);
    std::uint16_t count = 0;
    const MonFtdItem* items = mon_ftd_table(&count);
    mon_ftd_server_init(&g_ftd, o, items, count);
    mon_ftd_setup();
    mon_ftd_relay_init(&kRelayOps);
    for (auto& t : g_relay_timer) t = CM_Timer_Create(CM_TIMER_ONESHOT, 3, o);
    g_config_timer = CM_Timer_Create(CM_TIMER_PERIODIC, 2, o);
    if (hw_startup_flags_get() & 0x1C0) mon_heap_counters_flush();
    mon_ppc_init();
    // The tasks that hold heap blocks now, as a 51-bit set.
    std::uint8_t counts[51];
    os_heap_task_block_count(51, counts);
    std::uint8_t set[7] = {};
    bool any = false;
    for (unsigned i = 0; i < 51; ++i)
        if (counts[i]) {
            set[i >> 3] |= static_cast<std::uint8_t>(0x80 >> (i & 7));
            any = true;
        }
    if (any) mon_ppc_write(0x001D, 7, set);
    return ooc_ptr(o);
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    mon_trace_self(0x10002);
    // The smallest unused stack seen per task 0..50, in bytes up to 255.
    std::uint8_t unused[51];
    for (unsigned task = 0; task < 51; ++task)
        unused[task] = static_cast<std::uint8_t>(std::min<std::uint32_t>(os_stack_unused(static_cast<os_task_id>(task)), 255));
    mon_ppc_write(0x001E, sizeof unused, unused);
    mon_ppc_ram_save();
    mon_ftd_relay_clear(&g_ftd);
    for (auto& t : g_relay_timer) {
        if (t) CM_Timer_Delete(t);
        t = 0;
    }
    mon_ftd_server_delete(&g_ftd);
    if (g_config_timer) CM_Timer_Delete(g_config_timer);
    g_config_timer = 0;
    mon_server_pending_drop();
    if (g_pending_proxy) ooc_send0(g_pending_proxy, CL_RELEASE);
    g_pending_proxy = nullptr;
    if (g_server.cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(o);
    return ooc_send_super(&MONServer_Class, o, id, a1, a2, a3);
}

OocWord Deactivate(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    mon_trace_self(0x10003);
    mon_ftd_server_stop(&g_ftd);
    if (g_config_timer) CM_Timer_Stop(g_config_timer);
    return ooc_send_super(&MONServer_Class, o, id, a1, a2, a3);
}

OocWord TimerExpiry(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    mon_trace_self(0x10003);
    const auto handle = static_cast<std::uint32_t>(a1);
    mon_ftd_server_timer(&g_ftd, handle);
    for (unsigned which = 0; which < 2; ++which)
        if (handle && handle == g_relay_timer[which]) mon_ftd_relay_timeout(&g_ftd, which);
    if (handle != g_config_timer) return 0;
    std::vector<std::uint8_t> reply;
    if (!mon_server_change_pending()) {
        CM_Timer_Stop(g_config_timer);
        return 0;
    }
    if (!mon_server_pending_check(&reply)) return 0;  // a trace is in output: again in 2 ticks
    CM_Timer_Stop(g_config_timer);
    if (g_pending_proxy) {
        Reply(g_pending_proxy, reply);
        ooc_send0(g_pending_proxy, CL_RELEASE);
        g_pending_proxy = nullptr;
    }
    return 0;
}

OocWord MessageIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    void* sender = ooc_as<void>(a1);
    auto* msg = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t length = kmf_payload_available(msg);
    if (key == 0x38F0 && length >= 3 && (msg[2] == 4 || msg[2] == 8)) {
        if (msg[2] == 4) {
            if (!mon_ftd_relay_data(&g_ftd, msg, length, sender)) mon_ftd_data_req(&g_ftd, msg, length, sender);
        } else if (!mon_ftd_relay_stop(&g_ftd, msg, length, sender)) {
            mon_ftd_data_ind_req(&g_ftd, msg, length, sender);
        }
        CM_KMFMes_Free(msg);
        return 0;
    }
    if ((key >> 8) != MON_SERVER_RESOURCE) {
        // Answers of the field-test relays' peers.
        mon_ftd_relay_answer(&g_ftd, key, msg, length);
        CM_KMFMes_Free(msg);
        return 0;
    }
    const MonReply reply = mon_server_message(key, msg, length);
    if (reply.kind == MonReplyKind::now) {
        Reply(sender, reply.bytes);
    } else if (reply.kind == MonReplyKind::pending) {
        g_pending_proxy = sender ? reinterpret_cast<void*>(ooc_send0(sender, CL_DUPLICATE)) : nullptr;
        CM_Timer_Start(g_config_timer, kPendingTicks);
    }
    CM_KMFMes_Free(msg);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},   {OOC_FINALIZE, Finalise},         {CL_MESSAGE_IN, MessageIn},
    {CM_TIMER_EXPIRY, TimerExpiry}, {CL_DEACTIVATE, Deactivate}, {0, nullptr},
};

}  // namespace

const OocClass MONServer_Class = {&MONServer_Class, &ConnLayer_Class, kEvents, 5, sizeof(MONServer), "MONServer"};

void MONServer_create(std::uint16_t object) {
    mon_trace_self(0x10000);
    void* server = ooc_new(&MONServer_Class, &g_server, object, MON_SERVER_RESOURCE);
    if (server && CM_ComMgr_Record(server)) CM_ComMgr_SetReady(server);
}
