// A scenario of the UI platform's tests on a running phone: the UI task
// (28) with its timers 112 to 128, an application task (18) running the
// scenario, and the group starter in the state-control task's place
// starting the configured groups. `more` adds what a test needs beside
// them (timers of its own).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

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

// The tests' group of the UI task's communication manager (17), started as
// group 0 with `members` in start order. Once it has started, its result
// must be 0 and `done_word` goes to the application task.
namespace detail {
inline std::vector<std::uint16_t> g_members;
inline CM_GroupCm g_cm{};
inline CM_GroupInfo g_group{};
inline const CM_GroupInfo* const g_groups[] = {&g_group};
inline const std::uint32_t g_start[] = {0};
inline SimWord g_done_word = 0;
inline void GroupDone(const int* results, unsigned) {
    EXPECT_EQ(results[0], 0);
    os_msg_send_no_wait(kApp, g_done_word);
}
}  // namespace detail

inline void use_group(const char* name, std::initializer_list<std::uint16_t> members, SimWord done_word) {
    detail::g_members.assign(members);
    detail::g_cm = CM_GroupCm{17, detail::g_members.data(), static_cast<std::uint8_t>(detail::g_members.size())};
    detail::g_group = CM_GroupInfo{0, &detail::g_cm, 1, name};
    detail::g_done_word = done_word;
    CM_Group_TableUse(detail::g_groups, 1);
}
// The group starter's configuration for that group.
inline GroupStarterConfig group_start() { return {detail::g_start, 1, detail::GroupDone, nullptr}; }

inline int run(void (*scenario)(), std::uint8_t target_state, const GroupStarterConfig& groups,
               void (*more)(kt::Tables&) = nullptr, std::uint32_t timeout_ms = 90000) {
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
    return kt::run_phone(t, timeout_ms);
}

}  // namespace ui_scenario
