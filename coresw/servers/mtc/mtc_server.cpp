// The terminal-control server "MTCServer" of CORE_HI_TASK: the requests of
// resource 0x15, the power-off query to the energy server and the orders to
// the state-control task.
#include <atomic>
#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "mon_trace.h"
#include "mtc.h"
#include "os.h"
#include "os_cpu.h"
#include "os_mem.h"
#include "pmm.h"

extern const OocClass MTCServer_Class;

namespace {

constexpr std::uint8_t kQueryGuard = 1, kOrderDelay = 2;
constexpr std::uint16_t kQueryTicks = 600;
constexpr std::uint8_t kCommon = 0xF0;

struct Srv {
    std::uint8_t state = 0, target = 0;
    std::uint8_t reason = MTC_ORDER_SWITCH, order_state = 0;
    bool busy = false, power_off_again = false;
    std::uint8_t query_result = 0, queries = 0, answers = 0;
};
Srv s;

// ---- The phone's own ports ----

struct MTCServer {
    ConnLayer cl;
};
MTCServer g_server;
void* g_requester = nullptr;
std::uint32_t g_timers[3] = {};

std::uint8_t* Message(const std::uint8_t* bytes, std::uint32_t length) {
    std::uint8_t* m = CM_KMFMes_Alloc(length);
    if (m) std::memcpy(m, bytes, length);
    return m;
}
void FwReply(const std::uint8_t* bytes, std::uint32_t length) {
    if (!g_requester) return;
    if (std::uint8_t* m = Message(bytes, length)) {
        const OocWord sent = ConnLayer_SendResponse(g_requester, &g_server, m);
        HOST_CHECK(sent == 0);
    }
}
void FwIndicate(const std::uint8_t* bytes, std::uint32_t length) {
    if (std::uint8_t* m = Message(bytes, length)) CM_ComMgr_SendInd(&g_server, m);
}
void FwEnergyQuery(const std::uint8_t* bytes, std::uint32_t length) {
    if (std::uint8_t* m = Message(bytes, length)) CM_ComMgr_SendToResource(MTC_ENERGY_RESOURCE, &g_server, m);
}
void FwOrder(std::uint8_t reason, std::uint8_t state) { mtc_ctrl_msg_send(mtc_order_block_new(reason, state)); }
void FwTimerStart(std::uint8_t user, std::uint16_t ticks) {
    if (user < 3 && g_timers[user]) CM_Timer_Start(g_timers[user], ticks);
}
void FwTimerStop(std::uint8_t user) {
    if (user < 3 && g_timers[user]) CM_Timer_Stop(g_timers[user]);
}
std::uint8_t FwModeStore(std::uint8_t mode) {
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(1));
    if (!block) return 1;
    *block = mode;
    return pmm_record_write(MTC_PMM_GROUP, 0, block, 1);
}
std::uint8_t FwModeDelete() { return pmm_record_delete(MTC_PMM_GROUP, 0); }

const MtcSrvPorts kPhonePorts = {FwReply,      FwIndicate,  FwEnergyQuery, FwOrder,
                                 FwTimerStart, FwTimerStop, FwModeStore,   FwModeDelete};
const MtcSrvPorts* g_ports = &kPhonePorts;
std::atomic<void (*)(std::uint8_t, const std::uint8_t*, std::uint32_t)> g_observer{nullptr};

// ---- Helpers ----

void Reply(std::initializer_list<std::uint8_t> bytes) {
    g_ports->reply(bytes.begin(), static_cast<std::uint32_t>(bytes.size()));
}
void Answer(std::uint8_t tid, std::uint8_t id, std::uint8_t status, std::uint8_t value = 0) {
    const std::uint8_t reply_id = static_cast<std::uint8_t>(id + 0x63);
    mon_trace(1, 0xC000D, &reply_id);
    Reply({tid, reply_id, status, value});
}
void Indicate(std::initializer_list<std::uint8_t> bytes) {
    g_ports->indicate(bytes.begin(), static_cast<std::uint32_t>(bytes.size()));
}
void NotIdentified(std::uint8_t tid, std::uint8_t id, std::uint8_t sub) {
    mon_trace_id(0xC0012);
    Reply({tid, kCommon, 0x01, id, 0, sub, 0, 0});
}

bool Switching() { return s.state != s.target; }

void EnterHook(std::uint8_t state) {
    const MtcSystem& y = mtc_system();
    switch (state) {
    case 0:
        if (y.state0_enter) y.state0_enter();
        break;
    case 4:
        sleep_forbid();
        if (y.state4_enter) y.state4_enter();
        break;
    case 5:
        sleep_forbid();
        if (y.state5_enter) y.state5_enter();
        break;
    case 6: sleep_forbid(); break;
    case 8:
        if (y.state8_enter) y.state8_enter();
        break;
    default: break;
    }
}

