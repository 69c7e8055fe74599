// Cross-module internals of the kernel.
#pragma once

#include "os.h"

// ---- Messages ----
void os_msg_dynamic_set(os_task_id id, SimWord* normal_ring, std::uint8_t normal_length, SimWord* fast_ring,
                        std::uint8_t fast_length);
void os_msg_dynamic_clear(os_task_id id);

// ---- Timers ----
// Appends to / removes from a task's expired-timer list.
void os_expired_timer_append(os_task_id task, os_timer_record* timer);
bool os_expired_timer_unlink(os_task_id task, os_timer_record* timer);
void os_expired_timers_clear(os_task_id task);

// ---- Tasks ----
// The running task's class (1 or 2); 2 outside a task.
std::uint8_t os_caller_class();
// True for a task id with a record (0 to 48).
inline bool os_task_id_valid(unsigned id) { return id < OS_TASK_AMOUNT; }
// Resets the task module for a test that starts the kernel again.
void os_task_reset_for_test();
