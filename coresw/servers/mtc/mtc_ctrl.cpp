// The state-control task: the phone's power state, the start-up groups of
// each state, the watchdog and the end of the phone's life.
#include <atomic>
#include <cstring>

#include "cm_group.h"
#include "host/fatal.h"
#include "hw_board.h"
#include "hw_delay.h"
#include "hw_flash.h"
#include "hw_light.h"
#include "MdiKeepalive.h"
#include "kmf_msg.h"
#include "mon_trace.h"
#include "mtc.h"
#include "os.h"
#include "os_mem.h"
#include "pmm.h"
#include "zn.h"

namespace {

constexpr std::uint16_t kEnd = 0xFFFF;
constexpr SimWord kStartValue = 177;
constexpr std::size_t kBlockSize = 12;
constexpr std::size_t kIdAt = KMF_HEADER_SIZE + 1, kStateAt = KMF_HEADER_SIZE + 2, kLastAt = KMF_HEADER_SIZE + 3;

// ---- Tables ----

const std::uint16_t kList1[] = {1,  2,  3,  4,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                                19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 31, 32, 29, 30, 38, kEnd};
const std::uint16_t kList2[] = {1, 2, 3, 20, 21, 31, 33, 34, kEnd};
const std::uint16_t kList3[] = {1, 2, 3, 20, 21, 31, 33, 35, 36, 37, kEnd};
const std::uint16_t kList4[] = {1, 2, 3, 4, 20, 21, 31, 32, 33, kEnd};
const std::uint16_t kList5[] = {1, 2, 3, 4, 20, 21, 31, kEnd};
const std::uint16_t kList6[] = {20, 31, kEnd};
const std::uint16_t kList7[] = {0, 1, 2, 3, 4, 20, 31, kEnd};
const std::uint16_t kList8[] = {1, 20, 31, kEnd};
const std::uint16_t kList9[] = {20, 21, 31, kEnd};
const std::uint16_t kList10[] = {20, 31, kEnd};
const std::uint16_t kList11[] = {20, 31, kEnd};
const std::uint16_t kList12[] = {21, kEnd};
const std::uint16_t* const kPhoneLists[MTC_STATE_COUNT] = {kList1, kList1, kList2, kList3,  kList4,  kList5, kList6,
                                                      kList7, kList8, kList9, kList10, kList11, kList12};

std::atomic<const std::uint16_t* const*> g_lists{kPhoneLists};
const std::uint16_t kNoList[] = {kEnd};
const std::uint16_t* List(std::uint8_t state) {
    const std::uint16_t* list = g_lists.load()[state];
    return list ? list : kNoList;
}
std::atomic<void (*)()> g_alive_observer{nullptr};

constexpr std::uint16_t B(int n) { return static_cast<std::uint16_t>(1u << n); }
const std::uint16_t kAllowed[MTC_STATE_COUNT] = {
    static_cast<std::uint16_t>(B(1) | B(2) | B(3) | B(4) | B(5) | B(6) | B(7) | B(8)),
    static_cast<std::uint16_t>(B(0) | B(2) | B(4) | B(5) | B(7) | B(8)),
    static_cast<std::uint16_t>(B(0) | B(1) | B(3) | B(8)),
    static_cast<std::uint16_t>(B(0) | B(1) | B(2) | B(8)),
    static_cast<std::uint16_t>(B(0) | B(1) | B(5)),
    static_cast<std::uint16_t>(B(0) | B(1) | B(4)),
    B(0),
    static_cast<std::uint16_t>(B(0) | B(1) | B(5)),
    B(0), B(0), B(0), B(0), B(0)};
const std::uint16_t kThroughReset[MTC_STATE_COUNT] = {
    0,
    static_cast<std::uint16_t>(B(2) | B(4) | B(5) | B(7) | B(8)),
    static_cast<std::uint16_t>(B(1) | B(3) | B(8)),
    static_cast<std::uint16_t>(B(1) | B(2) | B(8)),
    static_cast<std::uint16_t>(B(1) | B(5)),
    static_cast<std::uint16_t>(B(1) | B(4) | B(7)),
    0,
    static_cast<std::uint16_t>(B(1) | B(5)),
    0, 0, 0, 0, 0};

// ---- The task's data ----

struct Data {
    std::uint8_t order_state = 0;
    CM_Group* groups[CM_GROUP_COUNT] = {};
    const std::uint16_t* current = kList1;
    const std::uint16_t* next = kList1;
    int index = 0;
    std::uint32_t result = 0;
    int failed_group = -1;
    std::uint8_t kept_reason = 0, kept_state = 0;
    std::uint16_t shutdown_word = 0;
    zn_address server = 0;
    std::uint8_t flags = 0x0F;
    std::uint8_t keep_alive = 0, id_backup = 0, stability = 0;
    std::uint8_t* block = nullptr;
};
Data d;
// Until the task's start-up sets both to 0, tasks that start before it read
// the normal state.
std::atomic<std::uint8_t> g_state{1};
std::atomic<std::uint8_t> g_target{1};
std::atomic<std::uint8_t> g_last{0};
std::atomic<std::uint8_t> g_idle{0};

const MtcSystem kNoSystem{};
std::atomic<const MtcSystem*> g_system{&kNoSystem};
const MtcSystem& Sys() { return *g_system.load(); }

// ---- The phone's own ports ----

CM_Group* GroupCreate(std::uint16_t id) { return CM_Group_Create(nullptr, id); }
void FailureInfo(CM_Group* g, std::uint16_t* object, std::uint32_t* reason) {
    const CM_GroupFailure* f = CM_Group_FailureInfo(g);
    *object = f ? f->object : 0;
    *reason = f ? f->reason : 0;
}
void TimerStart(std::uint16_t id, std::uint16_t ticks) { os_timer_start(id, ticks); }
void TimerStop(std::uint16_t id) { os_timer_stop(id); }
void Reset(std::uint8_t reason) { hw_reset_generate(reason); }
void DspKeepAlive();
void HeapReport() {
    if (Sys().heap_report) Sys().heap_report();
}
void IdBackup() {
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(HW_PMM_ID_BLOCK_SIZE));
    if (!block) return;
    hw_pmm_id_block_read(block);
    pmm_record_write(MTC_ID_BACKUP_GROUP, 0, block, HW_PMM_ID_BLOCK_SIZE);
}
void FlagsStore(std::uint8_t flags) {
    if (flags == 0) {
        pmm_record_delete(MTC_PMM_GROUP, 1);
        return;
    }
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(1));
    if (!block) return;
    *block = flags;
    pmm_record_write(MTC_PMM_GROUP, 1, block, 1);
}
void DeepSleep() {
    hw_light_ratio_set(0);
    hw_light_pwm_set(0);
    hw_sleep_enter(1);
}
std::uint16_t ServerAddress() {
    zn_routing_entry* t = zn_routing_table_get(MTC_SERVER_RESOURCE);
    if (!t) return 0;
    std::uint16_t address = 0;
    if (t[0].function == ZN_MTC) {
        HOST_ASSERT(t[1].function == 0xFF);
        address = zn_address_make(t[0].device, t[0].object);
    }
    os_block_dealloc(t);
    return address;
}

