// The phone's kernel: tasks and the scheduler, messages, timers, semaphores,
// the error reports and the start.
//
// Exactly one phone task runs at a time; the running task changes only in
// os_schedule. Kernel data is guarded by the two lock pairs of the hardware
// layer (os_int_lock/os_int_unlock and os_irq_disable/os_irq_enable), which
// keep simulated interrupts out; interrupt handlers run only while the
// running task stands at a scheduling point or the idle task sleeps.
#pragma once

#include <atomic>
#include <cstdint>

#include "SimTypes.h"
#include "os_hw.h"

// ---- Task ids ----

constexpr os_task_id OS_DYNAMIC_TASK_AMOUNT = 2;
constexpr unsigned OS_TASK_AMOUNT = 49;          // ids 0 to 48
constexpr unsigned OS_STATIC_TASK_AMOUNT = 47;   // ids 2 to 48
constexpr os_task_id OS_FIRST_STATIC_TASK = 2;
constexpr os_task_id OS_IDLE_TASK = 48;
constexpr os_task_id OS_TASK_ID_INTERRUPT = 254;    // an interrupt handler runs
constexpr os_task_id OS_TASK_ID_NOT_STARTED = 255;  // before os_init

// Task states.
constexpr std::uint8_t OS_TASK_RUNNING = 1;
constexpr std::uint8_t OS_TASK_READY = 2;
constexpr std::uint8_t OS_TASK_BLOCKED = 3;   // full queue, semaphore or memory
constexpr std::uint8_t OS_TASK_WAIT_MSG = 4;
constexpr std::uint8_t OS_TASK_SUSPENDED = 5;

// Task flags.
constexpr std::uint8_t OS_TASK_FLAG_FAST_ONLY = 0x01;  // next receive takes only fast or timer messages
constexpr std::uint8_t OS_TASK_FLAG_KEEP_LOCK = 0x02;  // keep the lock when switched in

constexpr std::uint8_t OS_PRIORITY_NONE = 255;

// ---- Error codes ----

enum os_error_code : int {
    OS_ERR_BLOCK_SET_LARGER = -95,
    OS_ERR_FAST_QUEUE_FULL = -97,
    OS_ERR_QUEUE_FULL = -98,
    OS_ERR_HEAP_LIST = -104,
    OS_ERR_HEAP_HEADER = -105,
    OS_ERR_BLOCK_BOUNDARY = -106,
    OS_ERR_HEAP_FULL = -107,
    OS_ERR_BLOCK_SET_EMPTY = -108,
    OS_ERR_PRIORITY = -109,
    OS_ERR_HEAP_GUARD = -110,
    OS_ERR_SENDER_BLOCKED = -111,
    OS_ERR_BLOCK_STATE = -113,
    OS_ERR_DYNAMIC_ARGUMENT = -114,
    OS_ERR_NO_DYNAMIC_SLOT = -115,
    OS_ERR_UNKNOWN_ID = -116,
    OS_ERR_NAME_IN_USE = -117,
    OS_ERR_DOUBLE_FREE = -118,
    OS_ERR_COUNT_BELOW_ZERO = -119,
    OS_ERR_CLASS = -120,
    OS_ERR_TIMER_TYPE = -121,
    OS_ERR_TIMER_SLOT = -122,
    OS_ERR_TIMER_OWNER = -123,
    OS_ERR_NO_NAME = -124,
    OS_ERR_SEM_RELEASED_FREE = -127,
};

// Fatal kernel error: counts it for the monitor, asks the monitor's error
// profile and resets the phone (reason 22). Does not return in this system.
void os_error(int code);
// Non-fatal: counts -107 and -95; returns the code.
int os_error_notice(int code);
// Double-release record: count, and (when not 0) the task and caller word.
std::uint8_t os_double_free_info_get(os_task_id* task, std::uint32_t* caller);
void os_double_free_info_clear();
// Recorded by the memory code before os_error(-118).
void os_double_free_record(std::uint32_t caller, std::uint32_t first_word);
// The kernel's error counters, read and cleared by the memory report. Any
// thread counts (phone tasks, handlers, host threads); the counters are kept
// atomically and handed out as copies.
struct os_error_counters {
    std::uint16_t count_below_zero;  // -119
    std::uint16_t double_free;       // -118
    std::uint16_t block_damaged;     // -113, -110, -102
    std::uint16_t boundary;          // -106
    std::uint16_t code_94;           // -94
    std::uint16_t heap_full;         // -107 (notice)
    std::uint8_t larger_set;         // -95 (notice)
};
os_error_counters os_error_counts_get();
// Returns the counters and clears them.
os_error_counters os_error_counts_take();
void os_error_counts_set(const os_error_counters& counts);

