// Tasks, the ready list, the scheduler, dynamic tasks and the error reports.
#include <atomic>
#include <cstring>
#include <mutex>

#include "mon_prod.h"
#include "hw_board.h"
#include "host/fatal.h"
#include "kavo_interrupt.h"
#include "os.h"
#include "SimOS.h"
#include "SimTrace.h"
#include "host/thread.h"
#include "os_cpu.h"
#include "os_internal.h"

// Indexed by task id: the dynamic tasks come first, from 0, and the static ones follow. The lists
// link these records directly, so a record must be taken off its list before it is reset.
os_task_record os_task_records[OS_TASK_AMOUNT];
// Sorted by rising priority number, so the head is the next task to run, and tasks of equal
// priority stand in order of arrival. A task in the running state is not on it. The end is marked
// by os_task_list_end(), which is what to compare with.
os_task_list os_ready_list = os_task_list_end();

namespace {

// The running task's id. Read by the interrupt side (idle wait, current
// task) while a phone task may change it, hence atomic.
std::atomic<os_task_id> running_task{OS_IDLE_TASK};
// Remembers a switch that was asked for in interrupt context, where none can take place. The next
// full pass of os_schedule clears it.
std::atomic<bool> reschedule_pending{false};
std::atomic<std::uint8_t> started{0};

struct DynamicSlot {
    const char* name;  // null: free
    // A caller of class 1 may not control tasks of class 2. Static tasks and free slots count as
    // class 2.
    std::uint8_t task_class;
};
DynamicSlot dynamic_slots[OS_DYNAMIC_TASK_AMOUNT];

// Double releases, recorded before os_error(-118).
struct DoubleFree {
    // Stops at 255 and does not wrap, so a nonzero count can't turn back into "none". The other
    // fields describe only the latest double release.
    std::uint8_t count;
    os_task_id task;
    std::uint32_t caller;
    std::uint32_t first_word;
};
DoubleFree double_free;
// The monitor's copy made by os_error(-118).
DoubleFree double_free_monitor;
// Releases and reports come from any thread.
std::mutex double_free_lock;

// The error counters: counted from any thread, read and cleared by the report.
struct ErrorCounters {
    std::atomic<std::uint16_t> count_below_zero{0};
    std::atomic<std::uint16_t> double_free{0};
    // Sums three codes: OS_ERR_BLOCK_STATE, OS_ERR_HEAP_GUARD and -102. The total doesn't show
    // which one occurred.
    std::atomic<std::uint16_t> block_damaged{0};
    std::atomic<std::uint16_t> boundary{0};
    std::atomic<std::uint16_t> code_94{0};
    std::atomic<std::uint16_t> heap_full{0};
    // Only eight bits wide, so the 256th count brings it back to 0; the others wrap after 65535.
    std::atomic<std::uint8_t> larger_set{0};
};
ErrorCounters error_counts;

template <class T>
void count(std::atomic<T>& counter) {
    // Relaxed order is enough, because no other data is published through a counter. The addition
    // itself is still atomic, so no count is lost between threads.
    counter.fetch_add(1, std::memory_order_relaxed);
}

// The tables the kernel starts from; empty ones until the start puts a set
// in place.
const os_task_table_entry kNoTasks[OS_STATIC_TASK_AMOUNT] = {};
const char* const kNoTaskNames[OS_STATIC_TASK_AMOUNT] = {};
const os_timer_table_entry kNoTimers[OS_STATIC_TIMER_AMOUNT] = {};
const char* const kNoTimerNames[OS_STATIC_TIMER_AMOUNT] = {};
const os_sem_table_entry kNoSems[OS_SEM_AMOUNT] = {};
const os_kernel_tables kNoTables = {kNoTasks, kNoTaskNames, kNoTimers, kNoTimerNames, kNoSems};
// Null means the empty set. The pointer is not atomic, so it has to be set before other threads
// look up a table.
const os_kernel_tables* active_tables = nullptr;

const os_task_table_entry* task_table() { return os_kernel_tables_get().tasks; }

// Does not unlink the record. Clearing list and next while the task is still on a list would cut
// off the tasks behind it.
void record_reset(os_task_record& rec, os_task_id id) {
    rec.list = nullptr;
    rec.next = os_task_list_end();
    rec.host_thread = 0;
    rec.priority = OS_PRIORITY_NONE;
    rec.state = OS_TASK_SUSPENDED;
    rec.id = id;
    rec.flags = 0;
}

bool dynamic_slot_used(os_task_id id) { return id < OS_DYNAMIC_TASK_AMOUNT && dynamic_slots[id].name != nullptr; }

// A task that can run: a static row with an entry, or a used dynamic slot.
bool task_has_thread(os_task_id id) {
    if (id < OS_DYNAMIC_TASK_AMOUNT) return dynamic_slot_used(id);
    // The id is checked against the upper bound before the table is indexed. Id 26 has a row but
    // no entry and gives false.
    return id < OS_TASK_AMOUNT && task_table()[id - OS_FIRST_STATIC_TASK].entry != nullptr;
}

// Makes the ready list's head the running task and switches to it.
void switch_to_head(os_task_record& current) {
    // Needs a ready list that is not empty, the interrupt lock held, and the old task's state
    // already set by the caller.
    os_task_record* head = os_ready_list;
    os_task_list_remove(head);
    head->state = OS_TASK_RUNNING;
    const os_task_id from = current.id;
    const os_task_id to = head->id;
    // Must come before the context switch: the task that gets control reads running_task to find
    // its own record and flags.
    running_task.store(to);
    os_context_switch(&from, &to);
}

}  // namespace

