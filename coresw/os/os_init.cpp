// The kernel's start: the kernel's records from the tables in use, the
// hardware layer's start, then the idle task.
#include "kavo_interrupt.h"
#include "os.h"
#include "os_cpu.h"
#include "os_mem.h"

void os_started_set();
void os_running_task_set(os_task_id id);

void os_init() {
    os_started_set();
    // Handed over with the processor; the first task's first os_schedule
    // (or lock release) gives it back.
    os_int_lock();
    os_reschedule_pending_take();
    kavo_interrupt_context.store(0);
    os_hw_mode_stacks_init(0);

    const os_kernel_tables& tables = os_kernel_tables_get();
    os_task_init(tables.tasks);
    os_msg_init(tables.tasks);
    os_timer_init(tables.timers);
    os_block_init(os_block_set_table);
    os_heap_init();
    os_heap_b_init();
    os_sem_init(tables.sems);

    os_hw_start();

    os_running_task_set(OS_IDLE_TASK);
    const os_task_id from = OS_THREAD_ROWS;  // the start thread has no task id
    const os_task_id to = OS_IDLE_TASK;
    os_context_switch(&from, &to);
    os_eternal_loop();
}