void LeaveHook(std::uint8_t state) {
    const MtcSystem& y = mtc_system();
    switch (state) {
    case 4:
        sleep_allow();
        if (y.state4_leave) y.state4_leave();
        break;
    case 5:
        sleep_allow();
        if (y.state5_leave) y.state5_leave();
        break;
    case 6: sleep_allow(); break;
    default: break;
    }
}

void SendOrder() {
    g_ports->timer_stop(kOrderDelay);
    Indicate({0, 0xC0, s.target, 3});
    g_ports->order(s.reason, s.order_state);
}

void Order(std::uint8_t reason, std::uint8_t state) {
    const MtcSystem& y = mtc_system();
    s.reason = reason;
    if (reason == MTC_ORDER_TIMED_SHUTDOWN) {
        s.order_state = state;
        s.busy = true;
        if (y.restore_flag_set) y.restore_flag_set(0);
        if (y.first_start_clear) y.first_start_clear();
    } else if (reason == MTC_ORDER_RESET) {
        s.busy = true;
        if (y.restore_state_set) y.restore_state_set(s.order_state == MTC_SW_RESET ? s.target : s.order_state);
        if (y.restore_flag_set) y.restore_flag_set(1);
        if (y.first_start_clear) y.first_start_clear();
        if (y.retry_counter_clear) y.retry_counter_clear();
    } else {
        s.order_state = state;
        if (state == MTC_STATE_OFF) {
            if (y.power_off_on_next_start) y.power_off_on_next_start();
        } else {
            if (y.restore_state_set) y.restore_state_set(state);
            if (y.restore_flag_set) y.restore_flag_set(1);
            if (y.first_start_clear) y.first_start_clear();
            if (mtc_transition_needs_reset(s.state, state)) {
                s.busy = true;
                s.reason = MTC_ORDER_RESET;
            }
        }
    }
    const std::uint8_t before = s.state;
    s.target = s.reason == MTC_ORDER_SWITCH ? state : 0;
    LeaveHook(before);
    EnterHook(s.target);
    SendOrder();
}

void PowerOffQuery() {
    if (s.target == MTC_STATE_OFF) return;
    if (s.busy) {
        s.power_off_again = true;
        return;
    }
    s.busy = true;
    s.query_result = 0;
    s.queries = 1;
    s.answers = 1;
    static constexpr std::uint8_t kQuery[] = {0, kCommon, 0x0C, 0};
    g_ports->energy_query(kQuery, sizeof kQuery);
    s.queries = 0;
    mon_trace_id(0xC0010);
    g_ports->timer_start(kQueryGuard, kQueryTicks);
}

void QueryAnswer(std::uint8_t answer) {
    mon_trace(1, 0xC000B, &answer);
    if (s.answers == 0) return;  // no query waits (late or foreign answer)
    switch (answer) {
    case 0: break;
    case 1:
        if (mtc_transition_allowed(s.state, 2)) s.query_result = 2;
        break;
    case 2:
        if (mtc_transition_allowed(s.state, 12)) s.query_result = 12;
        break;
    default: HOST_CHECK(answer <= 2); return;  // an answer of no meaning is dropped
    }
    if (--s.answers != 0) return;
    g_ports->timer_stop(kQueryGuard);
    if (Switching() && s.target == s.query_result) {
        s.busy = false;
        return;
    }
    Order(MTC_ORDER_SWITCH, s.query_result);
}

void SwitchTo(std::uint8_t tid, std::uint8_t wanted) {
    mon_trace(1, 0xC000C, &wanted);
    if (s.state == 0 && s.target == 1 && (wanted == 4 || wanted == 5)) {
        Answer(tid, 0x01, 0);
        mtc_reset_to_state(wanted);
        return;
    }
    if ((Switching() || s.busy) && wanted != 8) return Answer(tid, 0x01, 5);
    if (wanted == s.state) return Answer(tid, 0x01, 6);
    if (wanted != 0 && mtc_transition_allowed(s.state, wanted)) {
        Answer(tid, 0x01, 0);
        if (wanted == 8) mtc_reset_to_state(8);
        else Order(MTC_ORDER_SWITCH, wanted);
        return;
    }
    Answer(tid, 0x01, 2);
}

void SwitchDone(std::uint8_t state) {
    const MtcSystem& y = mtc_system();
    const std::uint8_t was = s.state;
    s.state = s.target = state;
    Indicate({0, 0xC0, state, 4});
    if (was == MTC_STATE_OFF) {
        if (y.first_start_clear) y.first_start_clear();
        EnterHook(state);
        mtc_state_ind_broadcast(1);
        if (y.power_up_hook) y.power_up_hook();
    }
    if (y.restore_flag_set) y.restore_flag_set(0);
    if (s.busy && state == s.query_result) s.busy = false;
    if (s.power_off_again && !s.busy) {
        s.power_off_again = false;
        PowerOffQuery();
    }
}

