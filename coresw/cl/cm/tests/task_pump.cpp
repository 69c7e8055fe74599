#include "task_pump.h"

#include "cm_commgr.h"

bool task_pump_until(const CM_TaskLoopConfig& loop, os_timer_id guard, os_timer_id poll_timer,
                     bool (*done)(void*), void* context, std::uint32_t ticks, bool poll) {
    os_timer_start(guard, static_cast<std::uint16_t>(ticks));
    if (poll) os_timer_start(poll_timer, 10);
    bool ok = true;
    for (CM_ComMgr_DrainLocalQueue(); !done(context); CM_ComMgr_DrainLocalQueue()) {
        const SimWord w = os_msg_receive();
        if (w == OS_TIMER_MSG_BASE + guard) {
            ok = false;
            break;
        }
        if (w == OS_TIMER_MSG_BASE + poll_timer)
            os_timer_start(poll_timer, 10);
        else
            CM_TaskLoop_Handle(loop, w);
    }
    os_timer_stop(poll_timer);
    os_timer_stop(guard);
    return ok;
}
