// SIM_SERVER_TASK's place in a test's run: the task loop of `loop`, the
// SIM server made with its services as the phone makes it and ready, and started when the task receives `go`;
// the task's messages handled for good (interrupt nesting as the phone's
// task loop keeps it).
#pragma once

#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "os.h"
#include "os_cpu.h"
#include "sim_server.h"
#include "sim_start.h"

namespace simcard {

[[noreturn]] inline void run_sim_server_place(const CM_TaskLoopConfig& loop, SimWord go) {
    CM_TaskLoop_Init(loop);
    SIM_Server_create(SIM_SRV_OBJECT);
    CM_ComMgr_SetReady(sim_srv_server());
    CM_ComMgr_UpdateSubscriptions();
    interrupt_nest_enter();
    for (;;) {
        interrupt_nest_leave();
        const SimWord m = os_msg_receive();
        interrupt_nest_enter();
        if (m == go) {
            ooc_send0(sim_srv_server(), CL_START);
            continue;
        }
        CM_TaskLoop_Handle(loop, m);
    }
}

}  // namespace simcard
