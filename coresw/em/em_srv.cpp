// The energy management server and the ENERGY task.
#include "em_srv.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "mon_trace.h"
#include "mtc.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_taskloop.h"
#include "cm_timer.h"
#include "em_adc.h"
#include "em_align.h"
#include "em_battery.h"
#include "em_bytes.h"
#include "em_charger.h"
#include "em_charging.h"
#include "em_event.h"
#include "em_ftd.h"
#include "em_monitor.h"
#include "em_psm.h"
#include "em_srv_request.h"
#include "em_start.h"
#include "em_trace.h"
#include "hw_board.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "os.h"
#include "os_mem.h"

namespace {

constexpr std::uint8_t kMtcResource = 0x15;
constexpr std::uint8_t kMonResource = 0x38;
constexpr std::uint16_t kKeyStateChangeResp = 0x1564;
constexpr std::uint16_t kKeyPowerOffResp = 0x1566;
constexpr std::uint16_t kKeyMtcStateInd = 0x15C0;
constexpr std::uint16_t kKeyMonAnnounce = 0x380F;

struct EmServer {
    ConnLayer cl;
};
EmServer g_server;

// Server-wide state besides the ConnLayer part.
struct ServerState {
    void* monitor_proxy = nullptr;
    zn_address align_client = 0;
    MonFtdEngine ftd;
};
ServerState g_state;

std::atomic<std::uint8_t (*)()> g_mode_source{nullptr};

// ---- Event blocks ----

// {kind 1, release flag, 16-bit code in host order}.
struct EventBlock {
    std::uint8_t kind;
    std::uint8_t release;
    std::uint16_t code;
};
static_assert(sizeof(EventBlock) == 4);

EventBlock g_static_blocks[] = {{1, 0, 165}, {1, 0, 166}, {1, 0, 171}, {1, 0, EM_EVENT_VBAT_TX_READY}};

EventBlock* static_block(SimWord word) {
    for (EventBlock& b : g_static_blocks)
        if (reinterpret_cast<SimWord>(&b) == word) return &b;
    return nullptr;
}

void post(std::uint16_t code, bool is_static) {
    SimWord word = 0;
    if (is_static) {
        for (EventBlock& b : g_static_blocks)
            if (b.code == code) word = reinterpret_cast<SimWord>(&b);
    }
    if (!word) {
        auto* block = static_cast<EventBlock*>(os_block_alloc(sizeof(EventBlock)));
        *block = {1, 1, code};
        word = reinterpret_cast<SimWord>(block);
    }
    if (!os_msg_send_no_wait(EM_TASK, word)) {
        // The ENERGY task's queue is full: nothing can run as it should.
        em_trace_value(EM_TRACE_DISPATCH | 0xFF, code);
        hw_reset_generate(13);
    }
}

void dispatch(std::uint16_t code) {
    em_trace_value(EM_TRACE_DISPATCH | 0x01, code);
    em_event_dispatch(code);
}

// ---- Sending ----

std::uint8_t* message(std::initializer_list<std::uint8_t> bytes, std::size_t extra = 0) {
    std::uint8_t* msg = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size() + extra));
    std::memcpy(msg, bytes.begin(), bytes.size());
    return msg;
}

std::uint8_t* message(const std::vector<std::uint8_t>& bytes) {
    std::uint8_t* msg = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(msg, bytes.data(), bytes.size());
    return msg;
}

void mon_report(std::uint16_t code, std::uint8_t length, std::uint8_t type, const std::uint8_t* data) {
    const std::uint8_t route = g_state.monitor_proxy ? 0x61 : 0x60;
    // 8 or 12 bytes: the header, the code, the length and type, the data.
    std::uint8_t* msg = CM_KMFMes_Alloc(static_cast<std::uint32_t>(4 + length));
    msg[0] = 0;
    msg[1] = 0x0E;
    msg[2] = route;
    msg[3] = 1;
    em_put16(msg + 4, code);
    msg[6] = length;
    msg[7] = type;
    if (length > 4) std::memcpy(msg + 8, data, length - 4);
    em_trace_value(EM_TRACE_MONITOR_REPORT | 0x01, code);
    if (g_state.monitor_proxy) ConnLayer_SendWithResource(g_state.monitor_proxy, &g_server, kMonResource, msg);
    else CM_ComMgr_SendToResource(kMonResource, &g_server, msg);
}