// The kernel's assertion on every operation: never called in fast-interrupt mode.
void os_fiq_mode_check();

// ---- Task records and lists ----

struct os_task_record;
using os_task_list = os_task_record*;  // a list head; empty when it holds the end marker

struct os_task_record {
    os_task_list* list;    // the list the task is queued on, or null
    os_task_record* next;  // end marker when last
    std::uint32_t host_thread;
    std::uint8_t priority;  // lower number = more urgent
    std::uint8_t state;
    std::uint8_t id;
    std::uint8_t flags;
};

// The end marker of every task list (all ones).
inline os_task_record* os_task_list_end() {
    return reinterpret_cast<os_task_record*>(~static_cast<std::uintptr_t>(0));
}
inline bool os_task_list_empty(const os_task_list* list) { return *list == os_task_list_end(); }

extern os_task_record os_task_records[OS_TASK_AMOUNT];
extern os_task_list os_ready_list;

// Inserts in priority order, behind every entry of the same or a better priority.
void os_task_list_insert(os_task_list* list, os_task_record* task);
void os_task_list_remove(os_task_record* task);
// Takes the first task off `list` and makes it ready (state 2, ready list).
// Returns false when the list was empty. The caller holds the lock or has
// interrupts disabled, and then reschedules (os_wake_reschedule).
bool os_task_list_wake_first(os_task_list* list);
// After waking a task: from an interrupt handler sets the reschedule-pending
// flag, otherwise runs os_schedule. Call with the lock released.
void os_wake_reschedule();

// ---- Scheduler and kernel-wide state ----

void os_schedule();
os_task_id os_running_task_get();
// 255 before os_init, 254 in an interrupt handler, else the running task.
os_task_id os_current_task_get();
bool os_interrupt_context();
// Whether the calling thread may stand for the running task: the running
// task's own thread, one whose thread is not known, or any caller before
// the kernel starts. Any other thread is the host's, also while an
// interrupt is being handled.
bool os_caller_is_running_task();
void os_reschedule_pending_set();
// Returns the flag and clears it.
bool os_reschedule_pending_take();
bool os_reschedule_pending_get();
std::uint8_t os_started_get();
void os_lock_release();
// Called on a task's thread when it is switched in for the first time.
void os_task_first_switch_in();

// ---- Tasks ----

std::uint8_t os_task_change_prior(std::uint8_t priority);
void os_task_resume(os_task_id id);
void os_task_suspend(os_task_id id);
std::uint8_t os_task_class_get(os_task_id id);
os_task_id os_task_class_set(os_task_id id, std::uint8_t task_class);
int os_task_id_get(const char* name);
const char* os_task_name_get(os_task_id id);
// The name without checks or reports (null for no task); the thread layer names threads with it.
const char* os_task_name_lookup(os_task_id id);
int os_dynamic_task_create(const char* name, std::uint8_t priority, void (*entry)(), void* stack,
                           std::uint32_t stack_length, SimWord* normal_ring, std::uint8_t normal_length,
                           SimWord* fast_ring, std::uint8_t fast_length, std::uint8_t task_class);
int os_dynamic_task_delete(os_task_id id);
// Sets the idle task's priority (1 to 255); 1 when it changed.
std::uint8_t os_idle_task_prior_set(std::uint8_t priority);

// ---- Messages ----

// The start message found first in the normal queue of a task whose table row asks for it.
constexpr SimWord OS_START_MSG = 177;

bool os_msg_send_no_wait(os_task_id id, SimWord msg);
bool os_fastmsg_send_no_wait(os_task_id id, SimWord msg);
void os_msg_send_wait(os_task_id id, SimWord msg);
void os_fastmsg_send_wait(os_task_id id, SimWord msg);
SimWord os_msg_receive();
void os_fastmsg_select();
std::uint8_t os_msg_count_read();
void os_msg_peaks_get(std::uint8_t* normal, std::uint8_t* fast);

// ---- Timers ----

using os_timer_id = std::uint16_t;
constexpr unsigned OS_TIMER_AMOUNT = 162;  // ids 0 to 161
constexpr unsigned OS_STATIC_TIMER_AMOUNT = 160;
constexpr os_timer_id OS_FIRST_STATIC_TIMER = 2;
constexpr SimWord OS_TIMER_MSG_BASE = 192;  // expiry word of a numbered timer: 192 + id
constexpr std::uint8_t OS_TIMER_FLAG_MESSAGE = 0x01;
constexpr std::uint8_t OS_TIMER_FLAG_LOW_POWER = 0x02;
constexpr std::uint8_t OS_TIMER_FLAG_PERIODIC = 0x04;
constexpr std::uint8_t OS_TIMER_IDLE = 1;
constexpr std::uint8_t OS_TIMER_RUNNING = 2;
constexpr std::uint8_t OS_TIMER_EXPIRED = 3;
// Sleep-mode bits.
constexpr std::uint8_t OS_SLEEP_HW_TIMER = 0x01;
constexpr std::uint8_t OS_SLEEP_MODE = 0x02;

