// Shared pieces of the scenarios that boot through the idle task's start: the
// order in which it resumes the tasks, the neighbours' stand-ins reset, and a
// task table with every task it resumes.
#pragma once

#include <array>
#include <initializer_list>

#include "BoardCallLog.h"
#include "cm_group.h"
#include "mtc.h"
#include "hw_board.h"
#include "hw_flash.h"
#include "kernel_harness.h"
#include "mon_ppc.h"
#include "product_config.h"
#include "st_engine.h"
#include "zn.h"

namespace boot_test {

constexpr os_task_id kStartOrder[] = {12, 3, 11, 2, 5, 4, 7, 6, 8, 9, 10, 14, 23, 17, 16, 18, 13, 19, 20, 25, 21, 22, 43};
constexpr os_task_id kMtcCtrlTask = 15;
constexpr os_task_id kPmmCleanUpTask = 24;
constexpr os_task_id kBcsTask = 38;

inline void standins_reset() {
    board_call_log_clear();
    hw_board_reset_for_test();
    hw_flash_reset_for_test();
    mtc_watchdog_flags_init(0);
    mtc_id_backup_arm(0);
    mon_ppc_ram_layout();
    st_test_table_use(nullptr, 0);
}

// A start-up self test that fails with `status` (its severity too), so that
// the start-up run answers `status`; 0: the product's empty table.
inline void startup_selftest_status_use(std::uint8_t status) {
    static std::uint8_t result = 0;
    static StTestRecord table[1] = {};
    result = status;
    table[0] = {[](std::uint8_t* r) {
                    *r = result;
                    return 0;
                },
                "start-up", 0, 1, ST_GROUP_STARTUP, status};
    st_test_table_use(status ? table : nullptr, status ? 1 : 0);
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

// A task of the phone's own table with its timers, as the phone has them.
inline void builtin_task_rows(kt::Tables& t, os_task_id task, const char* name) {
    t.tasks[task - OS_FIRST_STATIC_TASK] = os_builtin_tables.tasks[task - OS_FIRST_STATIC_TASK];
    t.task_names[task - OS_FIRST_STATIC_TASK] = name;
    for (unsigned i = 0; i < OS_STATIC_TIMER_AMOUNT; ++i) {
        if (os_builtin_tables.timers[i].owner != task) continue;
        t.timers[i] = os_builtin_tables.timers[i];
        t.timer_names[i] = os_builtin_tables.timer_names[i];
    }
}

// The phone's group table with `basic` in place of the basic group (1),
// until CM_Group_TableUse(nullptr, 0).
inline void basic_group_use(const CM_GroupInfo* basic) {
    static std::array<const CM_GroupInfo*, CM_GROUP_COUNT> table;
    for (unsigned i = 0; i < CM_GROUP_COUNT; ++i) table[i] = cm_group_arr[i];
    table[1] = basic;
    CM_Group_TableUse(table.data(), CM_GROUP_COUNT);
}

// The phone's object routes with some objects moved to a client task.
inline void client_routes_use(os_task_id client, std::initializer_list<std::uint16_t> objects) {
    static std::array<std::uint8_t, 0x400> table;
    zn_object_table_use(nullptr, 0);
    for (std::uint16_t o = 0; o < table.size(); ++o)
        table[o] = zn_object_task(static_cast<zn_address>((ZN_DEV_OWN / 4) << 10 | o));
    for (std::uint16_t o : objects) table[o] = client;
    zn_object_table_use(table.data(), static_cast<std::uint16_t>(table.size()));
}

}  // namespace boot_test