void state_ind_subblocks(std::uint16_t mask, std::vector<std::uint8_t>* out) {
    auto add = [out](std::uint8_t id, std::uint8_t a, std::uint8_t b) { out->insert(out->end(), {id, 4, a, b}); };
    if (mask & 1) add(0, em_charger_status(), 0);
    if (mask & 4) {
        add(19, em_charging_indicator(), 0);
        add(20, em_charging_state(), 0);
    }
    if (mask & 8) {
        add(22, EM_BARS, em_monitor_get().bars);
        add(21, em_monitor_battery_status(), 0);
    }
    if (mask & 16) add(21, em_monitor_battery_status(), 0);
}

// ---- Message in ----

std::uint8_t sender_low_byte(void* sender) {
    return sender ? static_cast<std::uint8_t>(static_cast<ConnLayer*>(sender)->object) : 0;
}

void reply(void* sender, std::uint8_t* msg) {
    if (sender && sender_low_byte(sender) != 0) ConnLayer_SendResponse(sender, &g_server, msg);
    else CM_KMFMes_Free(msg);
}

void request(void* sender, std::uint8_t* msg, std::uint32_t length) {
    if (length >= 3 && msg[1] == 0xF0 && (msg[2] == 4 || msg[2] == 8)) {
        if (msg[2] == 4) mon_ftd_data_req(&g_state.ftd, msg, length, sender);
        else mon_ftd_data_ind_req(&g_state.ftd, msg, length, sender);
        return;
    }
    if (length >= 2 && msg[1] == 0x28 && sender) {
        // The results of a sequence go to the client that started it.
        g_state.align_client = static_cast<zn_address>(ooc_send0(sender, CL_ADDRESS));
    }
    std::vector<std::uint8_t> response;
    if (em_srv_request(msg, length, &response)) reply(sender, message(response));
}

OocWord MessageIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    void* sender = ooc_as<void>(a1);
    auto* msg = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t length = kmf_payload_available(msg);
    em_trace_value(EM_TRACE_DISPATCH | 0x09, key);
    // Terminal control and the monitor server are objects of this phone:
    // their answers and announcements from another device are dropped (one
    // could make the server ask for a power-off, or take its reports).
    const std::uint8_t resource = static_cast<std::uint8_t>(key >> 8);
    if ((resource == kMtcResource || resource == kMonResource) && !(sender && ConnLayer_IsLocal(sender))) {
        CM_KMFMes_Free(msg);
        return 0;
    }
    switch (key) {
        case kKeyStateChangeResp:
            if (length >= 3 && msg[2] == 5) em_srv_state_change_req_send();
            break;
        case kKeyPowerOffResp:
            if (length >= 3 && msg[2] == 1) em_srv_power_off_req_send();
            break;
        case kKeyMtcStateInd:
            if (length >= 4 && msg[3] == 4) em_charging_mtc_state(msg[2]);
            break;
        case kKeyMonAnnounce:
            if (!g_state.monitor_proxy && sender)
                g_state.monitor_proxy = reinterpret_cast<void*>(ooc_send0(sender, CL_DUPLICATE));
            break;
        default:
            if ((key >> 8) == EM_SRV_RESOURCE) request(sender, msg, length);
            break;
    }
    CM_KMFMes_Free(msg);
    return 0;
}

// ---- Links of the core ----

const em_monitor_link kMonitorLink = {
    em_srv_state_ind_send,
    em_srv_voltage_ind_send,
    em_srv_mon_event_send,
    [] { em_srv_mon_event_send_fixed(41); },
    em_srv_power_off_req_send,
    mtc_target_state_get,
    em_srv_warm_start,
    em_charging_vbat_update,
    em_charging_net_charge_get,
};

