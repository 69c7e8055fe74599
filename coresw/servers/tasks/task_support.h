// Pieces shared by the task entries.
#pragma once

#include <cstdint>

#include "cm_taskloop.h"
#include "os.h"

namespace tasks {

// Communication-manager trace callback: the message spy to the monitor.
void commgr_trace(std::uint8_t code, const std::uint8_t* header, const std::uint8_t* payload);

// The OS timer in [first, last] whose expiry word is the address `word`
// (timers that deliver a constant block instead of a number), or -1.
int timer_of_block_word(SimWord word, os_timer_id first, os_timer_id last);

// Timer hook of tasks without framework timers: every timer word is dropped.
int drop_timer(std::uint16_t os_timer);

// The UI task's handling of one simple event (the SIM server's broadcast too).
void ui_event_act(std::uint16_t id, unsigned count, const SimWord* args, bool special_ids);

}  // namespace tasks

// Defines a task's communication-manager instance `var` with its own storage
// and the start table `start` (ended by an entry without a create function).
#define TASK_COMMGR_INSTANCE_START(var, name, obj, max, start, ...)                              \
    namespace {                                                                                  \
    CM_ComMgrDyn var##_dyn;                                                                      \
    CM_ComMgrRecord var##_list[max];                                                             \
    std::uint16_t var##_numbers[] = {__VA_ARGS__};                                               \
    const CM_ComMgrInstance var = {&var##_dyn, var##_list, start, var##_numbers, name, max, 0, obj}; \
    }

namespace tasks {
// The start table of a task whose objects are not built yet.
inline constexpr CM_StartEntry kNoStartEntries[] = {{0, 0, nullptr}};
}  // namespace tasks

// The same with an empty start table.
#define TASK_COMMGR_INSTANCE(var, name, obj, max, ...) \
    TASK_COMMGR_INSTANCE_START(var, name, obj, max, tasks::kNoStartEntries, __VA_ARGS__)