void os_kernel_tables_use(const os_kernel_tables* tables) { active_tables = tables; }

const os_kernel_tables& os_kernel_tables_get() { return active_tables ? *active_tables : kNoTables; }

// ---- Errors ----

void os_fiq_mode_check() {
    // Keeps only the mode bits of the status value, so that flag bits can't upset the comparison.
    const std::uint32_t processor_current_mode = cpu_mode_get() & HW_ARM_MODE_CLEAR_MASK;
    HOST_ASSERT(HW_ARM_MODE_FIQ != processor_current_mode);
}

void os_error(int code) {
    switch (code) {
        case OS_ERR_COUNT_BELOW_ZERO: count(error_counts.count_below_zero); break;
        case OS_ERR_DOUBLE_FREE: {
            count(error_counts.double_free);
            std::lock_guard<std::mutex> lock(double_free_lock);
            // Copies the record as it stands now, so os_double_free_record has to run before
            // os_error reports the code. The lock keeps a release on another thread from changing
            // it halfway through.
            double_free_monitor = double_free;
            break;
        }
        case OS_ERR_BLOCK_STATE:
        case OS_ERR_HEAP_GUARD:
        case -102: count(error_counts.block_damaged); break;
        case OS_ERR_BLOCK_BOUNDARY: count(error_counts.boundary); break;
        case -94: count(error_counts.code_94); break;
        default: break;
    }
    // Applies to each code, counted or not, if the bit with value 4 is set in the product mode.
    // Otherwise os_error returns, so its callers must still leave their own operation.
    if (mon_product_mode_query(1) & 4) hw_reset_generate(22);
}

// The mild form of os_error: it counts two codes, never resets, and hands the code back so that a
// caller can return it directly.
int os_error_notice(int code) {
    if (code == OS_ERR_HEAP_FULL) count(error_counts.heap_full);
    if (code == OS_ERR_BLOCK_SET_LARGER) count(error_counts.larger_set);
    return code;
}

