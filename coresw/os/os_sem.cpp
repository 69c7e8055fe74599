// Kernel semaphores: fixed ids, counts from a constant table, waiters in
// priority order.
#include "host/fatal.h"
#include "os.h"
#include "os_internal.h"

namespace {

struct SemRecord {
    os_task_list waiting = os_task_list_end();
    std::uint8_t count = 0;
    std::uint8_t max = 0;
};
SemRecord sems[OS_SEM_AMOUNT];

// The checks of a reserve or release: false before the kernel runs, for a
// bad id (asserted) and for a class-1 caller (OS_ERR_CLASS).
bool sem_call_allowed(os_sem_id id) {
    os_fiq_mode_check();
    if (!os_started_get()) return false;
    if (!HOST_CHECK(id < OS_SEM_AMOUNT)) return false;
    if (os_caller_class() == 1) {
        os_error(OS_ERR_CLASS);
        return false;
    }
    return true;
}

}  // namespace

void os_sem_init(const os_sem_table_entry* table) {
    for (unsigned id = 0; id < OS_SEM_AMOUNT; ++id) {
        sems[id].waiting = os_task_list_end();
        sems[id].max = table[id].max;
        sems[id].count = table[id].initial;
    }
}

void os_sem_reserve(os_sem_id id) {
    if (!sem_call_allowed(id)) return;
    for (;;) {
        os_int_lock();
        SemRecord& sem = sems[id];
        if (sem.count > 0) {
            --sem.count;
            os_int_unlock();
            return;
        }
        os_task_record& self = os_task_records[os_running_task_get()];
        self.state = OS_TASK_BLOCKED;
        os_task_list_insert(&sem.waiting, &self);
        os_int_unlock();
        os_schedule();
    }
}

void os_sem_release(os_sem_id id) {
    if (!sem_call_allowed(id)) return;
    os_irq_disable();
    SemRecord& sem = sems[id];
    ++sem.count;
    if (sem.count > 1 && sem.max == 1) {
        os_irq_enable();
        os_error(OS_ERR_SEM_RELEASED_FREE);
        return;
    }
    const bool woke = os_task_list_wake_first(&sem.waiting);
    os_irq_enable();
    if (woke) os_wake_reschedule();
}

std::uint8_t os_sem_count_get(os_sem_id id) { return id < OS_SEM_AMOUNT ? sems[id].count : 0; }