const em_charge_link kChargeLink = {
    em_srv_state_ind_send,
    em_srv_mon_event_send,
    em_srv_mon_event_send_fixed,
    em_srv_mon_event_send_value,
    em_srv_power_off_req_send,
    mtc_target_state_get,
    [](bool active) { em_monitor_charge_phase(active ? EM_PHASE_CHARGER : EM_PHASE_NONE); },
    [] { em_monitor_charge_phase(EM_PHASE_FULL); },
};

const em_psm_charging_link kPsmLink = {
    em_charging_topup_limit,
    [] { return em_battery_get().capacity; },
    [] {
        return static_cast<std::int16_t>(static_cast<std::int32_t>(em_charging_current()) * em_charging_duty() / 255);
    },
    em_charging_consumed_limit,
};

const em_align_link kAlignLink = {
    mtc_state_get,
    [](const std::uint8_t* request) -> std::uint8_t { return em_charging_control(request) ? 1 : 2; },
    em_srv_align_result_send,
};

// ---- Lifecycle ----

// Indication keys: the list opens with 0xFFFF.
const std::uint16_t kSubscribed[] = {0xFFFF, kKeyMtcStateInd, 0};
const std::uint16_t* const kSubscriptions[] = {kSubscribed, nullptr};

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&EM_SrvMgr_c_Class, o, id, a1, a2, a3);
    em_trace(EM_TRACE_SERVER | 0x01);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), EM_SRV_RESOURCE);
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    mon_ftd_server_init(&g_state.ftd, o, em_ftd_engine_items(), em_ftd_item_count());
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    em_trace(EM_TRACE_SERVER | 0x02);
    em_monitor_link_set(&kMonitorLink);
    em_charge_link_set(&kChargeLink);
    em_psm_charging_link_set(&kPsmLink);
    em_align_link_set(&kAlignLink);
    em_temperature_indication_hook(em_srv_temperature_ind_send);
    em_temperature_consumers_hook(em_psm_mask);

    em_vbat_tx_init();
    em_records_first_start_check();
    em_psm_init();
    em_monitor_init();
    const bool full = !em_srv_warm_start() || em_charging_state() == EM_CHA_CDI;
    em_charging_init(full);
    em_charger_init(full);
    em_srv_start_marker_set(EM_START_MARKER_DONE);
    em_temperature_init();
    return ooc_send_super(&EM_SrvMgr_c_Class, o, id, a1, a2, a3);
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    if (g_server.cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(o);
    mon_ftd_server_delete(&g_state.ftd);
    if (g_state.monitor_proxy) ooc_send0(g_state.monitor_proxy, CL_RELEASE);
    g_state.monitor_proxy = nullptr;
    return ooc_send_super(&EM_SrvMgr_c_Class, o, id, a1, a2, a3);
}

OocWord TimerExpiry(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    mon_ftd_server_timer(&g_state.ftd, static_cast<std::uint32_t>(a1));
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {CL_START, Start},         {CL_MESSAGE_IN, MessageIn},
    {OOC_FINALIZE, Finalise},   {CM_TIMER_EXPIRY, TimerExpiry}, {0, nullptr},
};

// ---- The task ----

const CM_StartEntry kStart[] = {{EM_SRV_OBJECT, 0, em_srv_create}, {0, 0, nullptr}};
CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[1];
std::uint16_t g_numbers[] = {0};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kStart, g_numbers, "CM_ENERGY", 1, 0, 11};
const CM_TimerPair kTimers[] = {{ENERGY_CM_TIMER_1, 1}};

int TaskTimer(std::uint16_t os_timer) {
    if (os_timer == ENERGY_CM_TIMER_1) return 0;
    dispatch(os_timer);
    return 1;
}

int TaskEvent(CM_SimpleEvent* e) {
    auto* block = reinterpret_cast<EventBlock*>(e);
    dispatch(block->code);
    return block->release ? 0 : 1;
}

}  // namespace

const OocClass EM_SrvMgr_c_Class = {&EM_SrvMgr_c_Class, &ConnLayer_Class, kEvents, 5, sizeof(EmServer),
                                    "EM_SrvMgr_c"};

void em_srv_create(std::uint16_t object) {
    if (g_server.cl.cls && g_server.cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) return;
    g_state = ServerState{};
    ooc_new(&EM_SrvMgr_c_Class, &g_server, object, EM_SRV_RESOURCE);
}