os_error_counters os_error_counts_get() {
    // The counters are read one by one, so the result is not a snapshot of a single moment.
    const ErrorCounters& c = error_counts;
    return {c.count_below_zero.load(std::memory_order_relaxed), c.double_free.load(std::memory_order_relaxed),
            c.block_damaged.load(std::memory_order_relaxed),    c.boundary.load(std::memory_order_relaxed),
            c.code_94.load(std::memory_order_relaxed),          c.heap_full.load(std::memory_order_relaxed),
            c.larger_set.load(std::memory_order_relaxed)};
}

os_error_counters os_error_counts_take() {
    ErrorCounters& c = error_counts;
    // Each counter is taken on its own: a count that comes in meanwhile lands
    // either in this report or in the next one, never in neither.
    return {c.count_below_zero.exchange(0), c.double_free.exchange(0), c.block_damaged.exchange(0),
            c.boundary.exchange(0),         c.code_94.exchange(0),     c.heap_full.exchange(0),
            c.larger_set.exchange(0)};
}

// Overwrites the counters; a count that arrives just before its store is lost.
void os_error_counts_set(const os_error_counters& counts) {
    ErrorCounters& c = error_counts;
    c.count_below_zero.store(counts.count_below_zero);
    c.double_free.store(counts.double_free);
    c.block_damaged.store(counts.block_damaged);
    c.boundary.store(counts.boundary);
    c.code_94.store(counts.code_94);
    c.heap_full.store(counts.heap_full);
    c.larger_set.store(counts.larger_set);
}

void os_double_free_record(std::uint32_t caller, std::uint32_t first_word) {
    // Fetched before the lock is taken, which keeps the locked part down to the record itself.
    const os_task_id task = os_current_task_get();
    std::lock_guard<std::mutex> lock(double_free_lock);
    double_free.task = task;
    if (double_free.count < 255) ++double_free.count;
    double_free.caller = caller;
    double_free.first_word = first_word;
}

std::uint8_t os_double_free_info_get(os_task_id* task, std::uint32_t* caller) {
    std::lock_guard<std::mutex> lock(double_free_lock);
    // With no double release recorded, the caller's variables stay untouched, so the returned
    // count has to be checked before they are used. Either pointer may be null.
    if (double_free.count != 0) {
        if (task) *task = double_free.task;
        if (caller) *caller = double_free.caller;
    }
    return double_free.count;
}

void os_double_free_info_clear() {
    std::lock_guard<std::mutex> lock(double_free_lock);
    double_free_monitor = {};
}

// ---- Lists ----

void os_task_list_insert(os_task_list* list, os_task_record* task) {
    // The walk passes tasks of equal priority, so a newcomer goes behind its equals. Inserting a
    // 25 into 20, 25, 30 puts it between the 25 and the 30. The task must not be on a list
    // already, as its next link is overwritten.
    os_task_record** p = list;
    while (*p != os_task_list_end() && (*p)->priority <= task->priority) p = &(*p)->next;
    task->next = *p;
    *p = task;
    // Remembered so that os_task_list_remove can find the right list without being told.
    task->list = list;
}

// Does nothing harmful for a task that is on no list, so callers needn't check first. Working
// through the address of the link makes removing the head the same as removing any other task.
void os_task_list_remove(os_task_record* task) {
    if (task->list) {
        os_task_record** p = task->list;
        while (*p != os_task_list_end() && *p != task) p = &(*p)->next;
        if (*p == task) *p = task->next;
    }
    task->list = nullptr;
    task->next = os_task_list_end();
}

// The head is the most urgent waiter, or the longest waiting among equals. This only makes it
// ready; the switch is up to the caller, usually through os_wake_reschedule. An empty list gives
// false and changes nothing.
bool os_task_list_wake_first(os_task_list* list) {
    if (os_task_list_empty(list)) return false;
    os_task_record* task = *list;
    os_task_list_remove(task);
    task->state = OS_TASK_READY;
    os_task_list_insert(&os_ready_list, task);
    return true;
}

void os_wake_reschedule() {
    if (os_interrupt_context()) {
        reschedule_pending.store(true);
    } else {
        os_schedule();
    }
}

