// The OBEX task: the OBEX server (object 0x2A), its session timers and the
// removal sweep of finished sessions after every message.
#include "obex_server.h"
#include "task_support.h"
#include "tasks.h"

namespace {
const CM_StartEntry kObexStart[] = {{OBEX_OBJECT, 0, obex_server_create}, {0, 0, nullptr}};
}
TASK_COMMGR_INSTANCE_START(g_obex_commgr, "CM_OBEX", 7, 1, kObexStart, 0)

namespace {

int ObexTimer(std::uint16_t os_timer) {
    obex_timer_expired(os_timer);
    return 1;
}

int ObexEvent(CM_SimpleEvent* block) { return obex_task_event_hook ? obex_task_event_hook(block) : 0; }

}  // namespace

void OBEX_TASK_entry() {
    static const CM_TaskLoopConfig config = {&g_obex_commgr, nullptr, 0, ObexTimer, ObexEvent, nullptr};
    obex_trace(OBEX_TRACE_TASK);
    CM_TaskLoop_Init(config);
    for (;;) {
        CM_TaskLoop_Handle(config, os_msg_receive());
        obex_removal_sweep();
    }
}
