// Shared pieces of the scenarios that boot through the idle task's start: the
// order in which it resumes the tasks, the neighbours' stand-ins reset, and a
// task table with every task it resumes.
#pragma once

#include "BoardCallLog.h"
#include "MtcStartFlags.h"
#include "SelfTestServer.h"
#include "hw_board.h"
#include "hw_flash.h"
#include "kernel_harness.h"
#include "mon_ppc.h"
#include "product_config.h"

namespace boot_test {

constexpr os_task_id kStartOrder[] = {12, 3, 11, 2, 5, 4, 7, 6, 8, 9, 10, 14, 23, 17, 16, 18, 13, 19, 20, 25, 21, 22, 43};
constexpr os_task_id kMtcCtrlTask = 15;
constexpr os_task_id kPmmCleanUpTask = 24;
constexpr os_task_id kBcsTask = 38;

inline void standins_reset() {
    board_call_log_clear();
    hw_board_reset_for_test();
    hw_flash_reset_for_test();
    mtc_start_standin_reset();
    mon_ppc_ram_layout();
    st_standin_reset();
}

// The real idle task; every task it resumes (and the two it does not) runs
// `entry`; the caller puts its own tasks over these rows.
inline void idle_start_rows(kt::Tables& t, void (*entry)()) {
    t.task(OS_IDLE_TASK, "OS_IDLE_TASK", os_idle_task, 255, 0, 0);
    for (os_task_id id : kStartOrder) t.task(id, "START_TASK", entry, 100);
    for (os_task_id id : product_task_order) t.task(id, "PRODUCT_TASK", entry, 100);
    t.task(kBcsTask, "BCS_TASK", entry, 100);
    t.task(kPmmCleanUpTask, "PMM_CLEAN_UP_TASK", entry, 100);
}

}  // namespace boot_test