// ---- Kernel-wide state ----

os_task_id os_running_task_get() { return running_task.load(); }

os_task_id os_current_task_get() {
    // Tested first, because running_task already names the idle task before the start.
    if (!started.load()) return OS_TASK_ID_NOT_STARTED;
    if (kavo_interrupt_context.load() != 0) return OS_TASK_ID_INTERRUPT;
    return running_task.load();
}

bool os_interrupt_context() { return kavo_interrupt_context.load() != 0; }

bool os_caller_is_running_task() {
    if (!started.load()) return true;
    const os_task_id id = running_task.load();
    if (id >= OS_TASK_AMOUNT) return true;
    const auto thread = static_cast<SimHandle>(os_task_records[id].host_thread);
    // A record without a host thread counts as a match, since there is nothing to compare.
    // Otherwise the calling thread must be the one that belongs to the running task.
    return thread == 0 || SimTaskThreadId(thread) == host::current_thread_id();
}
void os_reschedule_pending_set() { reschedule_pending.store(true); }
// Reads and clears in one step, so two callers can't both take the same request.
bool os_reschedule_pending_take() { return reschedule_pending.exchange(false); }
bool os_reschedule_pending_get() { return reschedule_pending.load(); }
std::uint8_t os_started_get() { return started.load(); }
void os_started_set() { started.store(1); }
void os_running_task_set(os_task_id id) { running_task.store(id); }
void os_lock_release() { os_int_unlock(); }

void os_task_first_switch_in() {
    // The counterpart of the last line of os_schedule, for a task that gets control for the first
    // time and so has no earlier call to return through.
    if (!(os_task_records[running_task.load()].flags & OS_TASK_FLAG_KEEP_LOCK)) os_int_unlock();
}

std::uint8_t os_caller_class() {
    const os_task_id id = os_current_task_get();
    return id < OS_DYNAMIC_TASK_AMOUNT ? os_task_class_get(id) : 2;
}

// ---- Scheduler ----

void os_schedule() {
    // A handler never switches: the switch waits for the next scheduling point.
    if (os_interrupt_context()) {
        reschedule_pending.store(true);
        return;
    }
    kavo_schedule_point();
    // Held across the switch. The task that runs next releases it, unless its flags say to keep
    // it.
    os_int_lock();
    reschedule_pending.store(false);
    os_task_record& current = os_task_records[running_task.load()];
    if (os_task_list_empty(&os_ready_list)) {
        // While any other task runs, the idle task should be waiting on the ready list, so only
        // the idle task may find it empty.
        if (current.id != OS_IDLE_TASK) os_error(OS_ERR_UNKNOWN_ID);
    } else {
        switch (current.state) {
            // The current task was made ready again before it had switched away, so it is still on
            // the list. It is taken off first; otherwise it could be compared with itself.
            case OS_TASK_READY:
                current.state = OS_TASK_RUNNING;
                os_task_list_remove(&current);
                // Equal priority is enough to give way, so equals take turns. With the current
                // task at 54, a head at 54 gets the processor and a head at 55 does not.
                if (!os_task_list_empty(&os_ready_list) && os_ready_list->priority <= current.priority) {
                    current.state = OS_TASK_READY;
                    // Insertion goes behind equals, so the head that won the comparison stays the
                    // head and is the one switched to.
                    os_task_list_insert(&os_ready_list, &current);
                    switch_to_head(current);
                }
                break;
            case OS_TASK_RUNNING:
                if (os_ready_list->priority <= current.priority) {
                    current.state = OS_TASK_READY;
                    os_task_list_insert(&os_ready_list, &current);
                    switch_to_head(current);
                }
                break;
            // A task that is suspended or waiting can't go on, so the head runs whatever its
            // priority.
            default: switch_to_head(current); break;
        }
    }
    if (!(os_task_records[running_task.load()].flags & OS_TASK_FLAG_KEEP_LOCK)) os_int_unlock();
}