struct os_timer_record {
    os_timer_record* next;          // running list
    os_timer_record* next_expired;  // owner's expired-timer list
    std::uint16_t delta;
    std::uint16_t reload;
    std::uint8_t owner;
    std::uint8_t flags;
    std::uint8_t state;
    os_timer_id id;
};
inline os_timer_record* os_timer_list_end() {
    return reinterpret_cast<os_timer_record*>(~static_cast<std::uintptr_t>(0));
}
extern os_timer_record os_timer_records[OS_TIMER_AMOUNT];

void os_timer_start(os_timer_id id, std::uint16_t ticks);
std::uint16_t os_timer_stop(os_timer_id id);
std::uint16_t os_timer_read(os_timer_id id);
void os_timermsg_remove(os_timer_id id);
void os_timer_expired(os_timer_record* timer);
void os_timer_list_insert(os_timer_record* timer, std::uint16_t ticks);
void os_timer_tick();
void os_timer_tick_sleep();
void os_timer_sleep_mode_set();
std::uint8_t os_timer_sleep_mode_get();
void os_timer_sleep_mode_bits_set(std::uint8_t bits);
SimWord os_timeoutmsg_ptr(os_timer_id id);
int os_timer_id_get(const char* name);
const char* os_timer_name_get(os_timer_id id);
int os_dynamic_timer_create(const char* name, std::uint8_t flags, os_task_id owner);
int os_dynamic_timer_delete(os_timer_id id);
// Deletes every dynamic timer that the task owns or created (task deletion).
void os_dynamic_timers_of_task_delete(os_task_id task);
// Takes the first expired timer of a task's list (receive); null when none.
os_timer_record* os_expired_timer_take(os_task_id task);
std::uint8_t os_expired_timer_count(os_task_id task);

// ---- Semaphores ----

using os_sem_id = std::uint8_t;
constexpr unsigned OS_SEM_AMOUNT = 79;
void os_sem_reserve(os_sem_id id);
void os_sem_release(os_sem_id id);
// Free units of a semaphore (snapshot, tests).
std::uint8_t os_sem_count_get(os_sem_id id);

// ---- Constant tables ----

struct os_task_table_entry {
    void (*entry)();  // null: no task (no host thread, stays suspended)
    std::uint32_t stack_size;
    std::uint8_t priority;
    std::uint8_t normal_length;  // ring sizes; a ring of n holds n - 1 messages
    std::uint8_t fast_length;
    std::uint8_t start_msg;      // the normal queue starts holding 177
};
struct os_timer_table_entry {
    std::uint8_t flags;
    std::uint8_t owner;
    std::uint8_t reserved[2];
    SimWord msg;  // expiry message word: 192 + id, or an address
};
struct os_sem_table_entry {
    std::uint8_t max;
    std::uint8_t initial;
};
struct os_kernel_tables {
    const os_task_table_entry* tasks;  // OS_STATIC_TASK_AMOUNT rows, ids 2 to 48
    const char* const* task_names;     // same order; null for no task
    const os_timer_table_entry* timers;  // OS_STATIC_TIMER_AMOUNT rows, ids 2 to 161
    const char* const* timer_names;      // same order; null for no timer
    const os_sem_table_entry* sems;      // OS_SEM_AMOUNT rows
};
// The phone's own table set, which its start puts in place.
extern const os_kernel_tables os_builtin_tables;
// Puts the table set the kernel starts from in place: the phone's start its
// built-in set, a test a set of its own; null takes it away. Only before
// os_init.
void os_kernel_tables_use(const os_kernel_tables* tables);
// The set in place; without one a set with no task and no timer.
const os_kernel_tables& os_kernel_tables_get();

// ---- Init functions, called by os_init in this order ----

void os_task_init(const os_task_table_entry* table);
void os_msg_init(const os_task_table_entry* table);
void os_timer_init(const os_timer_table_entry* table);
void os_sem_init(const os_sem_table_entry* table);

// ---- Start ----

// Builds the kernel and hands the processor to OS_IDLE_TASK; never returns.
[[noreturn]] void os_init();
// Entry of OS_IDLE_TASK.
void os_idle_task();
// The idle task's endless loop (its start-up done).
[[noreturn]] void os_idle_loop();
