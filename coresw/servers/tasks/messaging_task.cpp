// The messaging task: the message engine's runner over the task's start
// table (the engine servers 0x4B, 0xD6 and 0xD7 of group 32, "UJX_MSG").
#include "engine_tasks.h"
#include "task_support.h"
#include "tasks.h"

TASK_COMMGR_INSTANCE_START(g_messaging_commgr, "CM_MESSAGING", 20, 5, kEngineMessagingStart, 306, 307, 0)

namespace {
const CM_TimerPair kMessagingTimers[] = {{146, 1}};  // MSG_CM_TIMER_1
}

void MESSAGING_TASK_entry() {
    messaging_task_object_get()->Run(&g_messaging_commgr, kMessagingTimers, 1, tasks::commgr_trace);
}