// ---- Init ----

void os_task_init(const os_task_table_entry* table) {
    for (os_task_id id = 0; id < OS_TASK_AMOUNT; ++id) record_reset(os_task_records[id], id);
    for (DynamicSlot& slot : dynamic_slots) slot = {nullptr, 2};
    for (os_task_id id = OS_FIRST_STATIC_TASK; id < OS_TASK_AMOUNT; ++id) {
        const os_task_table_entry& row = table[id - OS_FIRST_STATIC_TASK];
        os_task_record& rec = os_task_records[id];
        // Set even for a row without an entry; such a task stays suspended because os_task_resume
        // checks task_has_thread.
        rec.priority = row.priority;
        if (!row.entry) continue;  // no task: no thread, stays suspended
        // The stack size has to be known before the thread is created on the next line.
        os_hw_thread_stack_set(id, row.stack_size);
        os_create_task_thread(id, 0, row.entry);
        rec.host_thread = os_thread_tbl[id].thread_hnd;
    }
    // Replaces the priority from the table row. The start-up code goes on as the idle task, which
    // is therefore running and not on the ready list. The other tasks stay suspended until someone
    // resumes them.
    os_task_records[OS_IDLE_TASK].priority = OS_PRIORITY_NONE;
    os_task_records[OS_IDLE_TASK].state = OS_TASK_RUNNING;
    running_task.store(OS_IDLE_TASK);
    os_ready_list = os_task_list_end();
}

// ---- Tasks ----

namespace {

// Checks a resume or suspend of `id` and takes the interrupt lock for it:
// false (the lock released, the error reported) when the caller may not
// control the task or there is no such task.
bool task_control_locked(os_task_id id) {
    os_fiq_mode_check();
    os_int_lock();
    // An unused id also counts as class 2, so a class 1 caller gets the class error for it and not
    // the unknown-id notice.
    if (os_caller_class() == 1 && os_task_class_get(id) == 2) {
        os_int_unlock();
        os_error(OS_ERR_CLASS);
        return false;
    }
    if (!os_task_id_valid(id) || (id < OS_DYNAMIC_TASK_AMOUNT && !dynamic_slot_used(id))) {
        os_int_unlock();
        os_error_notice(OS_ERR_UNKNOWN_ID);
        return false;
    }
    // The lock is still held here; the caller must release it on each of its paths.
    return true;
}

}  // namespace

std::uint8_t os_task_change_prior(std::uint8_t priority) {
    os_fiq_mode_check();
    const os_task_id id = running_task.load();
    os_task_record& rec = os_task_records[id];
    const std::uint8_t old = rec.priority;
    // Static tasks may use 1 to 254, dynamic ones only 157 to 253. A dynamic task asking for 100
    // is refused and keeps its priority.
    const bool valid = priority >= 1 && priority <= 254 &&
                       (id >= OS_DYNAMIC_TASK_AMOUNT || (priority >= 157 && priority <= 253));
    if (!valid) {
        os_error_notice(OS_ERR_PRIORITY);
        return old;
    }
    // The task is running and so not on the ready list, which means nothing has to be re-sorted.
    // The scheduling call then lets in a ready task that is now at least as urgent.
    rec.priority = priority;
    os_schedule();
    return old;
}

void os_task_resume(os_task_id id) {
    if (!task_control_locked(id)) return;
    os_task_record& rec = os_task_records[id];
    // Resuming a task that is ready, running or waiting changes nothing, so repeated calls don't
    // add up.
    if (rec.state == OS_TASK_SUSPENDED && task_has_thread(id)) {
        SimTrace("os_task_resume: %s", os_task_name_lookup(id));
        rec.state = OS_TASK_READY;
        os_task_list_insert(&os_ready_list, &rec);
        os_int_unlock();
        os_schedule();
        return;
    }
    os_int_unlock();
}