void Common(const std::uint8_t* p, std::uint32_t length) {
    const std::uint8_t tid = p[0];
    const std::uint8_t sub = length > 2 ? p[2] : 0;
    switch (sub) {
    case 0x01: return;
    case 0x02: {
        static constexpr char kBanner[] = "R740 terminal control server";
        std::uint8_t r[8 + sizeof kBanner] = {tid, kCommon, 0x03, 0x14, 0x02, 0x03, 0x01, 0x1C};
        std::memcpy(r + 8, kBanner, sizeof kBanner);
        mon_trace_id(0xC0011);
        g_ports->reply(r, sizeof r);
        return;
    }
    case 0x0D:
        if (length < 4) return NotIdentified(tid, kCommon, sub);
        return QueryAnswer(p[3]);
    case 0x12:
        mon_trace_id(0xC0015);
        return Reply({tid, kCommon, 0x13, 0x11, 0, 0, 0, 0});
    default: return NotIdentified(tid, kCommon, sub);
    }
}

void Request(const std::uint8_t* p) {
    const std::uint8_t tid = p[0], id = p[1], b2 = p[2], b3 = p[3];
    const MtcSystem& y = mtc_system();
    switch (id) {
    case 0x01: return SwitchTo(tid, b2);
    case 0x02: return Reply({tid, 0x65, s.state, s.target});
    case 0x03:
        if (!mtc_transition_allowed(s.target, 0) && s.target != 0) return Answer(tid, id, 1);
        Answer(tid, id, 0);
        return PowerOffQuery();
    case 0x04: {
        if (s.target == 1) return Answer(tid, id, 0);
        const std::uint8_t battery = y.battery_startup_check ? y.battery_startup_check() : 1;
        if (!Switching() && mtc_transition_allowed(s.state, 1) && battery == 1) {
            Answer(tid, id, 0);
            return Order(MTC_ORDER_SWITCH, 1);
        }
        return Answer(tid, id, 1);
    }
    case 0x05:
        if (Switching() || s.busy) return Answer(tid, id, 2);
        mtc_shutdown_time_set(static_cast<std::uint16_t>(b2 << 8 | b3));
        Answer(tid, id, 0);
        return Order(MTC_ORDER_TIMED_SHUTDOWN, 0);
    case 0x06:
        mon_trace(1, 0xC0016, &b2);
        mon_trace(1, 0xC0017, &b3);
        if (b2 == 7) {
            Answer(tid, id, 0);
            s.order_state = MTC_SW_RESET;
            return Order(MTC_ORDER_RESET, 0);
        }
        if (b2 == 8) {
            if (!mtc_transition_allowed(s.state, b3)) return Answer(tid, id, 2);
            Answer(tid, id, 0);
            s.order_state = b3;
            return Order(MTC_ORDER_RESET, 0);
        }
        if (b2 == 11) return Answer(tid, id, (b3 == 0xA1 || b3 == 0xA2) ? 0 : 1);
        return Answer(tid, id, 1);
    case 0x07:
    case 0x08:
        if (b2 == 9) id == 0x07 ? sleep_allow() : sleep_forbid();
        else if (b2 == 10) id == 0x07 ? interrupt_nest_leave() : interrupt_nest_enter();
        else return Answer(tid, id, 1);
        return Answer(tid, id, 0);
    case 0x09: {
        // Both answers are new messages with transaction 0.
        if (b2 != 1) return Reply({0, 0x6C, 1, 0});
        if (y.setting) y.setting(b3);
        Reply({0, 0x6C, 0, 0});
        const auto v = static_cast<std::uint8_t>(b2 * 16 + b3);
        return Indicate({0, 0xC1, static_cast<std::uint8_t>(v >> 4), static_cast<std::uint8_t>(v & 0x0F)});
    }
    case 0x0A:
        if (b2 == 1) mtc_watchdog_flags_set(b3);
        else if (b2 == 2) mtc_watchdog_flags_clear(b3);
        else return Answer(tid, id, 1);
        return Answer(tid, id, 0);
    case 0x0C: {
        std::uint8_t status = 1;
        if (b2 == 0x0E && b3 >= 1 && b3 <= 12) {
            status = g_ports->mode_store(b3) == 0 ? 0 : 1;
        } else if (b2 == 0x0F) {
            const std::uint8_t r = g_ports->mode_delete();
            status = (r == 0 || r == PMM_MISSING) ? 0 : 1;
        }
        return Answer(tid, id, status);
    }
    case 0x11:
        // A state of no meaning (a tool may send anything) is dropped.
        if (HOST_CHECK(b2 < MTC_SW_RESET)) SwitchDone(b2);
        return;
    default: return NotIdentified(tid, id, 0);
    }
}