void* em_srv_instance() { return &g_server; }

void ENERGY_TASK_entry() {
    static const CM_TaskLoopConfig config = {&kInstance, kTimers, 1, TaskTimer, TaskEvent, nullptr};
    CM_TaskLoop_Init(config);
    em_event_poster_set(post);
    for (;;) {
        const SimWord word = os_msg_receive();
        // Static blocks are no memory blocks: they come from interrupt
        // callbacks and stay where they are.
        if (EventBlock* b = static_block(word)) {
            dispatch(b->code);
            continue;
        }
        if (word >= CM_TIMER_WORD_FIRST && word <= CM_TIMER_WORD_LAST && word != CM_TIMER_WORD_FIRST + ENERGY_CM_TIMER_1) {
            dispatch(static_cast<std::uint16_t>(word - CM_TIMER_WORD_FIRST));
            continue;
        }
        CM_TaskLoop_Handle(config, word);
    }
}

void em_srv_startup_mode_source_set(std::uint8_t (*mode)()) { g_mode_source.store(mode); }

bool em_srv_warm_start() {
    std::uint8_t (*source)() = g_mode_source.load();
    return em_warm_start(source ? source() : 0, em_srv_start_marker());
}

void em_srv_state_ind_send(std::uint16_t mask) {
    std::vector<std::uint8_t> subs;
    state_ind_subblocks(mask, &subs);
    std::vector<std::uint8_t> bytes = {0, 0x21, static_cast<std::uint8_t>(mask >> 8), static_cast<std::uint8_t>(mask),
                                       0, 0, 0, static_cast<std::uint8_t>(subs.size() / 4)};
    bytes.insert(bytes.end(), subs.begin(), subs.end());
    em_trace_value(EM_TRACE_INDICATION | 0x21, mask);
    CM_ComMgr_SendInd(&g_server, message(bytes));
}

void em_srv_voltage_ind_send(std::uint16_t mv) {
    em_trace_value(EM_TRACE_INDICATION | 0x0E, mv);
    CM_ComMgr_SendInd(&g_server, message({0, 0x0E, static_cast<std::uint8_t>(mv >> 8), static_cast<std::uint8_t>(mv),
                                          0, 0, 0, 0}));
}

void em_srv_temperature_ind_send(std::uint16_t kelvin) {
    std::uint8_t* msg = message({0, 0x2C, static_cast<std::uint8_t>(em_temperature_invalid() ? 1 : 0), 0}, 4);
    em_put32(msg + 4, kelvin);
    em_trace_value(EM_TRACE_INDICATION | 0x2C, kelvin);
    CM_ComMgr_SendInd(&g_server, msg);
}

void em_srv_power_off_req_send() {
    em_trace(EM_TRACE_SERVER | 0x03);
    CM_ComMgr_SendToResource(kMtcResource, &g_server, message({0, 0x03, 0, 0}));
}

void em_srv_state_change_req_send() {
    em_trace(EM_TRACE_SERVER | 0x04);
    CM_ComMgr_SendToResource(kMtcResource, &g_server, message({0, 0x01, 2, 0}));
}

void em_srv_mon_event_send(std::uint16_t code) { mon_report(code, 4, 1, nullptr); }

void em_srv_mon_event_send_value(std::uint16_t code, std::uint16_t value) {
    std::uint8_t data[4] = {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value), 0, 0};
    mon_report(code, 8, 2, data);
}

void em_srv_mon_event_send_fixed(std::uint16_t code) {
    static const std::uint8_t kLast[4] = {0, 0, 0, 1};
    static const std::uint8_t kSecond[4] = {0, 1, 0, 0};
    mon_report(code, 8, 0, code == 39 ? kLast : kSecond);
}

void em_srv_align_result_send(const std::uint8_t* bytes, std::size_t length) {
    std::uint8_t* msg = CM_KMFMes_Alloc(static_cast<std::uint32_t>(length));
    std::memcpy(msg, bytes, length);
    CM_ComMgr_SendToAddress(g_state.align_client, &g_server, EM_SRV_RESOURCE, msg);
}