void os_task_suspend(os_task_id id) {
    if (!task_control_locked(id)) return;
    os_task_record& rec = os_task_records[id];
    // Only these two states have the task linked into a list. It must leave the list before its
    // state changes.
    if (rec.state == OS_TASK_READY || rec.state == OS_TASK_BLOCKED) os_task_list_remove(&rec);
    // Relies on the numeric order of the states: those from running up to waiting for a message
    // become suspended. If the caller suspended itself, the scheduling call below switches away
    // from it.
    if (rec.state >= OS_TASK_RUNNING && rec.state <= OS_TASK_WAIT_MSG) rec.state = OS_TASK_SUSPENDED;
    os_int_unlock();
    os_schedule();
}

std::uint8_t os_task_class_get(os_task_id id) {
    if (id < OS_DYNAMIC_TASK_AMOUNT && dynamic_slot_used(id)) return dynamic_slots[id].task_class;
    return 2;
}

os_task_id os_task_class_set(os_task_id id, std::uint8_t task_class) {
    // An unsuitable id or class is ignored without a report, and the id is returned either way.
    if (id < OS_DYNAMIC_TASK_AMOUNT && (task_class == 1 || task_class == 2)) dynamic_slots[id].task_class = task_class;
    return id;
}

const char* os_task_name_lookup(os_task_id id) {
    if (id < OS_DYNAMIC_TASK_AMOUNT) return dynamic_slots[id].name;
    if (id < OS_TASK_AMOUNT) return os_kernel_tables_get().task_names[id - OS_FIRST_STATIC_TASK];
    return nullptr;
}

int os_task_id_get(const char* name) {
    os_fiq_mode_check();
    if (name) {
        // Static names are searched before dynamic ones. Rows without a name are skipped, as
        // strcmp can't take a null.
        for (os_task_id id = OS_FIRST_STATIC_TASK; id < OS_TASK_AMOUNT; ++id) {
            const char* n = os_task_name_lookup(id);
            if (n && std::strcmp(n, name) == 0) return id;
        }
        for (os_task_id id = 0; id < OS_DYNAMIC_TASK_AMOUNT; ++id) {
            if (dynamic_slots[id].name && std::strcmp(dynamic_slots[id].name, name) == 0) return id;
        }
    }
    return os_error_notice(OS_ERR_UNKNOWN_ID);
}

const char* os_task_name_get(os_task_id id) {
    os_fiq_mode_check();
    if (!os_task_id_valid(id)) {
        os_error_notice(OS_ERR_UNKNOWN_ID);
        return nullptr;
    }
    return os_task_name_lookup(id);
}

