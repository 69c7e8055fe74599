// Runs a test task's framework loop until a condition holds: the task's
// messages go to the loop, its local queue is drained between them, and a
// guard timer bounds the wait. An optional poll timer wakes the loop every
// 10 ticks for conditions that no message announces.
#pragma once
#include <cstdint>

#include "cm_taskloop.h"
#include "os.h"

// True when `done` held before the guard ran out after `ticks` ticks.
bool task_pump_until(const CM_TaskLoopConfig& loop, os_timer_id guard, os_timer_id poll_timer,
                     bool (*done)(void*), void* context, std::uint32_t ticks, bool poll);
