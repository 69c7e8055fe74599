// A scenario of the UI platform's tests on a running phone: the UI task
// (28) with its timers 112 to 128, an application task (18) running the
// scenario, and the group starter in the state-control task's place
// starting the configured groups. `more` adds what a test needs beside
// them (timers of its own).
#pragma once

#include "cm_group.h"
#include "fw_test_support.h"
#include "group_starter.h"
#include "kernel_harness.h"
#include "mtc.h"
#include "tasks.h"
#include "ybus_drv.h"

namespace ui_scenario {

constexpr os_task_id kUi = 28;
constexpr os_task_id kApp = 18;

inline int run(void (*scenario)(), std::uint8_t target_state, const GroupStarterConfig& groups,
               void (*more)(kt::Tables&) = nullptr) {
    mtc_target_state_set(target_state);
    group_starter_configure(groups);
    kt::Tables t;
    t.task(kUi, "UI_TASK", UI_TASK_entry, 50, 16, 4);
    t.task(kApp, "APP_TASK", scenario, 100, 32, 4);
    t.task(CM_MTC_TASK, "MTC_CTRL_TASK", GROUP_STARTER_TASK_entry, 20, 16, 4);
    for (os_timer_id id = 112; id <= 128; ++id) t.timer(id, "UI_TIMER", kUi);
    if (more) more(t);
    fwt::ybus_queue_add(t);
    kt::resume_order({OS_TASK_ID_YBUS, kApp, kUi, CM_MTC_TASK});
    return kt::run_phone(t);
}

}  // namespace ui_scenario