const MtcCtrlPorts kPhonePorts = {GroupCreate,   CM_Group_Activate, CM_Group_Deactivate, CM_Group_Delete,
                                  FailureInfo,   TimerStart,        TimerStop,           zn_send,
                                  Reset,         pmm_flush_request, HeapReport,
                                  mtc_hw_shutdown_set, mtc_hw_control_release, DspKeepAlive,
                                  IdBackup,      FlagsStore,        DeepSleep,           ServerAddress};
std::atomic<const MtcCtrlPorts*> g_ports{&kPhonePorts};
const MtcCtrlPorts& P() { return *g_ports.load(); }

void Trace8(mon_trace_id_t id, std::uint8_t v) { mon_trace(1, id, &v); }

std::uint16_t ListSize(const std::uint16_t* list) {
    std::uint16_t n = 0;
    while (list[n] != kEnd) ++n;
    return n;
}

bool Contains(const std::uint16_t* list, int upto, std::uint16_t id) {
    for (int i = 0; i <= upto; ++i)
        if (list[i] == id) return true;
    return false;
}

// The server's address, asked again while it is not known: the server is a
// member of the basic group and may register only with the first switch.
zn_address Server() {
    if (d.server == 0) d.server = P().server_address ? P().server_address() : 0;
    return d.server;
}

// ---- Groups ----