// All checks come before the first change, so a refused call leaves no trace in the tables. On
// success the new task is suspended and needs os_task_resume. The name is kept as a pointer and
// must stay valid until the task is deleted.
int os_dynamic_task_create(const char* name, std::uint8_t priority, void (*entry)(), void* stack,
                           std::uint32_t stack_length, SimWord* normal_ring, std::uint8_t normal_length,
                           SimWord* fast_ring, std::uint8_t fast_length, std::uint8_t task_class) {
    os_fiq_mode_check();
    auto fail = [](int code) {
        os_error(code);
        return code;
    };
    if (os_caller_class() == 1 && task_class == 2) return fail(OS_ERR_CLASS);
    if (!name || !*name) return fail(OS_ERR_NO_NAME);
    {
        bool known = false;
        for (os_task_id id = 0; id < OS_TASK_AMOUNT && !known; ++id) {
            const char* n = os_task_name_lookup(id);
            known = n && std::strcmp(n, name) == 0;
        }
        if (known) return fail(OS_ERR_NAME_IN_USE);
    }
    if (priority == 255 || priority < 156) return fail(OS_ERR_PRIORITY);
    // Tests the low bits, which works for an alignment that is a power of two. With 4, the value
    // 0x1002 leaves 2 and is refused.
    const auto misaligned = [](SimWord v) { return (v & (OS_DATA_ALIGNMENT - 1)) != 0; };
    if (misaligned(reinterpret_cast<SimWord>(stack)) || misaligned(stack_length) ||
        misaligned(reinterpret_cast<SimWord>(normal_ring))) {
        return fail(OS_ERR_DYNAMIC_ARGUMENT);
    }
    if (misaligned(reinterpret_cast<SimWord>(fast_ring)) || !entry || !stack || !stack_length || !normal_ring ||
        !normal_length || (task_class != 1 && task_class != 2)) {
        return fail(OS_ERR_DYNAMIC_ARGUMENT);
    }
    os_task_id slot = OS_DYNAMIC_TASK_AMOUNT;
    for (os_task_id id = 0; id < OS_DYNAMIC_TASK_AMOUNT; ++id) {
        if (!dynamic_slots[id].name) {
            slot = id;
            break;
        }
    }
    if (slot == OS_DYNAMIC_TASK_AMOUNT) return fail(OS_ERR_NO_DYNAMIC_SLOT);

    // Interrupts stay off until the slot, thread, record and rings all belong together.
    os_irq_disable();
    dynamic_slots[slot].name = name;
    os_hw_dynamic_stack_set(stack, stack_length, slot);
    // The address just past the stack: a stack at 0x1000 of length 0x400 ends at 0x1400.
    const auto stack_end = reinterpret_cast<SimWord>(stack) + stack_length;
    os_create_task_thread(slot, stack_end, entry);
    os_task_record& rec = os_task_records[slot];
    // Has to come before the next two lines, because it clears the thread handle and the priority.
    record_reset(rec, slot);
    rec.host_thread = os_thread_tbl[slot].thread_hnd;
    rec.priority = priority;
    os_msg_dynamic_set(slot, normal_ring, normal_length, fast_ring, fast_length);
    dynamic_slots[slot].task_class = task_class;
    os_irq_enable();
    return slot;
}

int os_dynamic_task_delete(os_task_id id) {
    os_fiq_mode_check();
    if (os_caller_class() == 1 && os_task_class_get(id) != 1) {
        os_error(OS_ERR_CLASS);
        return OS_ERR_CLASS;
    }
    if (id >= OS_DYNAMIC_TASK_AMOUNT) return OS_ERR_TIMER_OWNER;
    if (!dynamic_slot_used(id)) return OS_ERR_UNKNOWN_ID;
    os_int_lock();
    os_irq_disable();
    os_task_record& rec = os_task_records[id];
    // Must come before record_reset, which forgets the list that the task is linked into.
    os_task_list_remove(&rec);
    rec.state = OS_TASK_SUSPENDED;
    // Frees the slot for the next os_dynamic_task_create, which looks for a null name.
    dynamic_slots[id] = {nullptr, 2};
    os_dynamic_timers_of_task_delete(id);
    record_reset(rec, id);
    os_msg_dynamic_clear(id);
    os_task_terminate(id);
    os_thread_tbl[id] = {};
    os_irq_enable();
    os_int_unlock();
    os_schedule();
    return id;
}

// Returns 1 only if the priority changed; 0 means that the request was zero or already in force.
std::uint8_t os_idle_task_prior_set(std::uint8_t priority) {
    if (priority == 0) return 0;
    os_irq_disable();
    os_task_record& idle = os_task_records[OS_IDLE_TASK];
    if (idle.priority == priority) {
        os_irq_enable();
        return 0;
    }
    idle.priority = priority;
    if (idle.state == OS_TASK_READY) {
        // Re-sort the idle task into the ready list at its new place.
        os_task_list_remove(&idle);
        os_task_list_insert(&os_ready_list, &idle);
    }
    os_irq_enable();
    // Works from a handler too, where the switch is only noted as pending.
    os_wake_reschedule();
    return 1;
}
