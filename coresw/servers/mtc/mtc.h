// Terminal control: the state-control task MTC_CTRL_TASK (task 15), which
// owns the phone's power state and starts and stops the start-up groups of
// each state, and the terminal-control server "MTCServer" (object 0x28,
// resource 0x15) of CORE_HI_TASK, through which the rest of the phone asks
// for state changes.
#pragma once

#include <cstdint>
#include <vector>

#include "SimTypes.h"

struct CM_Group;

constexpr std::uint8_t MTC_STATE_OFF = 0;
constexpr std::uint8_t MTC_SW_RESET = 13;  // start-up mode after a software reset, never a state
constexpr std::uint8_t MTC_STATE_COUNT = 13;
constexpr std::uint8_t MTC_TASK_ID = 15;
constexpr std::uint16_t MTC_SERVER_OBJECT = 0x28;
constexpr std::uint8_t MTC_SERVER_RESOURCE = 0x15;
constexpr std::uint8_t MTC_ENERGY_RESOURCE = 0x17;

// Order ids of the task's order blocks.
constexpr std::uint8_t MTC_ORDER_SWITCH = 1;
constexpr std::uint8_t MTC_ORDER_TIMED_SHUTDOWN = 5;
constexpr std::uint8_t MTC_ORDER_RESET = 6;
constexpr std::uint8_t MTC_ORDER_FLUSHED = 194;

// The task's OS timers.
constexpr std::uint16_t MTC_SHUTDOWN_TIMER = 71;
constexpr std::uint16_t MTC_WATCHDOG_TIMER = 72;
constexpr std::uint16_t MTC_AWAKE_TIMER = 73;
constexpr std::uint16_t MTC_POWER_OFF_IND_TIMER = 74;
constexpr std::uint16_t MTC_GUARD_TICKS = 3000;
constexpr std::uint16_t MTC_WATCHDOG_TICKS = 800;
constexpr std::uint16_t MTC_POWER_OFF_IND_TICKS = 10;

// Watchdog flag bits (permanent memory group 0x2B record 1).
constexpr std::uint8_t MTC_WD_IDLE = 0x01;
constexpr std::uint8_t MTC_WD_SYSTEM = 0x02;
constexpr std::uint8_t MTC_WD_DSP_KEEPALIVE = 0x04;
constexpr std::uint8_t MTC_PMM_GROUP = 0x2B;  // record 0 forced start-up mode, record 1 watchdog flags
constexpr std::uint8_t MTC_ID_BACKUP_GROUP = 0xD0;

// Reset reasons the task uses.
constexpr std::uint8_t MTC_RESET_PLAIN = 4;
constexpr std::uint8_t MTC_RESET_IDLE_WATCHDOG = 7;
constexpr std::uint8_t MTC_RESET_TO_STATE = 12;

// ---- Read by any task ----
std::uint8_t mtc_state_get();
std::uint8_t mtc_target_state_get();
std::uint8_t mtc_last_state_get();
void mtc_idle_task_alive_set();

std::uint8_t mtc_transition_allowed(std::uint8_t from, std::uint8_t to);
std::uint8_t mtc_transition_needs_reset(std::uint8_t from, std::uint8_t to);
// The groups of a state in start order (state 0 takes state 1's list).
std::vector<std::uint16_t> mtc_state_groups(std::uint8_t state);

// ---- Seams ----
// Tests: the state bytes as a running task would have them.
void mtc_state_set(std::uint8_t state);
void mtc_target_state_set(std::uint8_t state);
// Called after every report of the idle task (null: none).
void mtc_idle_alive_observer_set(void (*observer)());
std::uint8_t mtc_id_backup_armed();
// Group lists of the caller's per state 0 to 12, each ended by 0xFFFF, in
// place of the phone's (null restores them): a bring-up of the emulator
// whose groups are not all built yet, and tests.
void mtc_state_lists_use(const std::uint16_t* const* lists);

// ---- Orders ----
// Puts a 12-byte order block into the task's queue; a full queue is fatal.
void mtc_ctrl_msg_send(std::uint8_t* block);
// A new order block {0 x 9, id, state, 0}.
std::uint8_t* mtc_order_block_new(std::uint8_t id, std::uint8_t state);
// The write-back task has flushed permanent memory (order 194).
void mtc_flush_done_send();
// Link indication 0xC0 {0, 0xC0, state or 0, 4}; without the state it also
// starts MTC_POWER_OFF_IND_TIMER.
void mtc_state_ind_broadcast(std::uint8_t with_state);

// ---- Called by the server and the start-up ----
void mtc_shutdown_time_set(std::uint16_t word);
void mtc_watchdog_flags_set(std::uint8_t bits);
void mtc_watchdog_flags_clear(std::uint8_t bits);
void mtc_watchdog_flags_init(std::uint8_t flags);
std::uint8_t mtc_watchdog_flags_get();
void mtc_id_backup_arm(std::uint8_t on);
void mtc_reset_to_state(std::uint8_t state);