// ---- Framework glue ----

OocWord MessageIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* msg = ooc_as<std::uint8_t>(a2);
    if (!msg) return 0;
    g_requester = ooc_as<void>(a1);
    mtc_srv_message(static_cast<std::uint8_t>(a3 >> 8), msg, kmf_payload_available(msg));
    g_requester = nullptr;
    CM_KMFMes_Free(msg);
    return 0;
}

OocWord Timer(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    mtc_srv_timer(static_cast<std::uint8_t>(a2));
    return 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&MTCServer_Class, o, id, a1, a2, a3);
    mon_trace_id(0xC0001);
    const std::uint16_t status = CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), MTC_SERVER_RESOURCE);
    HOST_CHECK(status != 0);
    return ooc_ptr(o);
}

void DeleteTimers() {
    for (std::uint32_t& t : g_timers)
        if (t) {
            const int deleted = CM_Timer_Delete(t);
            HOST_CHECK(deleted == 1);
            t = 0;
        }
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    mon_trace_id(0xC0002);
    DeleteTimers();
    if (g_server.cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(o);
    return ooc_send_super(&MTCServer_Class, o, id, a1, a2, a3);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    mon_trace_id(0xC0003);
    if (!g_timers[kQueryGuard]) g_timers[kQueryGuard] = CM_Timer_Create(CM_TIMER_ONESHOT, kQueryGuard, o);
    if (!g_timers[kOrderDelay]) g_timers[kOrderDelay] = CM_Timer_Create(CM_TIMER_ONESHOT, kOrderDelay, o);
    HOST_ASSERT(g_timers[kQueryGuard] && g_timers[kOrderDelay] && "MTC_Timer[0] && MTC_Timer[1]");
    mtc_srv_start();
    return ooc_send_super(&MTCServer_Class, o, id, a1, a2, a3);
}

OocWord Deactivate(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    mon_trace_id(0xC0004);
    DeleteTimers();
    return ooc_send_super(&MTCServer_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {CM_TIMER_EXPIRY, Timer}, {OOC_CONSTRUCT, Construct},
                            {OOC_FINALIZE, Finalise},   {CL_START, Start},        {CL_DEACTIVATE, Deactivate},
                            {0, nullptr}};

}  // namespace

const OocClass MTCServer_Class = {&MTCServer_Class, &ConnLayer_Class, kEvents, 6, sizeof(MTCServer), "MTCServer"};

void* mtc_srv_new(std::uint16_t object) {
    mon_trace_id(0xC0000);
    g_server = MTCServer{};
    g_server.cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    void* server = ooc_new(&MTCServer_Class, &g_server, object, MTC_SERVER_RESOURCE);
    if (!server || !CM_ComMgr_Record(server)) return nullptr;
    return server;
}

void mtc_srv_create(std::uint16_t object) { mtc_srv_new(object); }

void mtc_srv_delete() {
    DeleteTimers();
    if (g_server.cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(&g_server);
}

void mtc_srv_ports_set(const MtcSrvPorts* ports) { g_ports = ports ? ports : &kPhonePorts; }
const MtcSrvPorts& mtc_srv_phone_ports() { return kPhonePorts; }
void mtc_srv_observer_set(void (*observer)(std::uint8_t, const std::uint8_t*, std::uint32_t)) { g_observer = observer; }

void mtc_srv_start() {
    s = Srv{};
    s.state = mtc_state_get();
    s.target = mtc_target_state_get();
}

void mtc_srv_message(std::uint8_t resource, const std::uint8_t* p, std::uint32_t length) {
    if (!p || length == 0) return;
    if (auto observer = g_observer.load()) observer(resource, p, length);
    mon_trace(1, 0xC0006, &s.state);
    mon_trace(1, 0xC0007, &s.target);
    if (length >= 2 && p[1] == kCommon) {
        Common(p, length);
    } else if (resource == MTC_SERVER_RESOURCE && length == 4) {
        Request(p);
    } else {
        NotIdentified(p[0], length >= 2 ? p[1] : 0, 0);
    }
    mon_trace(1, 0xC0008, &s.state);
    mon_trace(1, 0xC0009, &s.target);
}

void mtc_srv_timer(std::uint8_t user) {
    mon_trace(1, 0xC000A, &user);
    if (user == kQueryGuard) {
        s.busy = false;
        s.power_off_again = false;
        s.answers = 0;
        Order(MTC_ORDER_SWITCH, s.query_result);
    } else if (user == kOrderDelay) {
        SendOrder();
    }
}

std::uint8_t mtc_srv_state() { return s.state; }
std::uint8_t mtc_srv_target() { return s.target; }
bool mtc_srv_busy() { return s.busy; }

