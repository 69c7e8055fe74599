// Stand-in for the state-control task's watchdog report of the idle task.
#pragma once

#include <cstdint>

void mtc_idle_task_alive_set();
unsigned long mtc_idle_task_alive_count();
// The reports made while the phone task `task` ran.
unsigned long mtc_idle_task_alive_count_on(std::uint8_t task);