// The task's loop (task table entry of MTC_CTRL_TASK).
void MTC_CTRL_TASK_entry();
// One received value: the start value 177, a timer value or an order block.
void mtc_ctrl_handle(SimWord value);
// The timer handler; 1 when the value was one of the task's timers.
int mtc_timer_handle(SimWord value);

// What terminal control reaches of the system start-up, the energy
// management and the product configuration; the composition root
// registers the phone's own at start. Unset entries do nothing (a test
// sets what it looks at).
struct MtcSystem {
    std::uint8_t (*startup_mode)();
    bool (*first_start)();  // first-start flag
    void (*first_start_clear)();
    std::uint8_t (*boot_mode)();  // start-up mode of the last real start
    std::uint8_t (*restore_flag)();
    void (*restore_flag_set)(std::uint8_t on);  // 0 also clears the restore state
    std::uint8_t (*restore_state)();
    void (*restore_state_set)(std::uint8_t state);
    void (*power_off_on_next_start)();
    void (*retry_counter_clear)();
    void (*power_off)(std::uint8_t arg);  // does not return on the phone
    std::uint8_t (*battery_startup_check)();
    void (*heap_report)();  // the kernel's heap counters into the counters
    // Product hooks.
    void (*power_off_hook)();   // before a timed shutdown
    void (*power_up_hook)();    // the phone has come up
    void (*state0_enter)();
    void (*state4_enter)();
    void (*state4_leave)();
    void (*state5_enter)();
    void (*state5_leave)();
    void (*state8_enter)();
    void (*setting)(std::uint8_t value);
};
void mtc_system_use(const MtcSystem* system);
const MtcSystem& mtc_system();

// The effects of the task that tests replace; null restores the phone's own.
struct MtcCtrlPorts {
    CM_Group* (*group_create)(std::uint16_t id);
    int (*group_activate)(CM_Group* group);
    int (*group_deactivate)(CM_Group* group);
    int (*group_delete)(CM_Group* group);
    void (*failure_info)(CM_Group* group, std::uint16_t* object, std::uint32_t* reason);
    void (*timer_start)(std::uint16_t id, std::uint16_t ticks);
    void (*timer_stop)(std::uint16_t id);
    std::uint8_t (*link_send)(std::uint8_t* header);  // 0 taken
    void (*reset)(std::uint8_t reason);               // does not return on the phone
    void (*flush_request)();
    void (*heap_report)();
    void (*keep_alive)(std::uint8_t arg);
    void (*system_watchdog_off)();
    void (*dsp_keep_alive)();
    void (*id_backup)();
    void (*flags_store)(std::uint8_t flags);  // 0: the record is deleted
    void (*deep_sleep)();                      // lights off, interrupts masked, deep sleep
    std::uint16_t (*server_address)();         // device << 8 | object of resource 0x15, 0 none
};
void mtc_ctrl_ports_set(const MtcCtrlPorts* ports);
const MtcCtrlPorts& mtc_ctrl_phone_ports();
// The task's data back to a power-up (tests).
void mtc_ctrl_reset();

// ---- Terminal-control server ----
void mtc_srv_create(std::uint16_t object);
void* mtc_srv_new(std::uint16_t object);
void mtc_srv_delete();

struct MtcSrvPorts {
    void (*reply)(const std::uint8_t* bytes, std::uint32_t length);  // to the requester
    void (*indicate)(const std::uint8_t* bytes, std::uint32_t length);
    void (*energy_query)(const std::uint8_t* bytes, std::uint32_t length);
    void (*order)(std::uint8_t reason, std::uint8_t state);
    void (*timer_start)(std::uint8_t user, std::uint16_t ticks);
    void (*timer_stop)(std::uint8_t user);
    std::uint8_t (*mode_store)(std::uint8_t mode);  // 0 written
    std::uint8_t (*mode_delete)();                  // 0 deleted, 17 missing
};
void mtc_srv_ports_set(const MtcSrvPorts* ports);
// The phone's own ports (a test copies them and replaces some).
const MtcSrvPorts& mtc_srv_phone_ports();
// Sees every message the server takes in, before it is handled (null: none).
void mtc_srv_observer_set(void (*observer)(std::uint8_t resource, const std::uint8_t* payload, std::uint32_t length));
// The server's start: copies the task's states, clears the flags.
void mtc_srv_start();
// One message of any resource (`resource` of its key); every count and
// length is checked against `length`. Replies go through the reply port.
void mtc_srv_message(std::uint8_t resource, const std::uint8_t* payload, std::uint32_t length);
void mtc_srv_timer(std::uint8_t user);
std::uint8_t mtc_srv_state();
std::uint8_t mtc_srv_target();
bool mtc_srv_busy();
