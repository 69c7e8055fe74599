// Stand-in for the state-control task's watchdog report of the idle task.
#pragma once

void mtc_idle_task_alive_set();
unsigned long mtc_idle_task_alive_count();
