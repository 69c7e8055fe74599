// The infrared stack's rows of a kernel-harness task table: its OS timers
// with their owners, and its tasks with the entries a test gives.
#pragma once

#include "irda_tasks.h"
#include "kernel_harness.h"

namespace irda_test {

// Timers 14 to 35 of the stack: the manager's (14, 24, 25, 26) and IRDA_TASK's.
inline void timers(kt::Tables& t) {
    static const char* const names[] = {
        "IRDA_INIT_TIMER", "IRDA_MIN_TURN_TIMER", "IRDA_SLOT_TIMER", "IRDA_FRAME_TIMER", "IRDA_SENSE_TIMER",
        "IRDA_POLL_TIMER", "IRDA_WATCHDOG_TIMER", "IRDA_SWITCH_TIMER", "IRDA_DELAY_AFTER_TX_TIMER",
        "IRDA_ULTRA_TIMEOUT_TIMER", "IRDA_MGR_WATCHDOG_TIMER", "IRDA_MGR_IDLE_TIMER",
        "IRDA_MGR_WAIT_BEFORE_CONNECTIONLESS_TIMER", "IRDA_IRDIAL_DCE_TX_TIMER", "IRDA_IRDIAL_TTP_TX_TIMER",
        "IRDA_IRCOMM_DCE_TX_TIMER", "IRDA_IRCOMM_TTP_TX_TIMER", "IRDA_MM_STATE_TIMER", "IRDA_HAL_TIMER",
        "IRDA_GENERAL_TIMER", "IRTA_TRY_TO_TRANSMIT_TIMER", "IRDA_FTD_TIMER"};
    for (os_timer_id id = IRDA_INIT_TIMER; id <= IRDA_FTD_TIMER; ++id) {
        const bool manager = id == IRDA_INIT_TIMER || id == IRDA_MGR_WATCHDOG_TIMER || id == IRDA_MGR_IDLE_TIMER ||
                             id == IRDA_MGR_WAIT_BEFORE_CONNECTIONLESS_TIMER;
        t.timer(id, names[id - IRDA_INIT_TIMER], manager ? IRDA_MGR_TASK : IRDA_TASK);
    }
}

// IRDA_TASK (priority 26, queues 20 and 10, start message 177) and
// IRDA_MGR_TASK (78, 20 and 5) with the given entries; null leaves one out.
inline void tasks(kt::Tables& t, void (*irda_entry)(), void (*manager_entry)()) {
    if (irda_entry != nullptr) t.task(IRDA_TASK, "IRDA_TASK", irda_entry, 26, 20, 10, 1);
    if (manager_entry != nullptr) t.task(IRDA_MGR_TASK, "IRDA_MGR_TASK", manager_entry, 78, 20, 5);
}

}  // namespace irda_test