bool GroupStart(std::uint16_t id) {
    const char* name = CM_Group_Name(id);
    mon_trace(name ? static_cast<std::uint32_t>(std::strlen(name)) : 0, 0xD0000, name);
    mon_trace_id(0xD0001);
    if (id < CM_GROUP_COUNT && !d.groups[id]) {
        CM_Group* g = P().group_create(id);
        mon_trace_id(0xD0002);
        d.groups[id] = g;
        d.result = g ? static_cast<std::uint32_t>(P().group_activate(g)) : 1;
        if (d.result == 1) d.failed_group = id;
    }
    Trace8(0xD0003, static_cast<std::uint8_t>(d.result));
    return d.result == 0;
}

bool GroupStop(std::uint16_t id) {
    const char* name = CM_Group_Name(id);
    mon_trace(name ? static_cast<std::uint32_t>(std::strlen(name)) : 0, 0xD0004, name);
    mon_trace_id(0xD0005);
    if (id < CM_GROUP_COUNT && d.groups[id]) {
        CM_Group* g = d.groups[id];
        P().group_deactivate(g);
        mon_trace_id(0xD0006);
        d.result = static_cast<std::uint32_t>(P().group_delete(g));
        d.groups[id] = nullptr;
    }
    Trace8(0xD0007, static_cast<std::uint8_t>(d.result));
    return d.result == 0;
}

void StopDownFrom(const std::uint16_t* list, int from) {
    for (int i = from; i >= 0; --i) GroupStop(list[i]);
}

void GoingDown() {
    P().heap_report();
    P().flush_request();
}

void GroupsChange() {
    d.next = List(d.order_state);
    for (d.index = 0; d.next[d.index] != kEnd; ++d.index)
        if (!GroupStart(d.next[d.index])) return;
    for (d.index = ListSize(d.current) - 1; d.index >= 0; --d.index) {
        const std::uint16_t id = d.current[d.index];
        if (!Contains(d.next, ListSize(d.next) - 1, id) && !GroupStop(id)) return;
    }
    d.current = d.next;
}

void GroupsUnwind() {
    int pc = ListSize(d.current) - 1, pn = ListSize(d.next) - 1;
    bool on_new = true;
    int idle = 0;
    for (;;) {
        if (pc < 0) return StopDownFrom(d.next, pn);
        if (pn < 0) return StopDownFrom(d.current, pc);
        if (d.current[pc] == d.next[pn]) {
            GroupStop(d.current[pc]);
            --pc, --pn;
            idle = 0;
        } else if (on_new) {
            if (!Contains(d.current, pc, d.next[pn])) {
                GroupStop(d.next[pn--]);
                idle = 0;
            } else {
                ++idle;
            }
            on_new = false;
        } else {
            if (!Contains(d.next, pn, d.current[pc])) {
                GroupStop(d.current[pc--]);
                idle = 0;
            } else {
                ++idle;
            }
            on_new = true;
        }
        if (idle > 2) return;
    }
}

void Switch() {
    d.result = 0;
    d.failed_group = -1;
    Trace8(0xD0008, d.order_state);
    Trace8(0xD0009, g_state);
    Trace8(0xD000A, g_target);
    if (g_state == g_target) {
        const std::uint8_t from = g_state;
        g_target = d.order_state;
        if (from == MTC_STATE_OFF) {
            d.current = List(d.order_state);
            for (d.index = 0; d.current[d.index] != kEnd; ++d.index)
                if (!GroupStart(d.current[d.index])) break;
        } else if (d.order_state == MTC_STATE_OFF) {
            P().timer_start(MTC_SHUTDOWN_TIMER, MTC_GUARD_TICKS);
            for (d.index = ListSize(d.current) - 1; d.index >= 0; --d.index)
                if (!GroupStop(d.current[d.index])) break;
            GoingDown();
            d.result = 2;
        } else {
            GroupsChange();
        }
    } else {
        g_target = d.order_state;
        ++d.index;
        P().timer_start(MTC_SHUTDOWN_TIMER, MTC_GUARD_TICKS);
        if (g_state == MTC_STATE_OFF) {
            const int last = ListSize(d.current) - 1;
            StopDownFrom(d.current, d.index < last ? d.index : last);
        } else {
            GroupsUnwind();
        }
        GoingDown();
        d.result = 2;
    }
    Trace8(0xD000B, static_cast<std::uint8_t>(d.result));
    if (d.result == 0) {
        g_state = g_target.load();
        g_last = g_state.load();
        d.stability = 1;
    } else if (d.result == 1) {
        P().timer_start(MTC_SHUTDOWN_TIMER, MTC_GUARD_TICKS);
        GoingDown();
        std::uint16_t object = 0;
        std::uint32_t reason = 0;
        if (d.failed_group >= 0 && d.groups[d.failed_group] && P().failure_info)
            P().failure_info(d.groups[d.failed_group], &object, &reason);
        mon_trace(2, 0xD0010, &object);
        mon_trace(4, 0xD0011, &reason);
    }
}

