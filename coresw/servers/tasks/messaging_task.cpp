// The messaging task: the message engine's runner over the task's start
// table (the engine servers 0x4B, 0xD6 and 0xD7 of group 32, "UJX_MSG").
#include "cm_taskloop.h"
#include "engine_tasks.h"
#include "task_support.h"
#include "tasks.h"

TASK_COMMGR_INSTANCE_START(g_messaging_commgr, "CM_MESSAGING", 20, 5, kEngineMessagingStart, 306, 307, 0)

namespace {
const CM_TimerPair kMessagingTimers[] = {{146, 1}};  // MSG_CM_TIMER_1
int (*g_test_events)(CM_SimpleEvent*) = nullptr;
}

void tasks::messaging_task_events_use(int (*events)(CM_SimpleEvent* block)) { g_test_events = events; }

void MESSAGING_TASK_entry() {
    if (g_test_events) {
        // The runner's loop, with the test's simple events taken first.
        const CM_TaskLoopConfig config = {&g_messaging_commgr, kMessagingTimers, 1, nullptr, g_test_events,
                                          tasks::commgr_trace};
        CM_TaskLoop_Run(config);
    }
    messaging_task_object_get()->Run(&g_messaging_commgr, kMessagingTimers, 1, tasks::commgr_trace);
}
