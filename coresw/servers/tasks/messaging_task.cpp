// The messaging task: its task object runs the task runner's loop.
#include "TaskRunner.h"
#include "task_support.h"
#include "tasks.h"

TASK_COMMGR_INSTANCE(g_messaging_commgr, "CM_MESSAGING", 20, 5, 306, 307, 0)

namespace {

const CM_TimerPair kMessagingTimers[] = {{146, 1}};  // MSG_CM_TIMER_1

class MessagingTask : public C_TaskRunner {};

MessagingTask g_messaging_task;

}  // namespace

C_TaskRunner* messaging_task_object_get() { return &g_messaging_task; }

void MESSAGING_TASK_entry() { messaging_task_object_get()->Run(&g_messaging_commgr, kMessagingTimers, 1); }