void Report() {
    std::uint8_t* b = d.block;
    d.block = nullptr;
    if (!b) return;
    if (d.result != 0) {
        d.kept_reason = b[kIdAt];
        d.kept_state = b[kStateAt];
        os_block_dealloc(b);
        return;
    }
    const zn_address server = Server();
    const auto dev = static_cast<std::uint8_t>(server >> 8), obj = static_cast<std::uint8_t>(server);
    zn_media_set(b, 0);
    zn_rdev_set(b, dev);
    zn_sdev_set(b, dev);
    zn_resource_set(b, MTC_SERVER_RESOURCE);
    zn_length_set(b, 6);
    b[offsetof(KMF_HEADER, receiver_obj)] = obj;
    b[offsetof(KMF_HEADER, sender_obj)] = obj;
    b[kIdAt] = 0x11;
    b[kStateAt] = g_state;
    const std::uint8_t sent = P().link_send(b);
    HOST_ASSERT(sent == ZN_OK);
}

void StartupDecide() {
    const MtcSystem& s = Sys();
    const std::uint8_t mode = s.startup_mode ? s.startup_mode() : 1;
    Trace8(0xD000C, mode);
    std::uint8_t first;
    if (mode == MTC_SW_RESET) {
        if (s.first_start && s.first_start()) {
            first = s.boot_mode ? s.boot_mode() : 1;
            Trace8(0xD0016, first);
        } else if (s.restore_flag && s.restore_flag()) {
            first = s.restore_state ? s.restore_state() : 1;
            Trace8(0xD0017, first);
        } else {
            first = g_last;
            Trace8(0xD0018, first);
        }
    } else {
        first = mode;
        g_last = 0;
    }
    g_state = 0;
    g_target = 0;
    d.shutdown_word = 0;
    d.stability = 0;
    mtc_idle_task_alive_set();
    mtc_timer_handle(OS_TIMER_MSG_BASE + MTC_WATCHDOG_TIMER);
    d.order_state = first;
    if (!mtc_transition_allowed(MTC_STATE_OFF, first)) {
        Trace8(0xD0012, first);
        if (s.power_off) s.power_off(1);
        d.order_state = MTC_STATE_OFF;
        return;
    }
    for (CM_Group*& g : d.groups) g = nullptr;
    d.kept_reason = d.kept_state = 0;
    CM_Group_SetForeignHandler(mtc_timer_handle);
    d.server = 0;
    Server();
    d.block = mtc_order_block_new(MTC_ORDER_SWITCH, first);
}

void WatchdogCheck() {
    P().keep_alive((d.flags & MTC_WD_SYSTEM) ? 3 : 2);
    if (d.id_backup != 0 && ++d.id_backup > 9) {
        d.id_backup = 0;
        P().id_backup();
    }
    const std::uint8_t idle = g_idle;
    Trace8(0xD000F, idle);
    if (d.flags & MTC_WD_IDLE) {
        const std::uint8_t n = static_cast<std::uint8_t>(g_idle.fetch_add(1) + 1);
        if (n >= 15) {
            P().reset(MTC_RESET_IDLE_WATCHDOG);
            return;
        }
    }
    if ((d.flags & MTC_WD_DSP_KEEPALIVE) && ++d.keep_alive > 7) {
        d.keep_alive = 0;
        P().dsp_keep_alive();
    }
    if (d.stability != 0 && ++d.stability > 15) {
        d.stability = 0;
        if (Sys().retry_counter_clear) Sys().retry_counter_clear();
    }
    P().timer_start(MTC_WATCHDOG_TIMER, MTC_WATCHDOG_TICKS);
}

