// The messaging task: its task object runs the task runner's loop.
#include "GroupMember.h"
#include "TaskRunner.h"
#include "task_support.h"
#include "tasks.h"

// The members of group 32, "UJX_MSG" (objects 75, 214 and 215), are
// stand-ins until they are built.
namespace {
const CM_StartEntry kMessagingStart[] = {group_member_standin_entry(75), group_member_standin_entry(214),
                                         group_member_standin_entry(215), {0, 0, nullptr}};
}
TASK_COMMGR_INSTANCE_START(g_messaging_commgr, "CM_MESSAGING", 20, 5, kMessagingStart, 306, 307, 0)

namespace {

const CM_TimerPair kMessagingTimers[] = {{146, 1}};  // MSG_CM_TIMER_1

class MessagingTask : public C_TaskRunner {};

MessagingTask g_messaging_task;

}  // namespace

C_TaskRunner* messaging_task_object_get() { return &g_messaging_task; }

void MESSAGING_TASK_entry() { messaging_task_object_get()->Run(&g_messaging_commgr, kMessagingTimers, 1); }