void TimedShutdown() {
    if (Sys().power_off_hook) Sys().power_off_hook();
    for (std::uint16_t id = 0; id < OS_TIMER_AMOUNT; ++id) P().timer_stop(id);
    mtc_watchdog_flags_clear(0x0F);
    P().timer_start(MTC_SHUTDOWN_TIMER, static_cast<std::uint16_t>((d.shutdown_word & 0x7FFF) / 5));
    P().keep_alive(2);
    P().deep_sleep();
}

void PowerOffContinue() {
    if (d.kept_reason == MTC_ORDER_RESET) {
        if (d.kept_state == MTC_SW_RESET) {
            P().reset(MTC_RESET_PLAIN);
        } else {
            g_last = d.kept_state;
            P().reset(MTC_RESET_TO_STATE);
        }
        return;
    }
    mtc_state_ind_broadcast(0);
}

void DspKeepAlive() { mdi_keepalive_send(1); }

}  // namespace

// ---- Interface ----

std::uint8_t mtc_state_get() { return g_state; }
std::uint8_t mtc_target_state_get() { return g_target; }
std::uint8_t mtc_last_state_get() { return g_last; }
void mtc_idle_task_alive_set() {
    g_idle = 0;
    if (auto observer = g_alive_observer.load()) observer();
}

void mtc_state_set(std::uint8_t state) { g_state = state; }
void mtc_target_state_set(std::uint8_t state) { g_target = state; }
void mtc_idle_alive_observer_set(void (*observer)()) { g_alive_observer = observer; }
std::uint8_t mtc_id_backup_armed() { return d.id_backup != 0 ? 1 : 0; }
void mtc_state_lists_use(const std::uint16_t* const* lists) { g_lists = lists ? lists : kPhoneLists; }

std::uint8_t mtc_transition_allowed(std::uint8_t from, std::uint8_t to) {
    if (from >= MTC_STATE_COUNT || to >= MTC_STATE_COUNT) return 0;
    if (from == 0 && to == 0) return 0;
    if (*List(from) == kEnd || *List(to) == kEnd) return 0;
    return (kAllowed[from] >> to) & 1;
}

std::uint8_t mtc_transition_needs_reset(std::uint8_t from, std::uint8_t to) {
    if (from == 0 || to == 0 || from >= MTC_STATE_COUNT || to >= MTC_STATE_COUNT) return 0;
    return (kThroughReset[from] >> to) & 1;
}

std::vector<std::uint16_t> mtc_state_groups(std::uint8_t state) {
    std::vector<std::uint16_t> out;
    if (state >= MTC_STATE_COUNT) return out;
    for (const std::uint16_t* p = List(state); *p != kEnd; ++p) out.push_back(*p);
    return out;
}

std::uint8_t* mtc_order_block_new(std::uint8_t id, std::uint8_t state) {
    auto* b = static_cast<std::uint8_t*>(os_block_alloc(kBlockSize));
    HOST_ASSERT(b != nullptr);
    std::memset(b, 0, kBlockSize);
    b[kIdAt] = id;
    b[kStateAt] = state;
    return b;
}

void mtc_ctrl_msg_send(std::uint8_t* block) {
    const bool queued = os_msg_send_no_wait(MTC_TASK_ID, reinterpret_cast<SimWord>(block));
    HOST_ASSERT(queued);
}

void mtc_flush_done_send() { mtc_ctrl_msg_send(mtc_order_block_new(MTC_ORDER_FLUSHED, 0)); }

void mtc_state_ind_broadcast(std::uint8_t with_state) {
    std::uint8_t* b = mtc_order_block_new(0xC0, with_state ? g_state.load() : 0);
    const zn_address server = Server();
    zn_media_set(b, 0);
    zn_rdev_set(b, ZN_DEV_BROADCAST);
    zn_sdev_set(b, static_cast<std::uint8_t>(server >> 8));
    zn_resource_set(b, MTC_SERVER_RESOURCE);
    zn_length_set(b, 6);
    b[offsetof(KMF_HEADER, receiver_obj)] = 0;
    b[offsetof(KMF_HEADER, sender_obj)] = static_cast<std::uint8_t>(server);
    b[kLastAt] = 4;
    if (P().link_send(b) != ZN_OK) os_block_dealloc(b);
    if (!with_state) P().timer_start(MTC_POWER_OFF_IND_TIMER, MTC_POWER_OFF_IND_TICKS);
}

void mtc_shutdown_time_set(std::uint16_t word) {
    d.shutdown_word = word;
    mon_trace(2, 0xD0013, &word);
}

void mtc_watchdog_flags_init(std::uint8_t flags) {
    d.flags = flags;
    g_idle = 0;
    d.keep_alive = 0;
}

void mtc_watchdog_flags_set(std::uint8_t bits) {
    if (bits & MTC_WD_IDLE) g_idle = 0;
    d.flags |= bits;
    P().flags_store(d.flags);
}

void mtc_watchdog_flags_clear(std::uint8_t bits) {
    if (bits & MTC_WD_SYSTEM) P().system_watchdog_off();
    d.flags &= static_cast<std::uint8_t>(~bits);
    P().flags_store(d.flags);
}

std::uint8_t mtc_watchdog_flags_get() { return d.flags; }

void mtc_id_backup_arm(std::uint8_t on) { d.id_backup = on ? 1 : 0; }

void mtc_reset_to_state(std::uint8_t state) {
    Trace8(0xD0014, state);
    hw_delay_us(50000);
    const MtcSystem& s = Sys();
    if (s.first_start_clear) s.first_start_clear();
    if (s.restore_flag_set) s.restore_flag_set(1);
    if (s.restore_state_set) s.restore_state_set(state);
    g_state = state;
    P().reset(MTC_RESET_TO_STATE);
}

int mtc_timer_handle(SimWord value) {
    if (value < OS_TIMER_MSG_BASE) return 0;
    switch (value - OS_TIMER_MSG_BASE) {
    case MTC_SHUTDOWN_TIMER:
        mon_trace_id(0xD000E);
        if ((d.shutdown_word & 0x8000) || (Sys().restore_flag && Sys().restore_flag())) {
            P().reset(MTC_RESET_TO_STATE);
        } else if (Sys().power_off) {
            Sys().power_off(0);
        }
        return 1;
    case MTC_WATCHDOG_TIMER: WatchdogCheck(); return 1;
    case MTC_AWAKE_TIMER: return 1;
    case MTC_POWER_OFF_IND_TIMER:
        if (d.kept_reason == MTC_ORDER_TIMED_SHUTDOWN) TimedShutdown();
        else if (Sys().power_off) Sys().power_off(1);
        return 1;
    default: return 0;
    }
}

void mtc_ctrl_handle(SimWord value) {
    if (value >= OS_TIMER_MSG_BASE && value <= OS_TIMER_MSG_BASE + 163) {
        mtc_timer_handle(value);
        return;
    }
    if (value == kStartValue) {
        StartupDecide();
        if (!d.block) return;  // powered off
    } else {
        auto* b = reinterpret_cast<std::uint8_t*>(value);
        if (!os_block_known(b)) return;
        const std::uint8_t id = b[kIdAt];
        Trace8(0xD000D, id);
        switch (id) {
        case MTC_ORDER_SWITCH:
            HOST_ASSERT(b[kStateAt] < MTC_SW_RESET && "MTC_NewState < MTC_SW_RESET");
            d.order_state = b[kStateAt];
            break;
        case MTC_ORDER_TIMED_SHUTDOWN:
        case MTC_ORDER_RESET: d.order_state = MTC_STATE_OFF; break;
        case MTC_ORDER_FLUSHED:
            PowerOffContinue();
            os_block_dealloc(b);
            return;
        default: os_block_dealloc(b); return;
        }
        if (d.block) os_block_dealloc(d.block);
        d.block = b;
    }
    Switch();
    Report();
}

void MTC_CTRL_TASK_entry() {
    for (;;) mtc_ctrl_handle(os_msg_receive());
}

void mtc_system_use(const MtcSystem* system) { g_system = system ? system : &kNoSystem; }
const MtcSystem& mtc_system() { return Sys(); }
void mtc_ctrl_ports_set(const MtcCtrlPorts* ports) { g_ports = ports ? ports : &kPhonePorts; }
const MtcCtrlPorts& mtc_ctrl_phone_ports() { return kPhonePorts; }

void mtc_ctrl_reset() {
    if (d.block) os_block_dealloc(d.block);
    d = Data{};
    g_state = g_target = 1;
    g_last = 0;
    g_idle = 0;
}

